#include "units/unit_kinematics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rodpump {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2 * std::numbers::pi;

double wrapToCircle(double angle) {
  const double a = std::fmod(angle, twoPi);
  return a < 0 ? a + twoPi : a;
}

// The angle opposite side `opposite` in the triangle with sides `a`, `b`, `opposite`.
double lawOfCosines(double a, double b, double opposite) {
  return std::acos(std::clamp((a * a + b * b - opposite * opposite) / (2 * a * b), -1.0, 1.0));
}

struct Vec {
  double x, y;
};
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
Vec minus(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec perpendicular(Vec a) { return {-a.y, a.x}; }  // a turned a quarter counterclockwise

UnitsError geometryError(const std::string& what) {
  return {UnitsFault::badGeometry, "pumping unit geometry: " + what};
}

}  // namespace

double UnitGeometry::K() const { return std::hypot(I, H - G); }

struct UnitKinematics::LinkState {
  Vec pin;        // crank pin Q
  Vec pinRate;    // dQ / dtheta
  Vec equalizer;  // equalizer bearing E
};

UnitsOutcome<UnitKinematics> UnitKinematics::linkage(const UnitGeometry& g) {
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(g.A) || !positive(g.C) || !positive(g.P) || !positive(g.R))
    return geometryError("A, C, P and R must be positive lengths");
  if (!std::isfinite(g.I) || g.I < 0) return geometryError("I must be 0 or a positive length");
  if (!std::isfinite(g.H) || !std::isfinite(g.G) || !(g.H > g.G))
    return geometryError("the centre bearing (H) must stand above the crankshaft (G)");
  if (!std::isfinite(g.crankOffset) || !std::isfinite(g.structuralUnbalance))
    return geometryError("the crank offset and the structural unbalance must be numbers");
  const double K = g.K();
  // Grashof's condition for a crank that turns a full circle: the pitman reaches the beam both
  // with the crank folded onto it and stretched out along it.
  if (!(g.P - g.R > std::abs(g.C - K)) || !(g.P + g.R < g.C + K))
    return geometryError("the crank cannot turn a full circle with these links");

  UnitKinematics u;
  u.geometry_ = g;
  const bool classI = g.lever == LeverClass::classI;
  u.crankX_ = classI ? -g.I : g.I;
  u.crankY_ = -(g.H - g.G);
  u.pinUp_ = classI ? 1 : -1;
  u.turn_ = g.rotation == Rotation::clockwise ? 1 : -1;
  u.branch_ = classI ? -1 : 1;

  // The two dead centres, where crank and pitman are in line: the equalizer bearing is then
  // P + R from the crankshaft (crank pointing at it) or P - R (crank pointing away).
  const Vec crank{u.crankX_, u.crankY_};
  const double crankDirection = std::atan2(crank.y, crank.x);
  double deadAngles[2], deadBeam[2];
  for (int i = 0; i < 2; ++i) {
    const double reach = i == 0 ? g.P + g.R : g.P - g.R;
    const double e = crankDirection + u.branch_ * lawOfCosines(g.C, K, reach);
    const Vec toEqualizer = minus({g.C * std::cos(e), g.C * std::sin(e)}, crank);
    const double along = i == 0 ? 1 : -1;
    const double ux = along * toEqualizer.x / reach, uy = along * toEqualizer.y / reach;
    // The pin direction is (turn pinUp sin theta, pinUp cos theta).
    deadAngles[i] = wrapToCircle(std::atan2(ux * u.turn_ * u.pinUp_, uy * u.pinUp_));
    deadBeam[i] = std::remainder(classI ? e - pi : e, twoPi);
  }
  const int bottom = deadBeam[0] < deadBeam[1] ? 0 : 1;
  u.bottomAngle_ = deadAngles[bottom];
  u.topAngle_ = deadAngles[1 - bottom];
  u.bottomBeamAngle_ = deadBeam[bottom];
  u.stroke_ = g.A * std::abs(deadBeam[1] - deadBeam[0]);
  return u;
}

UnitsOutcome<UnitKinematics> UnitKinematics::harmonic(double stroke) {
  if (!std::isfinite(stroke) || !(stroke > 0))
    return UnitsError{UnitsFault::badStroke, "simple harmonic motion needs a positive stroke"};
  UnitKinematics u;
  u.harmonic_ = true;
  u.stroke_ = stroke;
  u.bottomAngle_ = 0;
  u.topAngle_ = pi;
  return u;
}

UnitKinematics::LinkState UnitKinematics::state(double theta) const {
  const UnitGeometry& g = geometry_;
  const double s = std::sin(theta), c = std::cos(theta);
  LinkState st;
  st.pin = {crankX_ + g.R * turn_ * pinUp_ * s, crankY_ + g.R * pinUp_ * c};
  st.pinRate = {g.R * turn_ * pinUp_ * c, -g.R * pinUp_ * s};
  // The equalizer is the pin's direction turned by the triangle's angle chi at the centre
  // bearing, toward the beam's side of the pitman.
  const double J = std::sqrt(st.pin.x * st.pin.x + st.pin.y * st.pin.y);
  const double cosChi = std::clamp((g.C * g.C + J * J - g.P * g.P) / (2 * g.C * J), -1.0, 1.0);
  const double sinChi = branch_ * std::sqrt(1 - cosChi * cosChi);
  const double scale = g.C / J;
  st.equalizer = {scale * (st.pin.x * cosChi - st.pin.y * sinChi),
                  scale * (st.pin.y * cosChi + st.pin.x * sinChi)};
  return st;
}

double UnitKinematics::beamAngle(double theta) const {
  const Vec e = state(theta).equalizer;
  const double angle = std::atan2(e.y, e.x);
  return geometry_.lever == LeverClass::classI ? angle - pi : angle;
}

double UnitKinematics::position(double theta) const {
  if (harmonic_) return stroke_ / 2 * (1 - std::cos(theta));
  return geometry_.A * std::remainder(beamAngle(theta) - bottomBeamAngle_, twoPi);
}

// The pitman keeps its length: (E' - Q') . (E - Q) = 0 with E' = psi' perp(E), so the beam
// turns psi' = Q' . (E - Q) / (perp(E) . (E - Q)) per radian of crank, and the polished rod
// moves A psi'.
double UnitKinematics::torqueFactor(double theta) const {
  if (harmonic_) return stroke_ / 2 * std::sin(theta);
  const LinkState st = state(theta);
  const Vec pitman = minus(st.equalizer, st.pin);
  return geometry_.A * dot(st.pinRate, pitman) / dot(perpendicular(st.equalizer), pitman);
}

// The constraint differentiated once more: (E'' - Q'') . (E - Q) + |E' - Q'|^2 = 0, with
// E'' = psi'' perp(E) - psi'^2 E and Q'' = -(Q - crankshaft).
double UnitKinematics::accelerationPerRadian(double theta) const {
  if (harmonic_) return stroke_ / 2 * std::cos(theta);
  const LinkState st = state(theta);
  const Vec pitman = minus(st.equalizer, st.pin);
  const Vec normal = perpendicular(st.equalizer);
  const double lever = dot(normal, pitman);
  const double beamRate = dot(st.pinRate, pitman) / lever;
  const Vec pinAcceleration{crankX_ - st.pin.x, crankY_ - st.pin.y};
  const Vec relative = minus({beamRate * normal.x, beamRate * normal.y}, st.pinRate);
  const double beamAcceleration =
      (dot(pinAcceleration, pitman) + beamRate * beamRate * dot(st.equalizer, pitman) -
       dot(relative, relative)) /
      lever;
  return geometry_.A * beamAcceleration;
}

double UnitKinematics::velocity(double theta, double strokesPerMinute) const {
  return torqueFactor(theta) * twoPi * strokesPerMinute / 60;
}

double UnitKinematics::acceleration(double theta, double strokesPerMinute) const {
  const double omega = twoPi * strokesPerMinute / 60;
  return accelerationPerRadian(theta) * omega * omega;
}

double UnitKinematics::upstrokeAngle() const { return wrapToCircle(topAngle_ - bottomAngle_); }

}  // namespace rodpump
