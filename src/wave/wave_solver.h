#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "design/well_case.h"
#include "units/unit_catalog.h"
#include "wave/pump_valves.h"
#include "wave/rod_grid.h"
#include "wave/survey.h"

namespace rodpump {

// A case for the wave-equation solver: the RP 11L inputs that shape the dynamics, and those
// RP 11L has no place for: the damping, the barrel's fillage, the surface unit that drives the
// rods and its counterbalance.
struct WaveCase {
  float pumpDepth = 0;         // L, ft
  float fluidLevel = 0;        // H, ft, net lift of the fluid
  float plungerDiameter = 0;   // D, in
  float strokeLength = 0;      // S, polished-rod stroke, in; unused when a unit drives
  float strokesPerMinute = 0;  // N
  float specificGravity = 0;   // G
  float rodNumber = 0;         // API rod number of the rod string table
  float tubingConstant = 0;    // Et, in/lb-ft; 0 for anchored tubing
  float damping = 0.1f;        // nu, dimensionless: c = nu pi a / (2 L)
  // The liquid the barrel takes in a stroke, as a share of the barrel the plunger sweeps from
  // its lowest point to its highest, counted once however it bounces (wave/pump_valves.h).
  float pumpFillage = 1;
  float tensileStrength = 0;  // T, the rod grade's minimum tensile strength, psi; 0: no rod loading
  float serviceFactor = 1;    // SF of the modified Goodman allowable stress, 1 for non-corrosive
  // The unit whose linkage moves the polished rod at N strokes a minute of constant crank
  // speed; its stroke for the crank hole used is the stroke.  Without one, simple harmonic
  // motion of `strokeLength`.
  std::optional<SurfaceUnit> surfaceUnit;
  // The counterbalance the unit carries: the cranks' moment M, in-lb (for an air-balanced unit
  // the cylinder's force referred to the polished rod, lb).  Without one, the moment that puts
  // the unit in balance, the smallest peak net torque over the card.
  std::optional<double> counterbalanceMoment;
  // The pump chamber (wave/pump_valves.h): the pressures on either side of the plunger, psi, on
  // top of the liquid columns over it; its gas and liquid.
  float tubingPressure = 0;                 // at the wellhead, psi
  float casingPressure = 0;                 // psi, over the annulus's liquid column
  std::optional<float> pumpIntakePressure;  // psi; none: the annulus's L - H ft plus casing
  float gasExponent = 1;                    // n of p V^n = const, 1 (isothermal) to 1.67
  // Produced liquid, mostly water or brine (about 300 to 330 thousand psi at well temperatures;
  // a gassy crude is softer, near 200 thousand): the stiffer end, as a barrel's liquid is
  // nearly gas-free below its gas cap.
  float liquidBulkModulus = 300000;  // psi
  // Dead volume between the valves with the plunger at the bottom of its stroke, as inches of
  // plunger travel: what a pump's spacing leaves in its cages.
  float pumpClearance = 1;  // in
  // The string as it was run, top down (wave/rod_string.h); its lengths add up to the pump
  // depth within a foot.  Empty: the RP 11L string of `rodNumber`.
  std::vector<Taper> rodString;
  // The hole the string hangs in; with it `pumpDepth` and `fluidLevel` are measured depths, and
  // the fluid column and the pump's pressures go by their true vertical depths.  Without one,
  // a vertical hole.
  std::optional<Hole> hole;
  // Coulomb coefficient of the rods' drag on the tubing in the hole; 0: none.
  float rodFriction = 0.2f;
  // Worn valves: what leaks past the shut travelling valve (from the tubing down into the
  // barrel) and past the shut standing valve (from the barrel back into the well), bbl/day at
  // the whole pressure difference across the pump (discharge less intake pressure), in
  // proportion to the pressure across the valve at any other.  0: the valve holds.
  float travellingValveLeak = 0;
  float standingValveLeak = 0;
  // A pump spaced too low, tagging its standing valve's cage: the height of the stop above the
  // lowest point the plunger reaches in its barrel in the same well without it, in (2: the
  // plunger would travel 2 in further down than the cage lets it; below 0 the stop lies out of
  // reach).  None: the plunger travels freely.
  std::optional<float> plungerStop;
  // The contact's stiffness, lb/in: about that of two feet of a square inch of steel, the
  // plunger's pull tube and the cage.
  float plungerStopStiffness = 1.0e6f;
};

// The wave case of a design case, with the given damping factor and pump fillage: simple
// harmonic motion, in balance, the rods' tensile strength that of the case.
WaveCase waveCaseOf(const WellCase& wellCase, float damping = 0.1f, float pumpFillage = 1);

// The same well with its rods parted `depth` ft down (measured, in a hole): the string above
// the part, its tapers as they were run down to there, hangs from the polished rod with nothing
// on its lower end, in the same liquid.  The part's end is the model's pump with no fluid load
// (its intake at the discharge pressure), so its valves pass the liquid freely and its flows
// mean nothing; the valves' faults and a stop are dropped.  A depth beyond the string's
// leaves the case as it was.
WaveCase partedAt(const WaveCase& wave, float depth);

// Resolution of the solution.
struct WaveNumerics {
  int cells = 60;  // grid cells along the string, at least; a fast stroke takes more
  // A part-filled barrel's pound sends steep fronts up the string, whose peaks a grid resolves
  // only at about four times the cells of a full pump's card.
  int poundCells = 240;
  int maxCycles = 200;  // strokes run before giving up on a card that does not repeat
  // The work one case may take, in node updates (each time step counts its cells and some 64
  // more for the pump, the ends and the tallies): about 3 seconds of one core.  A card that has
  // not repeated when the budget is spent is an error, so no case runs on for minutes.
  double workBudget = 2e9;
};

enum class WaveFault {
  pumpDepth,
  fluidLevel,
  plungerDiameter,
  strokeLength,
  strokesPerMinute,
  specificGravity,
  tubingConstant,
  damping,
  pumpFillage,
  tensileStrength,
  serviceFactor,
  counterbalanceMoment,
  pumpPressures,
  gasExponent,
  liquidBulkModulus,
  pumpClearance,
  numerics,
  rodStringNotInTable,
  rodString,  // the tapers written out do not fit the well
  survey,     // the survey does not reach the pump
  rodFriction,
  valveLeak,
  plungerStop,
  tooManySteps,
  tooMuchWork,  // the card does not settle within the work one row may take
  tooManyCells,
  notSettled,
  outOfRange,
};

struct WaveError {
  WaveFault reason;
  std::string message;  // in plain words, for the engineer
};

// One point of the converged stroke.  The crank angle counts from the bottom of the stroke;
// the unit's own angle theta, in which its torque factor and counterbalance are written, is
// `WaveResult::bottomCrankAngle` more.
struct CardPoint {
  float crankAngle;           // degrees from the bottom of the stroke
  float polishedRodPosition;  // in above the bottom of the stroke
  float polishedRodLoad;      // lb
  float plungerPosition;      // in above the plunger's lowest point
  float pumpLoad;             // load on the plunger, lb: the fluid's, less a stop's push
  float torqueFactor;         // in, TF(theta)
  float netTorque;            // in-lb, TF (W - B) - M sin(theta + tau)
};

// Rod stress at the top of one taper over the stroke.
struct TaperStress {
  int sizeEighths;      // rod diameter, eighths of an inch
  float topDepth;       // ft
  float length;         // ft
  float maximumStress;  // psi
  float minimumStress;  // psi
  RodKind kind = RodKind::steel;
  // %, the stress range against the modified Goodman allowable range at the taper's top; for
  // steel of a known tensile strength (fiberglass is not rated).
  std::optional<float> loading;
};

// The largest side load at one node over the stroke.
struct SideLoadPoint {
  float measuredDepth;  // ft
  float sideLoad;       // lb per foot
  float inclination;    // degrees
};

struct WaveResult {
  float peakLoad = 0;               // polished rod, lb
  float minimumLoad = 0;            // lb
  float polishedRodHorsepower = 0;  // hp, from the card's area
  float grossPlungerStroke = 0;     // in, the plunger's whole travel
  float netPlungerStroke = 0;       // in, travel through liquid with the travelling valve open
  float pumpDisplacement = 0;       // bbl/day, 0.1166 Sp N D^2 with the net stroke
  float strokeLength = 0;           // in, the polished rod's stroke (the unit's for its hole)
  float bottomCrankAngle = 0;       // degrees, the unit's theta at the bottom of the stroke
  // The net gearbox torque T = TF (W - B) - M sin(theta + tau) over the card (for simple
  // harmonic motion TF = S/2 sin theta, B = 0, tau = 0), at the case's counterbalance or, without
  // one, at the counterbalance that makes its peak smallest.
  float peakTorque = 0;             // in-lb, the largest magnitude of the net torque
  float maximumTorque = 0;          // in-lb, its signed extremes
  float minimumTorque = 0;          // in-lb
  double counterbalanceMoment = 0;  // in-lb, M (lb for an air-balanced unit's cylinder)
  float counterbalanceEffect = 0;   // lb, the polished-rod load M holds with the crank at 90 deg
  std::optional<float> gearboxLoading;    // %, peak torque of the gearbox rating; with a rating
  std::optional<float> structureLoading;  // %, peak load of the structure rating; with a rating
  // %, the highest over the tapers' tops of the stress range against the modified Goodman
  // allowable range; with a tensile strength.
  std::optional<float> rodLoading;
  float maximumStress = 0;          // psi, highest over the taper tops
  float minimumStress = 0;          // psi, lowest over the taper tops
  std::vector<TaperStress> tapers;  // top taper first

  // Work per stroke, in-lb: what the polished rod puts in, what the pump takes (lifting the
  // fluid and, with a part-filled barrel, the pound), what the damping takes.
  float polishedRodWork = 0;
  float pumpWork = 0;
  float dampingWork = 0;
  float frictionWork = 0;  // the rods' drag on the tubing, in a hole with friction

  // In a hole: the largest side load over the stroke and along the string, lb per foot, at
  // its measured depth, ft; the friction's work per minute, hp; the side load's profile.
  float maxSideLoad = 0;
  float maxSideLoadDepth = 0;
  float frictionHorsepower = 0;
  std::vector<SideLoadPoint> sideLoads;

  float fluidLoad = 0;           // Ap (discharge - intake pressure), lb; 0.34 G D^2 H without heads
  float dischargePressure = 0;   // psi, at the pump
  float intakePressure = 0;      // psi
  float buoyantRodWeight = 0;    // lb
  float waveSpeed = 0;           // ft/s, travel-time mean over the tapers
  float dampingCoefficient = 0;  // c, 1/s
  int cells = 0;
  int stepsPerCycle = 0;
  int cycles = 0;  // strokes run until the card repeated

  // What passed the pump's valves over the stroke, in^3 (wave/pump_valves.h), and the liquid
  // the pump brings up: what the standing valve let in less what leaked back past it, bbl/day.
  PumpFlows pumpFlows;
  float liquidDelivered = 0;
  // The plunger's deepest place in its barrel over the stroke, ft down in the frame of the
  // rods' displacements (Pump::barrelPosition, the frame a plunger stop is set in), and the
  // stop's largest push on the plunger, lb.
  double plungerBottom = 0;
  float plungerStopLoad = 0;

  std::vector<CardPoint> card;  // the converged stroke, one point per degree of crank
};

// Either the results of a solved case or why it could not be solved.
class WaveOutcome {
 public:
  WaveOutcome(WaveResult result) : value_(std::move(result)) {}
  WaveOutcome(WaveError error) : value_(std::move(error)) {}
  bool solved() const { return std::holds_alternative<WaveResult>(value_); }
  const WaveResult& result() const { return std::get<WaveResult>(value_); }
  const WaveError& error() const { return std::get<WaveError>(value_); }

 private:
  std::variant<WaveResult, WaveError> value_;
};

// Solves the damped wave equation of the case's tapered rod string,
//   (w/g) u_tt = (EA u_x)_x - c (w/g) u_t + buoyant weight per foot (- Coulomb drag in a hole),
// from the polished rod's motion at the top to the pump at the bottom, stroke after stroke
// until the card repeats (peak and minimum loads change by less than 0.01 % of the peak load),
// and reads the card and the gearbox torque it asks of the unit.  A card whose extremes come
// back exactly (to a millionth of the peak load) only every 3 to 6 strokes, over two whole
// cycles, is locked in that cycle by the pump's valves and never settles: it is an error as soon
// as that shows, within a few cycles.
WaveOutcome solveWave(const WaveCase& wave, const WaveNumerics& numerics = {});

}  // namespace rodpump
