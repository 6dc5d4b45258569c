#include "wave/wave_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "roddata/rod_string_table.h"
#include "wave/polished_rod_motion.h"
#include "wave/pump_valves.h"
#include "wave/rod_grid.h"

namespace rodpump {

namespace {

constexpr int cardPoints = 360;
// Enough steps for a card point every degree with one step between them.
constexpr int minimumStepsPerCycle = 2 * cardPoints;
// A stroke of more steps than this is a pumping speed far too slow for the string's length.
constexpr long long maximumStepsPerCycle = 20'000'000;
// A stroke so fast that its card points would need a grid finer than this is out of reach too.
constexpr long long maximumCells = 100'000;
// The card repeats when its peak and minimum loads move less than this share of the peak load.
constexpr float settledChange = 1.0e-4f;

bool isPositive(float x) { return x > 0.0f && std::isfinite(x); }

std::optional<WaveError> checkCase(const WaveCase& w, float counterbalanceEffect,
                                   const WaveNumerics& numerics) {
  if (!isPositive(w.pumpDepth))
    return WaveError{WaveFault::pumpDepth, "the pump depth must be a positive number of feet"};
  if (!(w.fluidLevel >= 0.0f && w.fluidLevel <= w.pumpDepth))
    return WaveError{WaveFault::fluidLevel,
                     "the fluid level must lie between the surface and the pump depth"};
  if (!isPositive(w.plungerDiameter))
    return WaveError{WaveFault::plungerDiameter, "the plunger diameter must be positive"};
  if (!isPositive(w.strokeLength))
    return WaveError{WaveFault::strokeLength, "the stroke length must be positive"};
  if (!isPositive(w.strokesPerMinute))
    return WaveError{WaveFault::strokesPerMinute, "the pumping speed must be positive"};
  // Rods buoyed up by a fluid of 1 / 0.128 or more would float.
  if (!isPositive(w.specificGravity) || !(0.128f * w.specificGravity < 1.0f))
    return WaveError{WaveFault::specificGravity,
                     "the specific gravity must be positive and below 7.8, where the rods float"};
  if (!(w.tubingConstant >= 0.0f && std::isfinite(w.tubingConstant)))
    return WaveError{WaveFault::tubingConstant,
                     "the tubing constant must be 0 (anchored) or positive"};
  if (!(w.damping >= 0.0f && std::isfinite(w.damping)))
    return WaveError{WaveFault::damping, "the damping factor must be 0 or positive"};
  if (!(w.pumpFillage > 0.0f && w.pumpFillage <= 1.0f))
    return WaveError{WaveFault::pumpFillage,
                     "the pump fillage must be above 0 and at most 1 (a full barrel)"};
  if (!std::isfinite(counterbalanceEffect))
    return WaveError{WaveFault::counterbalanceEffect,
                     "the counterbalance effect must be a finite number of pounds"};
  if (numerics.cells < 2 || numerics.poundCells < 2 || numerics.maxCycles < 2)
    return WaveError{WaveFault::numerics,
                     "the grid needs at least 2 cells and the run at least 2 strokes"};
  return std::nullopt;
}

// The running figures of one stroke.
struct Stroke {
  explicit Stroke(std::size_t tapers)
      : taperHigh(tapers, -std::numeric_limits<long double>::infinity()),
        taperLow(tapers, std::numeric_limits<long double>::infinity()) {}
  long double peakLoad = -std::numeric_limits<long double>::infinity();
  long double minimumLoad = std::numeric_limits<long double>::infinity();
  long double maximumTorque = -std::numeric_limits<long double>::infinity();
  long double minimumTorque = std::numeric_limits<long double>::infinity();
  long double plungerDeepest = -std::numeric_limits<long double>::infinity();  // ft down
  long double plungerShallowest = std::numeric_limits<long double>::infinity();
  long double polishedRodWork = 0;     // ft-lb
  long double pumpWork = 0;            // ft-lb
  long double dampingSquares = 0;      // sum of m (u_next - u_prev)^2, slug ft^2
  std::vector<long double> taperHigh;  // tension at each taper's top, lb
  std::vector<long double> taperLow;
  std::vector<CardPoint> card;
  bool travellingValveOpened = false;  // the pump delivered in this stroke
};

bool isFinite(long double x) { return std::fabs(x) <= std::numeric_limits<float>::max(); }

}  // namespace

WaveCase waveCaseOf(const WellCase& c, float damping, float pumpFillage) {
  WaveCase w;
  w.pumpDepth = c.pumpDepth;
  w.fluidLevel = c.fluidLevel;
  w.plungerDiameter = c.plungerDiameter;
  w.strokeLength = c.strokeLength;
  w.strokesPerMinute = c.strokesPerMinute;
  w.specificGravity = c.specificGravity;
  w.rodNumber = c.rodNumber;
  w.tubingConstant = c.tubingConstant;
  w.damping = damping;
  w.pumpFillage = pumpFillage;
  return w;
}

WaveOutcome solveWave(const WaveCase& w, float counterbalanceEffect, const WaveNumerics& numerics) {
  if (auto error = checkCase(w, counterbalanceEffect, numerics)) return *error;
  RodStringData rodString;
  lookupRodString(w.rodNumber, w.plungerDiameter, rodString);
  if (!isCombinationInTable(rodString))
    return WaveError{WaveFault::rodStringNotInTable,
                     "rod number " + std::to_string(static_cast<int>(w.rodNumber)) +
                         " with this plunger is not in the rod string table"};

  const long double L = w.pumpDepth;
  const long double H = w.fluidLevel;
  const long double D = w.plungerDiameter;
  const long double G = w.specificGravity;
  const long double N = w.strokesPerMinute;
  const long double nu = w.damping;
  const long double Et = w.tubingConstant;

  const std::vector<Taper> tapers = tapersOf(rodString, w.pumpDepth);
  long double travelTime = 0;
  for (const Taper& t : tapers) travelTime += static_cast<long double>(t.length) / t.waveSpeed;
  const float waveSpeed = static_cast<float>(L / travelTime);
  const long double a = waveSpeed;
  const float damping = static_cast<float>(nu * std::numbers::pi_v<long double> * a / (2.0f * L));
  const float buoyancy = static_cast<float>(1.0f - 0.128f * G);
  const float fluidLoad = static_cast<float>(D * D * 0.34f * G * H);
  // Et is inches of stretch per pound per foot of tubing; the grid works in feet.
  const float tubingCompliance = static_cast<float>(Et * L / 12.0f);

  // A fast stroke takes a finer grid rather than a shorter time step, so that the waves keep
  // travelling about one cell a step: below that the scheme's dispersion blurs their fronts.
  const long double period = 60.0f / N;
  const int gridCells = w.pumpFillage < 1.0f ? numerics.poundCells : numerics.cells;
  std::vector<int> cells = cellsPerTaper(tapers, gridCells);
  long double steps = std::ceil(period / stableTimeStep(tapers, cells));
  if (steps < minimumStepsPerCycle) {
    const long double finer = std::ceil(gridCells * minimumStepsPerCycle / steps);
    if (!(finer <= maximumCells))
      return WaveError{WaveFault::tooManyCells,
                       "the pumping speed is too fast for the length of the string: the grid "
                       "would need more than 100 thousand cells"};
    cells = cellsPerTaper(tapers, static_cast<int>(finer));
    steps = std::ceil(period / stableTimeStep(tapers, cells));
  }
  if (!(steps <= maximumStepsPerCycle))
    return WaveError{WaveFault::tooManySteps,
                     "the pumping speed is too slow for the length of the string: a stroke would "
                     "take more than 20 million time steps"};
  const int stepsPerCycle = std::max(minimumStepsPerCycle, static_cast<int>(steps));
  const float timeStep = static_cast<float>(period / stepsPerCycle);

  RodGrid grid(tapers, cells, timeStep, buoyancy, damping);
  const PolishedRodMotion motion{w.strokeLength};
  Pump pump(fluidLoad, tubingCompliance, w.pumpFillage);
  grid.hangAtRest(0.0f, 0.0f);

  const int bottom = grid.bottomNode();
  const std::vector<int>& taperTops = grid.taperTopNodes();
  const long double twoPi = 2.0f * std::numbers::pi_v<long double>;
  const long double cbe = counterbalanceEffect;
  // Every stroke passes the same crank angles, so the rod's motion is worked out once.
  std::vector<float> height(stepsPerCycle + 1);              // in above the bottom
  std::vector<Displacement> topPosition(stepsPerCycle + 1);  // ft down
  std::vector<float> torqueFactor(stepsPerCycle + 1);
  for (int n = 0; n <= stepsPerCycle; ++n) {
    const float theta = static_cast<float>(twoPi * n / stepsPerCycle);
    height[n] = motion.position(theta);
    const long double h = height[n];
    topPosition[n] = static_cast<Displacement>(-h / 12.0f);
    torqueFactor[n] = motion.torqueFactor(theta);
  }

  // Strokes run until the card settles; the stroke after that is the one measured, and only it
  // tallies the damping loss of every node.
  Stroke last(tapers.size());
  bool settled = false;
  for (int cycle = 1; cycle <= numerics.maxCycles + 1; ++cycle) {
    const bool measured = settled;
    Stroke s(tapers.size());
    s.card.reserve(cardPoints);
    const long openingsBefore = pump.travellingValveOpenings();
    int nextCardPoint = 0;
    for (int n = 0; n < stepsPerCycle; ++n) {
      const Displacement topNext = topPosition[n + 1];

      grid.stepInterior();
      if (measured) s.dampingSquares += grid.interiorSquaredTravel();
      const BottomResponse response = grid.bottomResponse();
      const Displacement plunger = grid.current(bottom);
      const PumpStep pumpStep = pump.step(response.freePosition, response.loadGain, plunger);
      grid.setEnds(topNext, pumpStep.position);
      s.dampingSquares += grid.squaredTravel(0) + grid.squaredTravel(bottom);

      const long double load = grid.tensionBelow(0);
      s.peakLoad = std::max(s.peakLoad, load);
      s.minimumLoad = std::min(s.minimumLoad, load);
      const long double torque = (load - cbe) * torqueFactor[n];
      s.maximumTorque = std::max(s.maximumTorque, torque);
      s.minimumTorque = std::min(s.minimumTorque, torque);

      // Work over the step centred on now: the rod goes up by -(u_next - u_prev)/2 at the top
      // and the plunger by the same at the bottom.
      const long double topRise = (static_cast<long double>(grid.previous(0)) - topNext) / 2.0f;
      const long double plungerRise =
          (static_cast<long double>(grid.previous(bottom)) - pumpStep.position) / 2.0f;
      s.polishedRodWork += load * topRise;
      s.pumpWork += pumpStep.load * plungerRise;
      s.plungerDeepest = std::max<long double>(s.plungerDeepest, plunger);
      s.plungerShallowest = std::min<long double>(s.plungerShallowest, plunger);

      for (std::size_t k = 0; k < taperTops.size(); ++k) {
        const long double tension = k == 0 ? load : grid.tensionBelow(taperTops[k]);
        s.taperHigh[k] = std::max(s.taperHigh[k], tension);
        s.taperLow[k] = std::min(s.taperLow[k], tension);
      }

      if (nextCardPoint < cardPoints &&
          static_cast<long long>(nextCardPoint) * stepsPerCycle / cardPoints == n) {
        const long double degrees = 360.0f * static_cast<long double>(n) / stepsPerCycle;
        const long double plungerHeight = -12.0f * static_cast<long double>(plunger);
        s.card.push_back({static_cast<float>(degrees), height[n], static_cast<float>(load),
                          static_cast<float>(plungerHeight), pumpStep.load});
        ++nextCardPoint;
      }
      grid.advance();
    }

    s.travellingValveOpened = pump.travellingValveOpenings() != openingsBefore;
    if (!isFinite(s.peakLoad) || !isFinite(s.minimumLoad))
      return WaveError{WaveFault::outOfRange,
                       "the loads of this case lie outside the range of the calculation"};
    const long double change = settledChange * std::fabs(s.peakLoad);
    settled = cycle > 1 && std::fabs(s.peakLoad - last.peakLoad) < change &&
              std::fabs(s.minimumLoad - last.minimumLoad) < change;
    last = std::move(s);
    if (!measured) {
      if (!settled && cycle == numerics.maxCycles) break;
      continue;
    }

    WaveResult r;
    r.peakLoad = static_cast<float>(last.peakLoad);
    r.minimumLoad = static_cast<float>(last.minimumLoad);
    r.polishedRodWork = static_cast<float>(12.0f * last.polishedRodWork);
    r.pumpWork = static_cast<float>(12.0f * last.pumpWork);
    const long double dt = timeStep;
    const long double c = damping;
    r.dampingWork = static_cast<float>(12.0f * c * last.dampingSquares / (4.0f * dt));
    const long double work = r.polishedRodWork;
    r.polishedRodHorsepower = static_cast<float>(work / 12.0f * N / 33000.0f);
    r.grossPlungerStroke =
        static_cast<float>(12.0f * (last.plungerDeepest - last.plungerShallowest));
    // The pump delivers from where the travelling valve opened down to the bottom; in a stroke
    // in which it did not open (a plunger that only trembles) it delivers nothing.
    const long double liquidTop = pump.liquidTop();
    r.netPlungerStroke = last.travellingValveOpened
                             ? static_cast<float>(12.0f * (last.plungerDeepest - liquidTop))
                             : 0.0f;
    const long double Sp = r.netPlungerStroke;
    r.pumpDisplacement = static_cast<float>(D * D * 0.1166f * Sp * N);
    r.maximumTorque = static_cast<float>(last.maximumTorque);
    r.minimumTorque = static_cast<float>(last.minimumTorque);
    r.peakTorque = std::max(std::fabs(r.maximumTorque), std::fabs(r.minimumTorque));
    r.counterbalanceEffect = counterbalanceEffect;
    for (std::size_t k = 0; k < tapers.size(); ++k) {
      const long double A = tapers[k].area;
      r.tapers.push_back({tapers[k].sizeEighths, grid.nodeDepth(taperTops[k]), tapers[k].length,
                          static_cast<float>(last.taperHigh[k] / A),
                          static_cast<float>(last.taperLow[k] / A)});
    }
    r.maximumStress = r.tapers.front().maximumStress;
    r.minimumStress = r.tapers.front().minimumStress;
    for (const TaperStress& t : r.tapers) {
      r.maximumStress = std::max(r.maximumStress, t.maximumStress);
      r.minimumStress = std::min(r.minimumStress, t.minimumStress);
    }
    r.fluidLoad = fluidLoad;
    r.buoyantRodWeight = grid.buoyantWeight();
    r.waveSpeed = waveSpeed;
    r.dampingCoefficient = damping;
    r.cells = bottom;
    r.stepsPerCycle = stepsPerCycle;
    r.cycles = cycle;
    // Plunger heights from its lowest point.
    const long double lowest = -12.0f * last.plungerDeepest;
    for (CardPoint& p : last.card)
      p.plungerPosition = static_cast<float>(p.plungerPosition - lowest);
    r.card = std::move(last.card);
    return r;
  }
  return WaveError{WaveFault::notSettled,
                   "the card did not repeat within " + std::to_string(numerics.maxCycles) +
                       " strokes: the damping is too low for the card to settle"};
}

}  // namespace rodpump
