#pragma once

#include <optional>

namespace rodpump {

// The state of the pump's two valves through a stroke.
enum class PumpPhase {
  discharge,  // travelling valve open: the chamber at discharge pressure, no fluid load on the rods
  intake,     // standing valve open: the chamber at intake pressure, the whole fluid load on them
  closed,     // both shut: the chamber's contents are squeezed or let expand between the two
};

// What lies between the two valves and on either side of them.
//
// Pressures act on the plunger's whole area Ap = pi D^2 / 4: discharge pressure above it (the
// tubing's head plus its liquid column), the chamber's pressure below it, so the rods carry
//   F = Ap (p_discharge - p_chamber)
// on top of their buoyant weight, between 0 (travelling valve open) and the fluid load
// Fo = Ap (p_discharge - p_intake) (standing valve open).  With no tubing or casing pressure the
// liquid column over the plunger is L ft and the one over the intake L - H ft, so
//   Fo = (pi / 4) D^2 0.433 G H = 0.34 G D^2 H      (0.433 psi/ft x pi / 4 = 0.3401),
// the fluid load RP 11L takes.
struct PumpChamber {
  double plungerArea = 0;        // Ap, in^2
  double dischargePressure = 0;  // psi
  double intakePressure = 0;     // psi; 0 is gas at no pressure, a pure pound
  double gasExponent = 1;        // n of p V^n = const: 1 isothermal, 1.4 adiabatic air
  double liquidBulkModulus = 0;  // K, psi
  double clearance = 0;          // dead volume between the valves at the bottom of the stroke, in^3
  double tubingCompliance = 0;   // tubing stretch per pound of fluid load it carries, ft/lb
  // The liquid the barrel takes in a stroke, as a share of the barrel the plunger sweeps from
  // its lowest point to its highest, counted once however it bounces; 1: a full barrel, the
  // liquid following the plunger wherever it goes.  (0, 1]
  double fillage = 1;
  // Worn valves: liquid flows past the shut valve from its high to its low pressure side in
  // proportion to the pressure across it, as past the plunger's fit, in^3/s per psi.  Past the
  // travelling valve from the tubing into the chamber (pd - p), past the standing valve from
  // the chamber back to the intake (p - pi).  0: a valve that holds.
  double travellingValveLeak = 0;
  double standingValveLeak = 0;
  // Something in the barrel the plunger cannot pass going down (the standing valve's cage it
  // tags on): its place in the plunger's frame in the barrel, ft down (Pump::barrelPosition),
  // and the stiffness with which it pushes the plunger back while they touch, lb/ft.  None:
  // the plunger travels freely.
  std::optional<double> plungerStop;
  double stopStiffness = 0;

  double fluidLoad() const { return plungerArea * (dischargePressure - intakePressure); }
};

// Where the plunger goes in one step and the load it hangs on the rods.
struct PumpStep {
  double position;  // bottom-node displacement one step ahead, ft down
  double load;      // pump load pulling the rods down during the step, lb (less a stop's push)
};

// What has passed the valves so far, in^3: the sums a chamber's volume balance is struck from.
// Over a stroke that repeats, what comes in (intake and the travelling valve's leak) is what
// goes out (discharge and the standing valve's leak), less only the squeeze of the liquid
// between intake and discharge pressure and that of the gas.  What passes an open valve is
// counted when it shuts.
struct PumpFlows {
  // Through the open standing valve, at intake pressure: the chamber's growth from where the
  // valve opens to where it shuts, less the travelling valve's leak meanwhile (the gas that
  // fills a pound's space at no pressure among it).
  double intake = 0;
  double liquidIntake = 0;         // its liquid (the fillage's share), at intake pressure
  double discharge = 0;            // through the open travelling valve, at discharge pressure
  double travellingValveLeak = 0;  // into the chamber past the shut travelling valve
  double standingValveLeak = 0;    // out of it past the shut standing valve
};

// A plunger pump at the bottom of the string, with liquid and gas between its valves.
//
// The standing valve lets in liquid and gas at intake pressure, the liquid the fillage's share of
// the barrel the plunger sweeps in the stroke; at the top of the stroke it shuts and the plunger,
// going down, squeezes the chamber's gas (p V^n = const) and liquid (V changes by -V dp / K) until
// the pressure reaches discharge pressure and the travelling valve opens.  Through it leave the
// chamber's contents, mixed as they are, down to the dead volume at the bottom, which going up
// again lets its share of gas expand back to intake pressure before the standing valve opens.  With
// no gas the chamber is all but rigid, and the load passes between rods and tubing as the rods and
// the tubing stretch.  Worn valves leak across the pressure difference while shut; a stop in the
// barrel holds the plunger back at the bottom.
//
// While both valves are shut the chamber's pressure, the plunger's load and the node's motion
// are solved together within the step: the chamber and the tubing's compliance in series are
// as stiff as the liquid makes them, which an explicit step could not follow.
class Pump {
 public:
  // Starts in discharge, the dead volume full of liquid.
  explicit Pump(const PumpChamber& chamber);

  // One step of `timeStep` s: `freePosition` is where the plunger would go with no load,
  // `loadGain` how far a pound of load moves it further down, `position` where it is now (all
  // ft down).  The time step sets how much leaks past a shut valve.
  PumpStep step(double freePosition, double loadGain, double position, double timeStep);

  PumpPhase phase() const { return phase_; }
  // The chamber's pressure during the last step, psi.
  double pressure() const { return pressure_; }

  // Where the travelling valve last opened after the top of a stroke, ft down: from there to the
  // bottom of the stroke the plunger passes through what it delivers.
  double liquidTop() const { return liquidTop_; }
  // How often the travelling valve has opened after an intake so far: a stroke in which it did
  // not open delivered nothing.
  long travellingValveOpenings() const { return travellingValveOpenings_; }

  // The gas between the valves at the last step's pressure, in^3.
  double gasInChamber() const { return gasVolume(pressure_); }
  // Work done on the chamber's gas so far, in-lb: the sum over the steps with both valves shut
  // of the mean pressure times the gas's loss of volume.  What the valves let in or out at their
  // pressure changes the gas's amount, not its state, and does no work on it.
  double gasWork() const { return gasWork_; }

  // What has passed the valves so far.
  const PumpFlows& flows() const { return flows_; }
  // The plunger's place in its barrel after the last step, ft down: its own displacement plus
  // the stretch the tubing gives up as the plunger takes load off it.  (Free tubing moves the
  // barrel; this is the frame in which a stop in the barrel stands still.)
  double barrelPosition() const { return position_ + chamber_.tubingCompliance * lastLoad_; }
  // How hard the stop pushed the plunger back in the last step, lb; 0 out of contact.
  double stopPush() const { return stopPush_; }

 private:
  // The chamber's volume with the plunger at `relative` ft down in its barrel, in^3.
  double chamberVolume(double relative) const;
  // What the contents take up at `pressure`, in^3.
  double contentVolume(double pressure) const;
  double gasVolume(double pressure) const;
  // With a leak or a stop (`faults`), or without: the pump that holds takes the plainer sum.
  template <bool faults>
  PumpStep closedStep(double freePosition, double loadGain, double position, double timeStep);
  // The plunger's place in the barrel from where it would be without the stop: in contact,
  // the stop and the rods' and tubing's give (`gain`, ft/lb) in series share the overlap.
  double stopped(double relative, double gain) const;
  // The node's move and the pump's net load, the stop's push taken off, once the plunger's
  // place in the barrel is known; `placed` keeps it as the step's.
  struct Placement {
    PumpStep step;
    double relative, push;
  };
  Placement placement(double freePosition, double loadGain, double relative, double load) const;
  PumpStep placed(const Placement& at);
  PumpStep kept(const PumpStep& s) {
    position_ = s.position;
    lastLoad_ = s.load;
    return s;
  }

  PumpChamber chamber_;
  PumpPhase phase_ = PumpPhase::discharge;
  double pressure_ = 0;
  // The plunger's position relative to the barrel (its own position plus the tubing's stretch
  // under the load it carries, ft down) where the chamber shrinks to its dead volume.
  double bottom_ = 0;
  double liquid_ = 0;               // liquid in the chamber, in^3 at intake pressure
  double gasConstant_ = 0;          // p V^n of its gas, psi in^3n
  double gasShareAtDischarge_ = 0;  // share of gas in the contents when the travelling valve opened
  double intakeVolume_ = 0;         // chamber volume where the standing valve opened, in^3
  bool afterIntake_ = false;        // the valves shut at the top of a stroke, not at its bottom
  double liquidTop_ = 0;
  long travellingValveOpenings_ = 0;
  double gasWork_ = 0;
  bool hasStop_;
  PumpFlows flows_;
  double position_ = 0;  // the node after the last step, ft down
  double lastLoad_ = 0;  // the last step's net load, lb
  double stopPush_ = 0;
  // The deepest the plunger has gone in the barrel since it last began to deliver, and that of
  // the stroke before: where the chamber shrinks to its dead volume when a leak past the
  // standing valve shuts the travelling valve before the plunger reaches the bottom.
  double deepest_ = -1e300;
  double lastBottom_ = -1e300;
  // The liquid a part-filled barrel takes in: the stroke's lowest point in the barrel, the
  // highest its intake has been counted up to, and the deepest the plunger has gone since the
  // standing valve last shut (ft down).
  double strokeBottom_ = -1e300;
  double countedTop_ = -1e300;
  double sinceTop_ = -1e300;
  // Where the travelling valve opened, and what has leaked past the other valve since one of
  // the two opened, in^3.
  double openedAt_ = 0;
  double openLeak_ = 0;
};

}  // namespace rodpump
