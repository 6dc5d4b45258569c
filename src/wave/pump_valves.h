#pragma once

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
  double fillage = 1;            // share of the intake travel that fills with liquid, (0, 1]

  double fluidLoad() const { return plungerArea * (dischargePressure - intakePressure); }
};

// Where the plunger goes in one step and the load it hangs on the rods.
struct PumpStep {
  double position;  // bottom-node displacement one step ahead, ft down
  double load;      // pump load pulling the rods down during the step, lb
};

// A plunger pump at the bottom of the string, with liquid and gas between its valves.
//
// The standing valve lets in liquid and gas at intake pressure in the proportion of the fillage;
// at the top of the stroke it shuts and the plunger, going down, squeezes the chamber's gas
// (p V^n = const) and liquid (V changes by -V dp / K) until the pressure reaches discharge
// pressure and the travelling valve opens.  Through it leave the chamber's contents, mixed as they
// are, down to the dead volume at the bottom, which going up again lets its share of gas expand
// back to intake pressure before the standing valve opens.  With no gas the chamber is all but
// rigid, and the load passes between rods and tubing as the rods and the tubing stretch.
//
// While both valves are shut the chamber's pressure, the plunger's load and the node's motion
// are solved together within the step: the chamber and the tubing's compliance in series are
// as stiff as the liquid makes them, which an explicit step could not follow.
class Pump {
 public:
  // Starts in discharge, the dead volume full of liquid.
  explicit Pump(const PumpChamber& chamber);

  // One step: `freePosition` is where the plunger would go with no load, `loadGain` how far a
  // pound of load moves it further down, `position` where it is now (all ft down).
  PumpStep step(double freePosition, double loadGain, double position);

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

 private:
  // The chamber's volume with the plunger at `relative` ft down in its barrel, in^3.
  double chamberVolume(double relative) const;
  // What the contents take up at `pressure`, in^3.
  double contentVolume(double pressure) const;
  double gasVolume(double pressure) const;
  PumpStep closedStep(double freePosition, double loadGain, double position);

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
};

}  // namespace rodpump
