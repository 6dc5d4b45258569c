#pragma once

#include "wave/rod_grid.h"

namespace rodpump {

// The state of the pump's two valves through a stroke.
enum class PumpPhase {
  discharge,    // travelling valve open: the plunger goes down through the fluid, no load on it
  pickup,       // both shut at the bottom: the fluid load passes from the tubing to the rods
  intake,       // standing valve open: the plunger lifts the full fluid load
  compression,  // a part-filled barrel: the plunger goes down through gas, still loaded
  release,      // both shut: the load passes back to the tubing
};

// Where the plunger goes in one step and the load it hangs on the rods.
struct PumpStep {
  double position;  // bottom-node displacement one step ahead, ft down
  double load;      // pump load pulling the rods down during the step, lb
};

// A full or part-filled plunger pump at the bottom of the string.
//
// The fluid load is taken up and let go at a plunger held by the fluid below it: with both
// valves shut it can only move as far as the tubing stretches (the tubing's compliance acts in
// series, none when anchored), so the load follows the rods' own stretch until it reaches the
// full fluid load (standing valve opens) or zero (travelling valve opens).
//
// A barrel filled to a fraction f of the plunger's intake travel leaves gas above the liquid.
// Going down, the plunger keeps the load while it crosses the gas; the gas is squeezed to
// discharge pressure over the last tenth of that travel, and the load falls linearly with travel
// over it.  The release has a finite rate the grid resolves instead of a jump at the liquid, and
// tends to the full pump's release as f tends to 1.
class Pump {
 public:
  // `fluidLoad` Fo, lb; `tubingCompliance` stretch of the tubing per pound of load, ft/lb (0 for
  // anchored tubing); `fillage` in (0, 1].  Starts in discharge.
  Pump(double fluidLoad, double tubingCompliance, double fillage);

  // One step: `freePosition` is where the plunger would go with no load, `loadGain` how far a
  // pound of load moves it further down, `position` where it is now (all ft down).
  PumpStep step(double freePosition, double loadGain, double position);

  PumpPhase phase() const { return phase_; }

  // Where the travelling valve last opened after the top of a stroke, ft down: from there to the
  // bottom of the stroke the plunger passes through liquid, which is what the pump delivers.
  double liquidTop() const { return liquidTop_; }
  // How often the travelling valve has opened so far: a stroke in which it did not open
  // delivered nothing.
  long travellingValveOpenings() const { return travellingValveOpenings_; }

 private:
  // Holds the plunger to the tubing's stretch from `anchor` (where the load was `anchorLoad`),
  // with `compliance` ft/lb in series.
  void hold(double anchor, double anchorLoad, double compliance);
  PumpStep heldStep(double freePosition, double loadGain) const;

  double fluidLoad_;
  double tubingCompliance_;
  double fillage_;
  PumpPhase phase_ = PumpPhase::discharge;
  double anchor_ = 0;
  double anchorLoad_ = 0;
  double compliance_ = 0;
  double intakeStart_ = 0;   // where the standing valve opened
  double strokeTop_ = 0;     // highest point of the stroke so far
  double cushionStart_ = 0;  // where the gas starts to hold the plunger back
  double liquidTop_ = 0;
  long travellingValveOpenings_ = 0;
};

}  // namespace rodpump
