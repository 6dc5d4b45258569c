#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "units/unit_kinematics.h"
#include "wave/wave_solver.h"

namespace rodpump {

// A measured surface card: one point per reading, in the order they were taken.
struct MeasuredCard {
  std::vector<double> position;    // polished rod, in, up from any fixed origin
  std::vector<double> load;        // polished rod, lb
  std::vector<double> crankAngle;  // deg, increasing with time; one stroke is 360
};

// The work, in-lb, the load does over the readings in their order, the last joined to the first:
// positive for a card that runs clockwise as a rod lifting fluid draws it.
double surfaceWorkOf(const std::vector<double>& position, const std::vector<double>& load);

// Crank angles of readings that carry positions only, for a polished rod in simple harmonic
// motion: the angle whose height S/2 (1 - cos theta) is the position's share of the stroke, on
// the upstroke or the downstroke it was read on.  A pumping unit's kinematics give other angles
// to the same positions; the diagnosis takes either.
//
// The strokes are the halves of the readings between their turning points, each the lowest or
// highest reading before the rod has gone back by more than the readings' noise (2 % of the
// stroke), so that positions that repeat, dwell at a dead point, jitter by a fraction of an inch
// or are rounded to a tenth still fall on the stroke they were read on.  Within a stroke the
// angles never go back; readings that share an angle (a dwell, a repeated turning point) are
// spread evenly between the angles either side of them, as readings taken at a steady rate are.
std::vector<double> crankAnglesOfSimpleHarmonicMotion(const std::vector<double>& position);

// Crank angles of readings that carry positions only, for a polished rod that `unit` drives: for
// each reading the angle from the bottom of the stroke (as the wave model's card points count it)
// at which the unit's position is the reading's share of the stroke, on the upstroke while the
// position rises and on the downstroke while it falls.  A unit's two strokes take unequal crank
// travel, so the angles differ from those of simple harmonic motion most at mid-stroke.
std::vector<double> crankAnglesOfUnit(const UnitKinematics& unit,
                                      const std::vector<double>& position);

// The strokes a minute that readings at `time` s of `position` show: the strokes between the
// first and the last bottom of the stroke (turning points as crankAnglesOfSimpleHarmonicMotion
// finds them) over the time between them; with fewer than two bottoms, one stroke over the
// readings' span and one mean spacing more, as a card of one whole stroke is.  0 without a span.
double strokesPerMinuteOfTimes(const std::vector<double>& time,
                               const std::vector<double>& position);

// Crank angles of readings taken at `time` s, the crank turning at `strokesPerMinute`.
std::vector<double> crankAnglesOfTimes(const std::vector<double>& time, double strokesPerMinute);

// What the pump card shows, by the rules of diagnosePump.
enum class PumpCondition { full, fluidPound, gasInterference, unclear, partedRods, gasLock };

// "full", "fluid_pound", "gas_interference", "unclear", "parted_rods" or "gas_lock".
const char* conditionName(PumpCondition condition);

struct PumpCardReading {
  double crankAngle;       // deg, on the measured card's angles
  double plungerPosition;  // in above the plunger's lowest point
  double load;             // lb, the fluid load on the plunger (0 with the travelling valve open)
};

struct Diagnosis {
  std::vector<PumpCardReading> pumpCard;  // the last measured stroke, one reading a degree
  double fluidLoad = 0;                   // lb, the pump card's upper load level over its lower one
  double grossPlungerStroke = 0;          // in, the plunger's whole travel
  double netPlungerStroke = 0;            // in, from where the travelling valve opens to the bottom
  double fillage = 0;                     // net over gross stroke
  double liquidFillage = 0;               // the liquid in the barrel, of the gross stroke
  double valveOpenStroke = 0;             // in, the travelling valve open to the bottom
  // What the fluid load says of the well: the discharge pressure at the pump is the tubing's
  // head plus its liquid column, tubing_pressure + 0.433 G L; the fluid load Fo = Ap (discharge -
  // intake) leaves the intake pressure, and the annulus's liquid over the pump holds it up
  // beside the casing's head.
  double damping = 0;             // the damping factor the diagnosis took, given or found
  double pumpIntakePressure = 0;  // psi, discharge - Fo / Ap
  double fluidOverPump = 0;       // ft, (intake - casing_pressure) / (0.433 G)
  // With parted rods, the depth of the part: the surface card's mean load over the rods'
  // buoyant weight a foot; 0 otherwise.
  double partDepth = 0;              // ft
  double upperLoad = 0;              // lb, the pump card's upper load line
  double lowerLoad = 0;              // lb, and its lower one
  double travellingValveOpens = -1;  // in above the bottom, on the downstroke; -1: never
  double releaseStarts = -1;         // in, where the load leaves the upper line
  double releaseMiddle = -1;         // in, where it crosses the middle line
  double standingValveOpens = -1;    // in above the bottom, on the upstroke; -1: never
  double pumpDisplacement = 0;       // bbl/day, 0.1166 Sp N D^2 with the net stroke
  double surfaceStroke = 0;          // in, the polished rod's travel over the last stroke
  double peakLoad = 0;               // lb, the measured polished-rod loads' highest
  double minimumLoad = 0;            // lb, and lowest
  double polishedRodHorsepower = 0;  // hp, from the surface card's area
  double pumpHorsepower = 0;         // hp, from the pump card's area
  PumpCondition condition = PumpCondition::unclear;
  // Conditions the card shows besides, by name ("tubing_movement"), written after the
  // condition and separated from it by ';'.
  std::vector<std::string> moreConditions;
  std::vector<std::string> warnings;  // what the card suggests is wrong with it, by name
};

enum class DiagnosisFault {
  well,             // the well's data cannot be solved (the reason is the wave model's)
  columns,          // the position, load and angle columns differ in length
  notFinite,        // a reading is not a number
  anglesNotRising,  // a crank angle does not exceed the one before it
  tooFewPoints,     // fewer than 50 readings in the last stroke
  noStroke,         // the readings do not span a stroke, or the rod does not move
  notClosed,        // the card's end does not meet its start
};

struct DiagnosisError {
  DiagnosisFault reason;
  std::string message;  // in plain words, for the engineer
};

class DiagnosisOutcome {
 public:
  DiagnosisOutcome(Diagnosis d) : value_(std::move(d)) {}
  DiagnosisOutcome(DiagnosisError e) : value_(std::move(e)) {}
  bool solved() const { return std::holds_alternative<Diagnosis>(value_); }
  const Diagnosis& result() const { return std::get<Diagnosis>(value_); }
  const DiagnosisError& error() const { return std::get<DiagnosisError>(value_); }

 private:
  std::variant<Diagnosis, DiagnosisError> value_;
};

struct DiagnosisNumerics {
  // Harmonics of the stroke kept: enough for a pound's edge, few enough to leave the noise of
  // single readings out; never more than a sixth of the stroke's readings (25 of 150).
  int harmonics = 40;
};

// The valve events of a pump card: one stroke of plunger heights (in, from any origin) and the
// fluid loads on the plunger (lb), samples evenly spaced in crank angle.
struct PumpCardEvents {
  double grossStroke = 0;  // in, the plunger's whole travel
  double upperLoad = 0;    // lb, the median over the middle 60 % of the upstroke's travel
  double lowerLoad = 0;  // lb, the median over the downstroke's travel 3 % to 10 % above the bottom
  double fluidLoad = 0;  // lb, upper over lower
  double lowerScatter = 0;  // lb, the loads' spread about the lower line (1.4826 x their MAD)
  double upperScatter = 0;  // lb, and about the upper line
  // In above the bottom; -1 where the load never crosses between the lines.
  double travellingValveOpens = -1;  // downstroke: the load down to a fifth of Fo above the lower
  double releaseStarts = -1;         // downstroke: where the load last stood at 0.8 Fo before
  double releaseMiddle = -1;         // downstroke: where it crossed the middle line for good
  double standingValveOpens = -1;    // upstroke: the load up to a fifth of Fo below the upper
  // What the valves' leaks, a stop and a locked chamber leave on the card.
  double highestLoad = 0;  // lb, the load smoothed over four degrees at its highest
  double lowestLoad = 0;   // lb, and at its lowest
  double noise = 0;        // lb, the lesser of the two lines' scatters
  // Lb: where the load stood once a valve had opened, the median over the travel from the
  // stroke's crossing of the middle line to its end where that lies beyond the line (above the
  // upper, below the lower); the line itself where the stroke has no crossing.
  double upperStood = 0, lowerStood = 0;
  // In: how far below the top the load was last within a fifth of the stood lines' difference
  // (or three times the noise, where that is more) of where it stood on the upstroke; above the
  // bottom, the same on the downstroke.  -1 where the stroke has no crossing.  With each, the
  // plunger's speed there over the stroke's fastest.
  double upperLeftBeforeTop = -1;
  double lowerLeftBeforeBottom = -1;
  double upperLeftAtSpeed = 0, lowerLeftAtSpeed = 0;
  // Lb: the smoothed load's lowest below where it stood on the downstroke, within a tenth of the
  // stroke of the bottom, and its highest above where it stood on the upstroke, within a tenth
  // of the top (0 where it stays within).
  double belowLowerAtBottom = 0;
  double aboveUpperAtTop = 0;
  // Lb: over the heights 10 % to 90 % of the stroke, in bands of 2 %, the largest difference
  // between the upstroke's mean load and the downstroke's in one band; and the mean load of the
  // bands 80 % to 90 % up over the bands 10 % to 20 % up (both strokes).
  double strokesApart = 0;
  double riseAlongStroke = 0;
};

// Reads the events by the card's shape over the whole cycle: on each stroke the load must cross
// the middle line between the load lines and stay across it for ten degrees (or to the stroke's
// end), so that ringing within the lines, noise and brief stalls of the plunger do not count;
// the event is then where the load, smoothed over four degrees, reaches a fifth of the fluid
// load from the line it goes to.  A card whose load has left the upper line by the top of the
// stroke opened its travelling valve at the top.
PumpCardEvents readPumpCardEvents(const std::vector<double>& height,
                                  const std::vector<double>& load);

// What a pump card's shape shows of the pump beyond its fillage.
struct PumpCardFaults {
  bool gasLock = false;              // neither valve opens: the load follows the gas alone
  bool travellingValveLeak = false;  // the upper line falls through the upstroke
  bool standingValveLeak = false;    // the lower line rises through the downstroke
  bool tagging = false;              // a load beyond the lines at the bottom or the top
};

// The faults by the card's events, Fo here the difference between where the load stood on the
// two strokes.  `resolution` (in) is the plunger travel the series resolve at mid-stroke, a
// quarter of the highest harmonic's period; `leastLockRange` (lb) the least load range a gas
// lock's squeeze can make.
//   gas lock: the load spans more than leastLockRange, the two strokes' loads at each height
//     between 10 % and 90 % of the stroke lie within a quarter of that span of each other, and
//     the load of the top of that travel (80 % to 90 %) stands more than a quarter of the span
//     above that of its bottom (10 % to 20 %);
//   a travelling valve's leak: the load leaves where it stood on the upstroke (as the events
//     read it) for good more than three times the resolution below the top, the plunger still
//     moving at more than a tenth of its fastest there (the leak outruns the slowing plunger, the
//     standing valve shuts and the load falls with the plunger's speed; a healthy pump lets its
//     load go with the plunger all but still);
//   a standing valve's leak: the same on the downstroke, above the bottom;
//   tagging: within a tenth of the stroke of the bottom the load falls below where it stood on
//     the downstroke, or within a tenth of the top rises above where it stood on the upstroke,
//     by more than 0.3 Fo and three times the noise (no pressure between the valves takes the
//     load beyond those lines; the series' ripple at a pickup is some 9 % of Fo).
// A gas-locked card shows nothing besides: no valve opens to leak or to take the lines from.
PumpCardFaults pumpCardFaultsOf(const PumpCardEvents& events, double resolution,
                                double leastLockRange);

// The pump card under a measured surface card, from the damped wave equation of the well's
// rod string solved downwards (Gibbs' method): the surface position and load as Fourier series
// of the last whole stroke, each harmonic carried down every taper exactly, the load and stretch
// meeting at each joint.  Of `well` it reads the pump depth, plunger diameter, rod number,
// specific gravity, tubing constant, damping and strokes per minute (the time base of the
// angles); the stroke comes from the card.
//
// Condition, read on the downstroke of the pump card from its top (Fo the fluid load, e the
// tubing's stretch Fo Et L, zero when anchored; the upper level is the median load over the
// middle 60 % of the upstroke's travel, the lower one over the downstroke's
// travel from 3 % to 10 % above the bottom; walking
// up the downstroke from 5 % of the travel above the bottom, the travelling valve opened at the
// last reading 0.2 Fo above the lower level (less 0.2 e, the tubing's share of the load above that
// reading), the release started at the last one within 0.1 Fo of the upper):
//   unclear           Fo is no more than 2 % of the peak polished-rod load, or the load never
//                     falls to the lower level;
//   full              the plunger travels no more than 5 % of its stroke, beyond e, before
//                     the travelling valve opens;
//   fluid_pound       else, when the load is kept over most of that travel and let go within
//                     less than 30 % of it (beyond 0.8 e);
//   gas_interference  else: the load falls gradually as gas is squeezed;
//   gas_lock          in place of any of these, when the card is gas-locked (pumpCardFaultsOf,
//                     the least range a tenth of the plunger's area times the discharge pressure
//                     and 2 % of the peak polished-rod load): nothing delivered.
// Besides its condition (moreConditions, in this order): tubing_movement,
// travelling_valve_leak, standing_valve_leak and pump_tagging by pumpCardFaultsOf, on a card
// that is neither unclear, gas-locked nor parted_rods.
DiagnosisOutcome diagnosePump(const WaveCase& well, const MeasuredCard& card,
                              const DiagnosisNumerics& numerics = {});

// The same with the damping found from the card: the damping factor nu in [0.005, 1] at which
// the pump card's work (its area) equals the hydraulic work of its fluid load over its net
// stroke, Fo Sn.  Too little damping leaves the pump card with work the fluid did not take, too
// much takes off work it did; the difference falls as nu rises, and bisection halves the
// interval 40 times (each step a whole diagnosis).  Where the difference keeps one sign over
// the interval, the end nearer to balance is taken.  The damping found is the diagnosis's
// `damping`.
DiagnosisOutcome diagnosePumpFindingDamping(const WaveCase& well, const MeasuredCard& card,
                                            const DiagnosisNumerics& numerics = {});

}  // namespace rodpump
