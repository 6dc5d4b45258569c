#pragma once

namespace rodpump {

// Figures that the results screen, the printed report and the batch output
// show but that no record stores.  Each is floored to a whole number on its
// unrounded long double value (floor goes down for negative values).

// Modified Goodman allowable stress with a service factor of 1, psi:
// floor(T/4 + 0.5625 Smin).
float allowableStress(float tensileStrength, float minimumStress);

// Feet of one rod size in the string: floor(fraction * L).  Each size is cut
// on its own, so the footages may add up to a little less than L.
float rodFootage(float sizeFraction, float pumpDepth);

// Production at 80 % pump efficiency, bbl/day: floor(PD * 0.8).
float production80(float pumpDisplacement);

// The whole-number display of loads, torque, stresses and counterbalance.
float wholeDown(float value);

// The rod stress warning: floor(Smax) above the allowable stress (equal is
// no warning).
bool hasStressWarning(float maximumStress, float allowable);

}  // namespace rodpump
