#pragma once

namespace rodpump {

// The motion the surface unit gives the polished rod, by crank angle theta in radians, 0 at the
// bottom of the stroke.  This one is simple harmonic; a unit's exact linkage can take its place
// by giving the same functions.
struct PolishedRodMotion {
  double stroke = 0;  // S, in

  // Height above the bottom of the stroke, in: S/2 (1 - cos theta).
  double position(double theta) const;

  // Polished-rod travel per radian of crank, in: S/2 sin theta.  A load F on the rod asks the
  // crank for a torque of F times this.
  double torqueFactor(double theta) const;

  // Upward acceleration of the rod per radian of crank squared, in: S/2 cos theta; times the
  // square of the crank's speed in radians a second it is in/s^2.
  double acceleration(double theta) const;
};

}  // namespace rodpump
