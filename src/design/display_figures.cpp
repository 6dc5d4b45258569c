#include "design/display_figures.h"

#include <cmath>

#include "design/numeric_store.h"

namespace rodpump {

// The extended floors go through floorExtended, which equals floorl without
// switching the x87 rounding mode there and back for each figure.
using design_numeric::floorExtended;

float allowableStress(float tensileStrength, float minimumStress) {
  const long double T = tensileStrength;
  const long double Smin = minimumStress;
  return static_cast<float>(floorExtended(T / 4.0f + 0.5625f * Smin));
}

float rodFootage(float sizeFraction, float pumpDepth) {
  const long double fraction = sizeFraction;
  const long double L = pumpDepth;
  return static_cast<float>(floorExtended(fraction * L));
}

float production80(float pumpDisplacement) {
  const long double PD = pumpDisplacement;
  return static_cast<float>(floorExtended(PD * 0.8f));
}

float wholeDown(float value) { return std::floor(value); }

bool hasStressWarning(float maximumStress, float allowable) {
  return std::floor(maximumStress) > allowable;
}

}  // namespace rodpump
