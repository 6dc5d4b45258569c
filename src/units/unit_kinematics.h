#pragma once

#include "units/units_outcome.h"

namespace rodpump {

// Where the pitman meets the beam.  Class I: the centre bearing lies between the pitman and the
// horsehead, so the beam's rear end goes down as the polished rod goes up (conventional and
// beam-balanced units).  Class III: the pitman lifts the beam between the centre bearing at its
// rear and the horsehead (air-balanced units, front-mounted units with phased cranks).
enum class LeverClass { classI, classIII };

// Direction of the crank as seen from the side with the well to the right.
enum class Rotation { clockwise, counterclockwise };

// How the unit is counterbalanced: weights on the cranks, whose torque is M sin(theta + tau), or
// an air cylinder under the beam, which pushes on the beam as a nearly constant force and so
// acts at the crank through the same torque factor as the rods.
enum class Counterbalancing { crank, air };

// The dimensions of a beam pumping unit, in inches, as API 11E names them.
struct UnitGeometry {
  double A = 0;  // centre bearing to the polished rod (the horsehead's radius)
  double C = 0;  // centre bearing to the equalizer bearing, where the pitman meets the beam
  double I = 0;  // horizontal distance, centre bearing to crankshaft
  double P = 0;  // pitman, equalizer bearing to crank pin
  double H = 0;  // height of the centre bearing above the bottom of the base
  double G = 0;  // height of the crankshaft above the bottom of the base
  double R = 0;  // crank radius of the hole used
  LeverClass lever = LeverClass::classI;
  Rotation rotation = Rotation::clockwise;
  Counterbalancing counterbalancing = Counterbalancing::crank;
  double crankOffset = 0;          // tau, radians: counterweight arm ahead of the crank pin
  double structuralUnbalance = 0;  // B, lb: force at the polished rod that holds the beam level
                                   // with the pitmans off, positive when it pushes down

  // Centre bearing to crankshaft.
  double K() const;
};

// The motion a surface unit gives the polished rod and the torque factor it gives the rods'
// load, as functions of the crank angle theta in radians at constant crank speed.
//
// theta is counted in the direction of rotation from the crank position that would put the
// polished rod at the bottom if the pitman were vertical: the crank pin at 12 o'clock on a
// Class I unit, at 6 o'clock on a Class III unit.  The true bottom and top of the stroke come
// where the crank and the pitman are in line (`bottomAngle`, `topAngle`).  Simple harmonic
// motion is one more unit of this kind: S/2 (1 - cos theta), bottom at 0 and top at pi.
class UnitKinematics {
 public:
  // The four-bar linkage of crank, pitman, beam and base.  Fails when a dimension is not a
  // positive length or when the crank cannot turn a full circle.
  static UnitsOutcome<UnitKinematics> linkage(const UnitGeometry& geometry);
  // Simple harmonic motion of stroke S in: torque factor S/2 sin theta, no unbalance, no offset.
  static UnitsOutcome<UnitKinematics> harmonic(double stroke);

  // Height of the polished rod above the bottom of the stroke, in.
  double position(double theta) const;
  // Polished-rod travel per radian of crank, in: d position / d theta.  By virtual work a load
  // W at the polished rod asks the crankshaft for a torque of W times this.
  double torqueFactor(double theta) const;
  // d^2 position / d theta^2, in per radian squared.
  double accelerationPerRadian(double theta) const;
  // Velocity, in/s, and acceleration, in/s^2, at N strokes a minute of constant crank speed.
  double velocity(double theta, double strokesPerMinute) const;
  double acceleration(double theta, double strokesPerMinute) const;

  double stroke() const { return stroke_; }            // in, bottom to top
  double bottomAngle() const { return bottomAngle_; }  // radians in [0, 2 pi)
  double topAngle() const { return topAngle_; }        // radians in [0, 2 pi)
  // Crank travel from the bottom to the top of the stroke, radians.
  double upstrokeAngle() const;

  double structuralUnbalance() const { return geometry_.structuralUnbalance; }
  double crankOffset() const { return geometry_.crankOffset; }
  Counterbalancing counterbalancing() const { return geometry_.counterbalancing; }
  bool isHarmonic() const { return harmonic_; }
  const UnitGeometry& geometry() const { return geometry_; }

 private:
  UnitKinematics() = default;
  struct LinkState;  // the crank pin, the equalizer bearing and their first derivatives
  LinkState state(double theta) const;
  double beamAngle(double theta) const;

  UnitGeometry geometry_;
  bool harmonic_ = false;
  // The crankshaft, from the centre bearing (x toward the well, y up), and the signs that set
  // where the crank pin is at theta = 0 (up +1, down -1) and which way theta turns.
  double crankX_ = 0, crankY_ = 0;
  double pinUp_ = 1, turn_ = 1;
  // +1 when the equalizer lies counterclockwise of the line to the crank pin (Class III),
  // -1 when clockwise (Class I).
  double branch_ = -1;
  double bottomBeamAngle_ = 0;
  double stroke_ = 0;
  double bottomAngle_ = 0;
  double topAngle_ = 0;
};

}  // namespace rodpump
