#pragma once

#include <span>
#include <vector>

#include "units/unit_kinematics.h"
#include "units/units_outcome.h"

namespace rodpump {

// The polished-rod load at one crank angle of a card.
struct LoadAtAngle {
  double crankAngle;  // theta, radians, as UnitKinematics counts it
  double load;        // W, lb
};

// How much counterbalance the unit carries.  On a crank-balanced unit it is the moment M of the
// cranks and their weights about the crankshaft, in-lb; on an air-balanced unit it is the
// cylinder's force referred to the polished rod, lb, which the crank feels through the torque
// factor as it feels the rods.  Made only by `counterbalanceOf` or `balancedCounterbalance`, so
// it is never negative.
class Counterbalance {
 public:
  double value() const { return value_; }  // M in-lb, or the air force in lb
  Counterbalancing kind() const { return kind_; }

 private:
  friend UnitsOutcome<Counterbalance> counterbalanceOf(const UnitKinematics&, double);
  friend UnitsOutcome<Counterbalance> counterbalanceOfEffect(const UnitKinematics&, double);
  Counterbalance(Counterbalancing kind, double value) : kind_(kind), value_(value) {}
  Counterbalancing kind_;
  double value_;
};

// The unit's counterbalance of that size; fails below zero.
UnitsOutcome<Counterbalance> counterbalanceOf(const UnitKinematics& unit, double value);

// Net gearbox torque, in-lb, as API 11E forms it:
//   crank balanced  T = TF (W - B) - M sin(theta + tau),
//   air balanced    T = TF (W - B - F).
double netTorque(const UnitKinematics& unit, const Counterbalance& counterbalance, double theta,
                 double load);

// The largest magnitude of the net torque over the card, in-lb.
double peakNetTorque(const UnitKinematics& unit, const Counterbalance& counterbalance,
                     std::span<const LoadAtAngle> card);

// The counterbalance that makes the peak net torque of the card as small as it can be (the unit
// in balance).  The peak is the largest of |a_i - c b_i| over the card's points, a convex
// function of the counterbalance c, so a golden-section search on a bracket that must hold the
// minimum finds it.  Fails for an empty card.
UnitsOutcome<Counterbalance> balancedCounterbalance(const UnitKinematics& unit,
                                                    std::span<const LoadAtAngle> card);

// The net torque at each point of a card in two parts, the unit's geometry evaluated once: the
// rods' torque TF (W - B) and the counterbalance's arm per unit of counterbalance, so that the
// net torque at point i is `rods[i] - M arm[i]`, the very figure `netTorque` gives there.
struct TorqueTerms {
  std::vector<double> rods;  // in-lb
  std::vector<double> arm;   // sin(theta + tau), or TF in in for an air-balanced unit
};
TorqueTerms torqueTermsOf(const UnitKinematics& unit, std::span<const LoadAtAngle> card);

// `balancedCounterbalance` of the card whose terms these are.
UnitsOutcome<Counterbalance> balancedCounterbalanceOfTerms(const UnitKinematics& unit,
                                                           const TorqueTerms& terms);

// The counterbalance effect, lb: the polished-rod load the counterbalance holds with the crank
// at 90 degrees, B + M sin(90 deg + tau) / TF(90 deg) (B + F when air balanced).  For simple
// harmonic motion it is M / (S/2).
double counterbalanceEffect(const UnitKinematics& unit, const Counterbalance& counterbalance);

// The counterbalance whose counterbalance effect is `effect` lb, as a well's records give it:
// on an air-balanced unit the cylinder's force F = effect - B, on a crank-balanced one the
// moment M = (effect - B) TF(90 deg) / sin(90 deg + tau).  Fails when that is below zero.
UnitsOutcome<Counterbalance> counterbalanceOfEffect(const UnitKinematics& unit, double effect);

}  // namespace rodpump
