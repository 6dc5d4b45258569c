#include "design/display_figures.h"

#include <cmath>

namespace rodpump {

float allowableStress(float tensileStrength, float minimumStress) {
  const long double T = tensileStrength;
  const long double Smin = minimumStress;
  return static_cast<float>(std::floor(T / 4.0f + 0.5625f * Smin));
}

float rodFootage(float sizeFraction, float pumpDepth) {
  const long double fraction = sizeFraction;
  const long double L = pumpDepth;
  return static_cast<float>(std::floor(fraction * L));
}

float production80(float pumpDisplacement) {
  const long double PD = pumpDisplacement;
  return static_cast<float>(std::floor(PD * 0.8f));
}

float wholeDown(float value) { return std::floor(value); }

bool hasStressWarning(float maximumStress, float allowable) {
  return std::floor(maximumStress) > allowable;
}

}  // namespace rodpump
