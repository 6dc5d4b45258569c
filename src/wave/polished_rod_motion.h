#pragma once

#include "units/unit_kinematics.h"

namespace rodpump {

// The motion the surface unit gives the polished rod, by the crank angle phi in radians from
// the bottom of the stroke, where the card starts.  The unit's own crank angle, which its torque
// factor and its counterbalance's sin(theta + tau) are written in, is theta = bottom + phi, the
// bottom being where the unit's crank and pitman are in line (0 for simple harmonic motion).
class PolishedRodMotion {
 public:
  explicit PolishedRodMotion(const UnitKinematics& unit) : unit_(unit) {}

  // The unit's crank angle theta at phi from the bottom, radians.
  double unitAngle(double phi) const { return unit_.bottomAngle() + phi; }

  // Height above the bottom of the stroke, in.
  double position(double phi) const { return unit_.position(unitAngle(phi)); }

  // Polished-rod travel per radian of crank, in.  A load F on the rod asks the crank for a
  // torque of F times this.
  double torqueFactor(double phi) const { return unit_.torqueFactor(unitAngle(phi)); }

  // Upward acceleration of the rod per radian of crank squared, in; times the square of the
  // crank's speed in radians a second it is in/s^2.
  double acceleration(double phi) const { return unit_.accelerationPerRadian(unitAngle(phi)); }

  double stroke() const { return unit_.stroke(); }
  const UnitKinematics& unit() const { return unit_; }

 private:
  UnitKinematics unit_;
};

}  // namespace rodpump
