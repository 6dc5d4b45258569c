#include "wave/survey.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rodpump {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180;
// Below this dogleg angle, radians, an interval is taken as straight: its arc's formulas lose
// their digits to cancellation long before the difference from a line shows.
constexpr double straightDogleg = 1e-9;

Vector3 directionOf(double inclination, double azimuth) {
  const double i = inclination * radiansPerDegree, a = azimuth * radiansPerDegree;
  return {std::sin(i) * std::cos(a), std::sin(i) * std::sin(a), std::cos(i)};
}

double dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector3 combined(double x, const Vector3& a, double y, const Vector3& b) {
  return {x * a[0] + y * b[0], x * a[1] + y * b[1], x * a[2] + y * b[2]};
}

}  // namespace

Hole::Hole(std::vector<SurveyStation> stations) : stations_(std::move(stations)) {
  if (stations_.empty() || stations_.front().measuredDepth > 0)
    stations_.insert(stations_.begin(), SurveyStation{0, 0, 0});
  position_.push_back({0, 0, 0});
  for (std::size_t k = 0; k < stations_.size(); ++k) {
    tangent_.push_back(directionOf(stations_[k].inclination, stations_[k].azimuth));
    if (k == 0) {
      dogleg_.push_back(0);
      continue;
    }
    // The dogleg angle from the two directions' dot product, as the cosine formula of the
    // method writes it; clamped, since rounding can carry a straight interval past 1.
    const double beta = std::acos(std::clamp(dot(tangent_[k - 1], tangent_[k]), -1.0, 1.0));
    dogleg_.push_back(beta);
    const double dMD = stations_[k].measuredDepth - stations_[k - 1].measuredDepth;
    const double ratio = beta < straightDogleg ? 1 : 2 / beta * std::tan(beta / 2);
    position_.push_back(combined(1, position_[k - 1], dMD / 2 * ratio,
                                 combined(1, tangent_[k - 1], 1, tangent_[k])));
  }
}

HolePoint Hole::at(double md) const {
  // The interval that holds md: the one ending at the first station at or below it.
  const auto below = std::lower_bound(
      stations_.begin(), stations_.end(), md,
      [](const SurveyStation& s, double depth) { return s.measuredDepth < depth; });
  if (below == stations_.end()) {
    const std::size_t last = stations_.size() - 1;
    const double beyond = md - stations_[last].measuredDepth;
    return {combined(1, position_[last], beyond, tangent_[last]), tangent_[last], {0, 0, 0}};
  }
  const std::size_t k = static_cast<std::size_t>(below - stations_.begin());
  if (k == 0) return {combined(md, tangent_[0], 0, tangent_[0]), tangent_[0], {0, 0, 0}};
  const double dMD = stations_[k].measuredDepth - stations_[k - 1].measuredDepth;
  const double sigma = md - stations_[k - 1].measuredDepth;
  const double beta = dogleg_[k];
  const Vector3& t1 = tangent_[k - 1];
  const Vector3& t2 = tangent_[k];
  if (beta < straightDogleg) {
    // A straight interval (or one so nearly so that its arc is a line): the mean direction.
    const Vector3 t = combined(0.5, t1, 0.5, t2);
    return {combined(1, position_[k - 1], sigma, t), t, {0, 0, 0}};
  }
  // Along the arc the direction turns at a steady rate from t1 to t2 in their plane:
  //   t(s) = [sin((1 - s) beta) t1 + sin(s beta) t2] / sin(beta),  s = sigma / dMD,
  // its integral over the arc so far the position, its derivative the curvature (of magnitude
  // beta / dMD).  A dogleg of 180 degrees has no plane; sin(beta) then is the rounding of
  // pi and the hole a U whose direction the formulas still carry.
  const double s = sigma / dMD;
  const double sinBeta = std::sin(beta);
  const Vector3 t =
      combined(std::sin((1 - s) * beta) / sinBeta, t1, std::sin(s * beta) / sinBeta, t2);
  const double scale = dMD / (beta * sinBeta);
  const Vector3 travelled = combined(scale * (std::cos((1 - s) * beta) - std::cos(beta)), t1,
                                     scale * (1 - std::cos(s * beta)), t2);
  const double rate = beta / (dMD * sinBeta);
  const Vector3 bend =
      combined(-rate * std::cos((1 - s) * beta), t1, rate * std::cos(s * beta), t2);
  return {combined(1, position_[k - 1], 1, travelled), t, bend};
}

double Hole::inclination(double md) const {
  const Vector3 t = at(md).tangent;
  return std::acos(std::clamp(t[2] / std::sqrt(dot(t, t)), -1.0, 1.0)) / radiansPerDegree;
}

std::vector<double> Hole::doglegSeverity() const {
  std::vector<double> severity;
  for (std::size_t k = 0; k < stations_.size(); ++k) {
    const double dMD = k == 0 ? 0 : stations_[k].measuredDepth - stations_[k - 1].measuredDepth;
    severity.push_back(k == 0 ? 0 : dogleg_[k] / radiansPerDegree * 100 / dMD);
  }
  return severity;
}

}  // namespace rodpump
