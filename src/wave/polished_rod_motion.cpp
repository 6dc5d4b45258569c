#include "wave/polished_rod_motion.h"

#include <cmath>

namespace rodpump {

float PolishedRodMotion::position(float theta) const {
  const long double S = stroke;
  const long double t = theta;
  return static_cast<float>(S / 2.0f * (1.0f - std::cos(t)));
}

float PolishedRodMotion::torqueFactor(float theta) const {
  const long double S = stroke;
  const long double t = theta;
  return static_cast<float>(S / 2.0f * std::sin(t));
}

}  // namespace rodpump
