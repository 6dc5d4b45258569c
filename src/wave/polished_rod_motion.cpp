#include "wave/polished_rod_motion.h"

#include <cmath>

namespace rodpump {

double PolishedRodMotion::position(double theta) const {
  return stroke / 2 * (1 - std::cos(theta));
}

double PolishedRodMotion::torqueFactor(double theta) const { return stroke / 2 * std::sin(theta); }

double PolishedRodMotion::acceleration(double theta) const { return stroke / 2 * std::cos(theta); }

}  // namespace rodpump
