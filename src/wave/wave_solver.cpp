#include "wave/wave_solver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <variant>

#include "roddata/rod_string_table.h"
#include "units/gearbox_torque.h"
#include "wave/polished_rod_motion.h"
#include "wave/pump_valves.h"
#include "wave/rod_grid.h"
#include "wave/rod_string.h"

namespace rodpump {

namespace {

constexpr int cardPoints = 360;
// Enough steps for a card point every degree with one step between them.
constexpr int minimumStepsPerCycle = 2 * cardPoints;
// A stroke of more steps than this is a pumping speed far too slow for the string's length.  A
// stroke keeps about 32 bytes a step (the polished rod's motion, the measured stroke's loads),
// so this also holds one row's memory to some 32 MB, whatever its inputs.
constexpr long long maximumStepsPerCycle = 1'000'000;
// A time step costs its cells' updates and, besides, about as much as this many cells for the
// pump, the ends and the tallies (measured: some 100 ns a step against 1.5 ns a node).
constexpr double stepOverheadInCells = 64;
// A stroke so fast that its card points would need a grid finer than this is out of reach too.
constexpr long long maximumCells = 100'000;
// The card repeats when its peak and minimum loads move less than this share of the peak load.
constexpr double settledChange = 1.0e-4;
// A pump's valves can also lock the string into a cycle of a few strokes that never settles:
// each stroke's extremes come back, to a hundredth of the settling share, this many strokes
// later, over two whole cycles, while no stroke repeats the one before it or the one before that.
constexpr int longestCycle = 6;
constexpr double cycleMatch = 1.0e-6;

bool isPositive(float x) { return x > 0.0f && std::isfinite(x); }

std::string feet(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ft", x);
  return text;
}

// Pressure of a column of water, psi per foot.
constexpr double waterGradient = 0.433;

PumpChamber pumpChamberOf(const WaveCase& w) {
  // The liquid columns stand on the true vertical depths of the pump and of the fluid level.
  const double L = w.hole ? w.hole->trueVerticalDepth(w.pumpDepth) : w.pumpDepth;
  const double H = w.hole ? w.hole->trueVerticalDepth(w.fluidLevel) : w.fluidLevel;
  const double G = w.specificGravity;
  const double area = std::numbers::pi / 4 * w.plungerDiameter * w.plungerDiameter;
  PumpChamber c;
  c.plungerArea = area;
  c.dischargePressure = w.tubingPressure + waterGradient * G * L;
  c.intakePressure = w.pumpIntakePressure ? static_cast<double>(*w.pumpIntakePressure)
                                          : w.casingPressure + waterGradient * G * (L - H);
  c.gasExponent = w.gasExponent;
  c.liquidBulkModulus = w.liquidBulkModulus;
  c.clearance = w.pumpClearance * area;
  // Et is inches of stretch per pound per foot of tubing, all along it; the grid works in feet.
  c.tubingCompliance = w.tubingConstant * w.pumpDepth / 12;
  c.fillage = w.pumpFillage;
  // A leak's rate at the whole pressure difference, bbl/day, as in^3/s per psi: 42 gal of
  // 231 in^3 to the barrel.
  const double difference = c.dischargePressure - c.intakePressure;
  const double perRate = difference > 0 ? 42 * 231 / 86400.0 / difference : 0;
  c.travellingValveLeak = w.travellingValveLeak * perRate;
  c.standingValveLeak = w.standingValveLeak * perRate;
  c.stopStiffness = 12 * static_cast<double>(w.plungerStopStiffness);
  return c;
}

std::optional<WaveError> checkCase(const WaveCase& w, const WaveNumerics& numerics) {
  if (!isPositive(w.pumpDepth))
    return WaveError{WaveFault::pumpDepth, "the pump depth must be a positive number of feet"};
  if (!(w.fluidLevel >= 0.0f && w.fluidLevel <= w.pumpDepth))
    return WaveError{WaveFault::fluidLevel,
                     "the fluid level must lie between the surface and the pump depth"};
  if (!isPositive(w.plungerDiameter))
    return WaveError{WaveFault::plungerDiameter, "the plunger diameter must be positive"};
  if (!w.surfaceUnit && !isPositive(w.strokeLength))
    return WaveError{WaveFault::strokeLength, "the stroke length must be positive"};
  if (!isPositive(w.strokesPerMinute))
    return WaveError{WaveFault::strokesPerMinute, "the pumping speed must be positive"};
  // Rods buoyed up by a fluid of 1 / 0.128 or more would float.
  if (!isPositive(w.specificGravity) || !(0.128 * w.specificGravity < 1))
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
  if (!(w.tensileStrength >= 0.0f && std::isfinite(w.tensileStrength)))
    return WaveError{WaveFault::tensileStrength,
                     "the rods' tensile strength must be 0 (none given) or positive"};
  if (!isPositive(w.serviceFactor))
    return WaveError{WaveFault::serviceFactor, "the service factor must be positive"};
  if (w.counterbalanceMoment &&
      !(*w.counterbalanceMoment >= 0 && std::isfinite(*w.counterbalanceMoment)))
    return WaveError{WaveFault::counterbalanceMoment,
                     "the counterbalance moment must be 0 or a positive number of in-lb, not " +
                         std::to_string(*w.counterbalanceMoment)};
  if (!(w.tubingPressure >= 0.0f && std::isfinite(w.tubingPressure)) ||
      !(w.casingPressure >= 0.0f && std::isfinite(w.casingPressure)) ||
      (w.pumpIntakePressure &&
       !(*w.pumpIntakePressure >= 0.0f && std::isfinite(*w.pumpIntakePressure))))
    return WaveError{WaveFault::pumpPressures,
                     "the tubing, casing and pump intake pressures must be 0 or positive"};
  if (!(w.gasExponent >= 1.0f && w.gasExponent <= 1.67f))
    return WaveError{WaveFault::gasExponent,
                     "the gas exponent must lie between 1 (isothermal) and 1.67"};
  if (!(w.liquidBulkModulus > 0.0f && std::isfinite(w.liquidBulkModulus)))
    return WaveError{WaveFault::liquidBulkModulus, "the liquid's bulk modulus must be positive"};
  if (!(w.pumpClearance >= 0.0f && std::isfinite(w.pumpClearance)))
    return WaveError{WaveFault::pumpClearance, "the pump's clearance must be 0 or positive"};
  if (!w.rodString.empty() && !(std::fabs(stringLength(w.rodString) - w.pumpDepth) <= 1))
    return WaveError{WaveFault::rodString,
                     "the tapers of rod_string add up to " + feet(stringLength(w.rodString)) +
                         ", not the pump depth of " + feet(w.pumpDepth) + " (within 1 ft)"};
  if (w.hole && !(w.hole->deepest() >= w.pumpDepth))
    return WaveError{WaveFault::survey,
                     "survey_file: the survey stops at " + feet(w.hole->deepest()) +
                         " measured depth, above the pump at " + feet(w.pumpDepth)};
  if (!(w.rodFriction >= 0.0f && std::isfinite(w.rodFriction)))
    return WaveError{WaveFault::rodFriction, "the rod friction coefficient must be 0 or positive"};
  if (!(w.travellingValveLeak >= 0.0f && std::isfinite(w.travellingValveLeak)) ||
      !(w.standingValveLeak >= 0.0f && std::isfinite(w.standingValveLeak)))
    return WaveError{WaveFault::valveLeak,
                     "a valve's leak must be 0 or a positive number of bbl/day"};
  if ((w.plungerStop && !std::isfinite(*w.plungerStop)) || !isPositive(w.plungerStopStiffness))
    return WaveError{WaveFault::plungerStop,
                     "the plunger stop must be a number of inches and its stiffness positive"};
  if (numerics.cells < 2 || numerics.poundCells < 2 || numerics.maxCycles < 2 ||
      !(numerics.workBudget > 0))
    return WaveError{
        WaveFault::numerics,
        "the grid needs at least 2 cells, the run at least 2 strokes and a work budget"};
  return std::nullopt;
}

// What the case's physics and its grid come to: everything a stroke needs but the state.
struct WaveSetup {
  std::vector<Taper> tapers;
  std::vector<int> cells;
  int stepsPerCycle = 0;
  double timeStep = 0;   // s
  double waveSpeed = 0;  // ft/s, travel-time mean over the tapers
  double damping = 0;    // c, 1/s
  double buoyancy = 0;   // weight in the fluid over weight in air
  double fluidLoad = 0;  // Fo, lb
  PumpChamber chamber;
};

// The tapers, the physical constants and the grid of a checked case: the cells along the
// string and the time steps of a stroke, or why no grid will do.
std::variant<WaveSetup, WaveError> setUpGrid(const WaveCase& w, std::vector<Taper> tapers,
                                             const WaveNumerics& numerics) {
  const double L = w.pumpDepth;
  const double G = w.specificGravity;
  const double N = w.strokesPerMinute;
  const double nu = w.damping;

  WaveSetup s;
  s.tapers = std::move(tapers);
  double travelTime = 0;
  for (const Taper& t : s.tapers) travelTime += t.length / t.waveSpeed;
  s.waveSpeed = L / travelTime;
  s.damping = nu * std::numbers::pi * s.waveSpeed / (2 * L);
  s.buoyancy = 1 - 0.128 * G;
  s.chamber = pumpChamberOf(w);
  s.fluidLoad = s.chamber.fluidLoad();
  if (!(s.fluidLoad >= 0))
    return WaveError{WaveFault::pumpPressures,
                     "the pump intake pressure must not exceed the discharge pressure"};

  // A fast stroke takes a finer grid rather than a shorter time step, so that the waves keep
  // travelling about one cell a step: below that the scheme's dispersion blurs their fronts.
  const double period = 60 / N;
  // The chamber's liquid is a stiff spring at the string's lower end whose take-up and release,
  // at a fast stroke, only the pound's grid resolves; a slow one's full barrel does with fewer.
  const double firstMode = std::numbers::pi * s.waveSpeed / (2 * L);
  const bool fastStroke = 2 * std::numbers::pi * N / 60 > 0.4 * firstMode;
  const int gridCells = w.pumpFillage < 1.0f || fastStroke ? numerics.poundCells : numerics.cells;
  s.cells = cellsPerTaper(s.tapers, gridCells);
  double steps = std::ceil(period / stableTimeStep(s.tapers, s.cells));
  if (steps < minimumStepsPerCycle) {
    const double finer = std::ceil(gridCells * minimumStepsPerCycle / steps);
    if (!(finer <= maximumCells))
      return WaveError{WaveFault::tooManyCells,
                       "the pumping speed is too fast for the length of the string: the grid "
                       "would need more than 100 thousand cells"};
    s.cells = cellsPerTaper(s.tapers, static_cast<int>(finer));
    steps = std::ceil(period / stableTimeStep(s.tapers, s.cells));
  }
  if (!(steps <= maximumStepsPerCycle))
    return WaveError{WaveFault::tooManySteps,
                     "the pumping speed is too slow for the length of the string: a stroke would "
                     "take more than a million time steps (raise strokes_per_minute)"};
  s.stepsPerCycle = std::max(minimumStepsPerCycle, static_cast<int>(steps));
  s.timeStep = period / s.stepsPerCycle;
  return s;
}

// How many strokes the work budget allows at this grid and speed, at most the numerics' cap.
int strokesWithinBudget(const WaveSetup& setup, const WaveNumerics& numerics) {
  int cells = 0;
  for (int c : setup.cells) cells += c;
  const double perStroke = setup.stepsPerCycle * (cells + stepOverheadInCells);
  const double fit = std::floor(numerics.workBudget / perStroke);
  return fit >= numerics.maxCycles ? numerics.maxCycles : std::max(2, static_cast<int>(fit));
}

// The polished rod at every step of a stroke: every stroke passes the same crank angles, so
// the motion is worked out once.
struct StrokeMotion {
  std::vector<double> height;       // in above the bottom of the stroke
  std::vector<double> topPosition;  // ft down, the grid's top node
};

StrokeMotion motionOverStroke(const PolishedRodMotion& motion, int stepsPerCycle) {
  StrokeMotion m;
  m.height.resize(stepsPerCycle + 1);
  m.topPosition.resize(stepsPerCycle + 1);
  for (int n = 0; n <= stepsPerCycle; ++n) {
    const double phi = 2 * std::numbers::pi * n / stepsPerCycle;
    m.height[n] = motion.position(phi);
    m.topPosition[n] = -m.height[n] / 12;
  }
  return m;
}

// The running figures of one stroke.
struct Stroke {
  explicit Stroke(std::size_t tapers)
      : taperHigh(tapers, -std::numeric_limits<double>::infinity()),
        taperLow(tapers, std::numeric_limits<double>::infinity()) {}
  double peakLoad = -std::numeric_limits<double>::infinity();
  double minimumLoad = std::numeric_limits<double>::infinity();
  double plungerDeepest = -std::numeric_limits<double>::infinity();  // ft down
  double plungerShallowest = std::numeric_limits<double>::infinity();
  double polishedRodWork = 0;  // ft-lb
  double pumpWork = 0;         // ft-lb
  double dampingSquares = 0;   // sum of m (u_next - u_prev)^2, slug ft^2
  double frictionWork = 0;     // ft-lb
  PumpFlows flows;             // what passed the valves over the stroke, in^3
  double plungerBottom = -std::numeric_limits<double>::infinity();  // in the barrel, ft down
  double stopLoad = 0;                                              // lb
  std::vector<double> sideLoads;  // the largest at each node, lb/ft, in a hole
  std::vector<double> taperHigh;  // tension at each taper's top, lb
  std::vector<double> taperLow;
  std::vector<CardPoint> card;
  // The measured stroke's load at every step, by the unit's crank angle: the torque's peaks
  // are as narrow as the load's, so they are sought at every step rather than every degree.
  std::vector<LoadAtAngle> stepLoads;
  bool travellingValveOpened = false;  // the pump delivered in this stroke
};

// One stroke of the polished rod from the bottom.  A stroke before the measured one only tells
// whether the card has repeated, so it keeps its extreme loads and nothing else; the `measured`
// stroke tallies every figure of the card, the damping loss of every node among them.
template <bool measured>
Stroke runStroke(RodGrid& grid, Pump& pump, const PolishedRodMotion& rodMotion,
                 const StrokeMotion& motion) {
  const int stepsPerCycle = static_cast<int>(motion.height.size()) - 1;
  const int bottom = grid.bottomNode();
  const std::vector<int>& taperTops = grid.taperTopNodes();
  Stroke s(taperTops.size());
  if constexpr (measured) {
    s.card.reserve(cardPoints);
    s.stepLoads.reserve(stepsPerCycle);
  }
  const long openingsBefore = pump.travellingValveOpenings();
  const PumpFlows flowsBefore = pump.flows();
  const double timeStep = grid.timeStep();
  int nextCardPoint = 0;
  for (int n = 0; n < stepsPerCycle; ++n) {
    const double topNext = motion.topPosition[n + 1];

    grid.stepInterior();
    if (grid.hasDrag()) {
      const double dragWork = grid.dragStep();
      if constexpr (measured) s.frictionWork += dragWork;
    }
    if constexpr (measured) s.dampingSquares += grid.interiorSquaredTravel();
    const BottomResponse response = grid.bottomResponse();
    const double plunger = grid.current(bottom);
    const PumpStep pumpStep =
        pump.step(response.freePosition, response.loadGain, plunger, timeStep);
    grid.setEnds(topNext, pumpStep.position);

    const double load = grid.tensionBelow(0);
    s.peakLoad = std::max(s.peakLoad, load);
    s.minimumLoad = std::min(s.minimumLoad, load);
    if constexpr (measured) {
      s.dampingSquares += grid.squaredTravel(0) + grid.squaredTravel(bottom);
      s.stepLoads.push_back({rodMotion.unitAngle(2 * std::numbers::pi * n / stepsPerCycle), load});

      // Work over the step centred on now: the rod goes up by -(u_next - u_prev)/2 at the top
      // and the plunger by the same at the bottom.
      s.polishedRodWork += load * (grid.previous(0) - topNext) / 2;
      s.pumpWork += pumpStep.load * (grid.previous(bottom) - pumpStep.position) / 2;
      s.plungerDeepest = std::max(s.plungerDeepest, plunger);
      s.plungerShallowest = std::min(s.plungerShallowest, plunger);
      s.plungerBottom = std::max(s.plungerBottom, pump.barrelPosition());
      s.stopLoad = std::max(s.stopLoad, pump.stopPush());

      for (std::size_t k = 0; k < taperTops.size(); ++k) {
        const double tension = k == 0 ? load : grid.tensionBelow(taperTops[k]);
        s.taperHigh[k] = std::max(s.taperHigh[k], tension);
        s.taperLow[k] = std::min(s.taperLow[k], tension);
      }

      if (nextCardPoint < cardPoints &&
          static_cast<long long>(nextCardPoint) * stepsPerCycle / cardPoints == n) {
        const double degrees = 360.0 * n / stepsPerCycle;
        s.card.push_back({static_cast<float>(degrees), static_cast<float>(motion.height[n]),
                          static_cast<float>(load), static_cast<float>(-12 * plunger),
                          static_cast<float>(pumpStep.load), 0, 0});
        ++nextCardPoint;
      }
      if (grid.hasHole()) grid.keepHighestSideLoads(s.sideLoads);
    }
    grid.advance();
  }
  s.travellingValveOpened = pump.travellingValveOpenings() != openingsBefore;
  if constexpr (measured) {
    const PumpFlows& now = pump.flows();
    s.flows = {now.intake - flowsBefore.intake, now.liquidIntake - flowsBefore.liquidIntake,
               now.discharge - flowsBefore.discharge,
               now.travellingValveLeak - flowsBefore.travellingValveLeak,
               now.standingValveLeak - flowsBefore.standingValveLeak};
  }
  return s;
}

// The card repeats when its peak and minimum loads move less than a small share of the peak
// load from one stroke to the next.
bool hasSettled(const Stroke& before, const Stroke& now) {
  const double change = settledChange * std::fabs(now.peakLoad);
  return std::fabs(now.peakLoad - before.peakLoad) < change &&
         std::fabs(now.minimumLoad - before.minimumLoad) < change;
}

struct StrokeExtremes {
  double peakLoad, minimumLoad;
};

// The strokes of the cycle that the last strokes repeat, or 0: a cycle of p strokes, 3 to
// `longestCycle`, whose last 2 p strokes each match the one p strokes before within cycleMatch
// of its peak load.  A card still settling leaves no such exact echo: its changes fade from
// stroke to stroke, and those a few strokes apart are about as large as from one to the next.
int lockedCycle(const std::vector<StrokeExtremes>& strokes) {
  const std::size_t n = strokes.size();
  for (std::size_t p = 3; p <= static_cast<std::size_t>(longestCycle); ++p) {
    if (n < 3 * p) continue;
    bool repeats = true;
    for (std::size_t k = n - 2 * p; k < n && repeats; ++k) {
      const double match = cycleMatch * std::fabs(strokes[k].peakLoad);
      repeats = std::fabs(strokes[k].peakLoad - strokes[k - p].peakLoad) < match &&
                std::fabs(strokes[k].minimumLoad - strokes[k - p].minimumLoad) < match;
    }
    if (repeats) return static_cast<int>(p);
  }
  return 0;
}

bool isFinite(double x) { return std::fabs(x) <= std::numeric_limits<float>::max(); }

// The gearbox torque of the measured stroke, from its load at every step: the net torque's
// extremes at the case's counterbalance, or at the one that puts the unit in balance, and each
// card point's torque factor and net torque.
void gatherTorque(const PolishedRodMotion& motion, const WaveCase& w,
                  std::span<const LoadAtAngle> steps, WaveResult& r) {
  const UnitKinematics& unit = motion.unit();
  // The moment was checked with the case, and a stroke is never empty.
  // The torque factor and the counterbalance's arm at every step are worked out once, for the
  // balance and the extremes alike.
  const TorqueTerms terms = torqueTermsOf(unit, steps);
  const Counterbalance counterbalance =
      w.counterbalanceMoment ? counterbalanceOf(unit, *w.counterbalanceMoment).value()
                             : balancedCounterbalanceOfTerms(unit, terms).value();
  const double M = counterbalance.value();
  double highest = -std::numeric_limits<double>::infinity();
  double lowest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < terms.rods.size(); ++i) {
    const double torque = terms.rods[i] - M * terms.arm[i];
    highest = std::max(highest, torque);
    lowest = std::min(lowest, torque);
  }
  for (CardPoint& p : r.card) {
    const double theta = motion.unitAngle(p.crankAngle * std::numbers::pi / 180);
    p.torqueFactor = static_cast<float>(unit.torqueFactor(theta));
    p.netTorque = static_cast<float>(netTorque(unit, counterbalance, theta, p.polishedRodLoad));
  }
  r.maximumTorque = static_cast<float>(highest);
  r.minimumTorque = static_cast<float>(lowest);
  r.peakTorque = std::max(std::fabs(r.maximumTorque), std::fabs(r.minimumTorque));
  r.counterbalanceMoment = counterbalance.value();
  r.counterbalanceEffect = static_cast<float>(counterbalanceEffect(unit, counterbalance));
  r.strokeLength = static_cast<float>(unit.stroke());
  r.bottomCrankAngle = static_cast<float>(unit.bottomAngle() * 180 / std::numbers::pi);
  if (w.surfaceUnit) {
    if (const auto& rating = w.surfaceUnit->gearboxRating)
      r.gearboxLoading = static_cast<float>(100 * r.peakTorque / *rating);
    if (const auto& rating = w.surfaceUnit->structureRating)
      r.structureLoading = static_cast<float>(100 * r.peakLoad / *rating);
  }
}

// The rods' loading by the modified Goodman diagram (API RP 11BR, Recommended Practice for Care
// and Handling of Sucker Rods): the allowable stress Sa = SF (T/4 + 0.5625 Smin) bounds the
// stress range above Smin, and the loading is the share (Smax - Smin) / (Sa - Smin) of it used,
// at each steel taper's top (its grade's tensile strength or the case's), the highest of them
// the string's.  A taper whose minimum stress is itself above the line has no allowable range
// left.  Fiberglass rods are rated by their makers' own range diagrams, not by this line, and
// are not rated here.
std::optional<WaveError> gatherRodLoading(const WaveCase& w, const std::vector<Taper>& tapers,
                                          WaveResult& r) {
  const double SF = w.serviceFactor;
  std::optional<double> highest;
  for (std::size_t k = 0; k < r.tapers.size(); ++k) {
    TaperStress& t = r.tapers[k];
    const double T = tapers[k].tensileStrength > 0 ? tapers[k].tensileStrength
                                                   : static_cast<double>(w.tensileStrength);
    if (t.kind == RodKind::fiberglass || T == 0) continue;
    const double allowable = SF * (T / 4 + 0.5625 * t.minimumStress);
    if (!(allowable > t.minimumStress))
      return WaveError{WaveFault::outOfRange,
                       "the minimum rod stress lies above the modified Goodman allowable stress: "
                       "the rods have no allowable stress range"};
    const double loading = (t.maximumStress - t.minimumStress) / (allowable - t.minimumStress);
    t.loading = static_cast<float>(100 * loading);
    highest = std::max(highest.value_or(0), loading);
  }
  if (highest) r.rodLoading = static_cast<float>(100 * *highest);
  return std::nullopt;
}

// The figures of the measured stroke, rounded to float where they stand beside RP 11L's.
WaveResult gatherResults(const WaveSetup& setup, const WaveCase& w, const RodGrid& grid,
                         const Pump& pump, Stroke& last, int cycles) {
  const double N = w.strokesPerMinute;
  const double D = w.plungerDiameter;
  WaveResult r;
  r.peakLoad = static_cast<float>(last.peakLoad);
  r.minimumLoad = static_cast<float>(last.minimumLoad);
  const double polishedRodWork = 12 * last.polishedRodWork;  // in-lb
  r.polishedRodWork = static_cast<float>(polishedRodWork);
  r.pumpWork = static_cast<float>(12 * last.pumpWork);
  r.dampingWork =
      static_cast<float>(12 * setup.damping * last.dampingSquares / (4 * setup.timeStep));
  r.polishedRodHorsepower = static_cast<float>(polishedRodWork / 12 * N / 33000);
  r.frictionWork = static_cast<float>(12 * last.frictionWork);
  r.frictionHorsepower = static_cast<float>(last.frictionWork * N / 33000);
  if (w.hole) {
    for (std::size_t i = 0; i < last.sideLoads.size(); ++i) {
      const double md = grid.nodeDepth(static_cast<int>(i));
      r.sideLoads.push_back({static_cast<float>(md), static_cast<float>(last.sideLoads[i]),
                             static_cast<float>(w.hole->inclination(md))});
      if (last.sideLoads[i] > r.maxSideLoad) {
        r.maxSideLoad = static_cast<float>(last.sideLoads[i]);
        r.maxSideLoadDepth = static_cast<float>(md);
      }
    }
  }
  r.grossPlungerStroke = static_cast<float>(12 * (last.plungerDeepest - last.plungerShallowest));
  // The pump delivers from where the travelling valve opened down to the bottom; in a stroke
  // in which it did not open (a plunger that only trembles) it delivers nothing.
  const double netStroke =
      last.travellingValveOpened ? 12 * (last.plungerDeepest - pump.liquidTop()) : 0.0;
  r.netPlungerStroke = static_cast<float>(netStroke);
  r.pumpDisplacement = static_cast<float>(D * D * 0.1166 * netStroke * N);
  r.pumpFlows = last.flows;
  // in^3 a stroke to bbl/day: 1440 strokes a minute's worth a day, 9702 in^3 to the barrel.
  r.liquidDelivered = static_cast<float>((last.flows.liquidIntake - last.flows.standingValveLeak) *
                                         N * 1440 / (42 * 231));
  r.plungerBottom = last.plungerBottom;
  r.plungerStopLoad = static_cast<float>(last.stopLoad);
  const std::vector<int>& taperTops = grid.taperTopNodes();
  for (std::size_t k = 0; k < setup.tapers.size(); ++k) {
    const Taper& t = setup.tapers[k];
    r.tapers.push_back({t.sizeEighths, static_cast<float>(grid.nodeDepth(taperTops[k])),
                        static_cast<float>(t.length),
                        static_cast<float>(last.taperHigh[k] / t.area),
                        static_cast<float>(last.taperLow[k] / t.area), t.kind, std::nullopt});
  }
  r.maximumStress = r.tapers.front().maximumStress;
  r.minimumStress = r.tapers.front().minimumStress;
  for (const TaperStress& t : r.tapers) {
    r.maximumStress = std::max(r.maximumStress, t.maximumStress);
    r.minimumStress = std::min(r.minimumStress, t.minimumStress);
  }
  r.fluidLoad = static_cast<float>(setup.fluidLoad);
  r.dischargePressure = static_cast<float>(setup.chamber.dischargePressure);
  r.intakePressure = static_cast<float>(setup.chamber.intakePressure);
  r.buoyantRodWeight = static_cast<float>(grid.buoyantWeight());
  r.waveSpeed = static_cast<float>(setup.waveSpeed);
  r.dampingCoefficient = static_cast<float>(setup.damping);
  r.cells = grid.bottomNode();
  r.stepsPerCycle = setup.stepsPerCycle;
  r.cycles = cycles;
  // Plunger heights from its lowest point.
  const double lowest = -12 * last.plungerDeepest;
  for (CardPoint& p : last.card) p.plungerPosition = static_cast<float>(p.plungerPosition - lowest);
  r.card = std::move(last.card);
  return r;
}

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
  w.tensileStrength = c.tensileStrength;
  return w;
}

WaveCase partedAt(const WaveCase& w, float depth) {
  if (!(depth > 0.0f && depth < w.pumpDepth)) return w;
  std::vector<Taper> tapers = w.rodString;
  if (tapers.empty()) {
    RodStringData rodString;
    lookupRodString(w.rodNumber, w.plungerDiameter, rodString);
    if (!isCombinationInTable(rodString)) return w;
    tapers = tapersOf(rodString, w.pumpDepth);
  } else {
    const double scale = w.pumpDepth / stringLength(tapers);
    for (Taper& t : tapers) t.length *= scale;
  }
  std::vector<Taper> above;
  double top = 0;
  for (const Taper& t : tapers) {
    if (top >= depth) break;
    above.push_back(t);
    above.back().length = std::min<double>(t.length, depth - top);
    top += t.length;
  }
  WaveCase parted = w;
  parted.rodString = std::move(above);
  parted.pumpDepth = depth;
  parted.fluidLevel = std::min(w.fluidLevel, depth);
  const double verticalDepth = w.hole ? w.hole->trueVerticalDepth(depth) : depth;
  // The discharge pressure, rounded down to a float so that it never exceeds it.
  const double discharge = w.tubingPressure + waterGradient * w.specificGravity * verticalDepth;
  float intake = static_cast<float>(discharge);
  if (intake > discharge) intake = std::nextafter(intake, 0.0f);
  parted.pumpIntakePressure = intake;
  parted.travellingValveLeak = 0;
  parted.standingValveLeak = 0;
  parted.plungerStop.reset();
  return parted;
}

WaveOutcome solveWave(const WaveCase& w, const WaveNumerics& numerics) {
  if (auto error = checkCase(w, numerics)) return *error;
  std::vector<Taper> tapers;
  if (w.rodString.empty()) {
    RodStringData rodString;
    lookupRodString(w.rodNumber, w.plungerDiameter, rodString);
    if (!isCombinationInTable(rodString))
      return WaveError{WaveFault::rodStringNotInTable,
                       "rod number " + std::to_string(static_cast<int>(w.rodNumber)) +
                           " with this plunger is not in the rod string table"};
    tapers = tapersOf(rodString, w.pumpDepth);
  } else {
    // The tapers as written, stretched or shrunk by the part of a foot that puts the plunger
    // at the pump depth.
    tapers = w.rodString;
    const double scale = w.pumpDepth / stringLength(tapers);
    for (Taper& t : tapers) t.length *= scale;
  }
  std::variant<WaveSetup, WaveError> grid = setUpGrid(w, std::move(tapers), numerics);
  if (const WaveError* error = std::get_if<WaveError>(&grid)) return *error;
  const WaveSetup& setup = std::get<WaveSetup>(grid);

  PumpChamber chamber = setup.chamber;
  if (w.plungerStop) {
    // The stop stands where it does in the barrel: found from where the plunger goes without it.
    WaveCase free = w;
    free.plungerStop.reset();
    const WaveOutcome unstopped = solveWave(free, numerics);
    if (!unstopped.solved()) return unstopped;
    chamber.plungerStop = unstopped.result().plungerBottom - *w.plungerStop / 12.0;
  }

  RodGrid rods(setup.tapers, setup.cells, setup.timeStep, setup.buoyancy, setup.damping);
  if (w.hole) rods.followHole(*w.hole, w.rodFriction);
  Pump pump(chamber);
  const PolishedRodMotion rodMotion(
      w.surfaceUnit ? w.surfaceUnit->kinematics : UnitKinematics::harmonic(w.strokeLength).value());
  const StrokeMotion motion = motionOverStroke(rodMotion, setup.stepsPerCycle);
  // The first stroke starts from the string stretched by its weight and by the force that
  // accelerates it with the polished rod at the bottom of the stroke, the pump open: what the
  // card comes to at a slow stroke, and so a nearer start to it than the string at rest.  Near
  // and beyond the string's own first frequency the rods no longer follow the polished rod, and
  // the string starts at rest.
  const double crankSpeed = 2 * std::numbers::pi * w.strokesPerMinute / 60;         // rad/s
  const double firstMode = std::numbers::pi * setup.waveSpeed / (2 * w.pumpDepth);  // rad/s
  const double followsRod = crankSpeed < firstMode / 2 ? 1 : 0;
  rods.hangAtRest(0, 0, followsRod * crankSpeed * crankSpeed * rodMotion.acceleration(0) / 12);

  // Strokes run until the card settles; the stroke after that is the one measured.  A pump's
  // valves can hold the string in a cycle of two strokes whose extremes differ by a few pounds
  // (an event a step early or late), which counts as settled when each stroke repeats the one
  // before the last.
  std::optional<Stroke> last, beforeLast;
  std::vector<StrokeExtremes> extremes;  // of every stroke run so far
  bool settled = false;
  const int strokesAllowed = strokesWithinBudget(setup, numerics);
  for (int cycle = 1; cycle <= strokesAllowed + 1; ++cycle) {
    const bool measured = settled;
    Stroke s = measured ? runStroke<true>(rods, pump, rodMotion, motion)
                        : runStroke<false>(rods, pump, rodMotion, motion);
    if (!isFinite(s.peakLoad) || !isFinite(s.minimumLoad))
      return WaveError{WaveFault::outOfRange,
                       "the loads of this case lie outside the range of the calculation"};
    if (measured) {
      WaveResult r = gatherResults(setup, w, rods, pump, s, cycle);
      gatherTorque(rodMotion, w, s.stepLoads, r);
      if (auto error = gatherRodLoading(w, setup.tapers, r)) return *error;
      return r;
    }
    settled = (last && hasSettled(*last, s)) || (beforeLast && hasSettled(*beforeLast, s));
    extremes.push_back({s.peakLoad, s.minimumLoad});
    if (!settled) {
      if (const int p = lockedCycle(extremes))
        return WaveError{WaveFault::notSettled,
                         "the card comes back only every " + std::to_string(p) +
                             " strokes, never from one stroke to the next: the pump's valves hold "
                             "the string in a cycle that will not settle"};
    }
    beforeLast = std::move(last);
    last = std::move(s);
    if (!settled && cycle == strokesAllowed) break;
  }
  if (strokesAllowed < numerics.maxCycles)
    return WaveError{WaveFault::tooMuchWork,
                     "the card did not repeat within the " + std::to_string(strokesAllowed) +
                         " strokes the work budget allows at this grid and speed: the speed is "
                         "too slow for the string, or the damping too low"};
  return WaveError{WaveFault::notSettled,
                   "the card did not repeat within " + std::to_string(numerics.maxCycles) +
                       " strokes: the damping is too low for the card to settle"};
}

}  // namespace rodpump
