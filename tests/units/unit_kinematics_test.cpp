#include "units/unit_kinematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "unit_fixtures.h"

// The laws of a pumping unit's linkage, over every catalog unit, crank hole and direction of
// rotation and the Class III linkages of the fixtures.
namespace rodpump {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The crank angle from `from` to `to` in the direction of rotation, radians in [0, 2 pi).
double crankTravel(double from, double to) {
  const double d = std::fmod(to - from, twoPi);
  return d < 0 ? d + twoPi : d;
}

// Virtual work: the torque factor is the polished rod's travel per radian of crank, and the
// acceleration the torque factor's rate, checked against central differences at every degree.
TEST(UnitKinematics, TorqueFactorAndAccelerationAreTheDerivativesOfPosition) {
  const double h = 1e-5;
  for (const NamedUnit& u : everyLinkage()) {
    SCOPED_TRACE(u.name);
    const double peak = peakTorqueFactor(u.unit);
    double peakAcceleration = 0;
    for (int i = 0; i < 1440; ++i)
      peakAcceleration =
          std::max(peakAcceleration, std::abs(u.unit.accelerationPerRadian(i * degree / 4)));
    for (int i = 0; i < 360; ++i) {
      const double t = (i + 0.37) * degree;
      const double slope = (u.unit.position(t + h) - u.unit.position(t - h)) / (2 * h);
      ASSERT_NEAR(u.unit.torqueFactor(t), slope, 1e-3 * peak) << "at " << t / degree << " deg";
      const double curvature = (u.unit.torqueFactor(t + h) - u.unit.torqueFactor(t - h)) / (2 * h);
      ASSERT_NEAR(u.unit.accelerationPerRadian(t), curvature, 1e-3 * peakAcceleration)
          << "at " << t / degree << " deg";
    }
  }
}

// The rod comes back to where it was after a turn, never leaves the stroke, and is at 0 and at
// the stroke exactly where the unit says the bottom and the top are.
TEST(UnitKinematics, PositionIsPeriodicAndSpansTheStroke) {
  for (const NamedUnit& u : everyLinkage()) {
    SCOPED_TRACE(u.name);
    const double S = u.unit.stroke();
    EXPECT_NEAR(u.unit.position(u.unit.bottomAngle()), 0, 1e-9 * S);
    EXPECT_NEAR(u.unit.position(u.unit.topAngle()), S, 1e-9 * S);
    double lowest = S, highest = 0;
    for (int i = 0; i < 3600; ++i) {
      const double t = i * degree / 10;
      const double x = u.unit.position(t);
      ASSERT_NEAR(u.unit.position(t + twoPi), x, 1e-9 * S);
      ASSERT_NEAR(u.unit.position(t - 3 * twoPi), x, 1e-9 * S);
      lowest = std::min(lowest, x);
      highest = std::max(highest, x);
    }
    EXPECT_GE(lowest, -1e-9 * S);
    EXPECT_LE(highest, S * (1 + 1e-9));
    EXPECT_NEAR(highest - lowest, S, 1e-4 * S);  // a tenth of a degree from the dead centres
  }
}

// The velocity is positive all through the upstroke and negative all through the downstroke,
// so it changes sign at the bottom and the top and nowhere else.
TEST(UnitKinematics, VelocityChangesSignAtTheTopAndTheBottomOnly) {
  for (const NamedUnit& u : everyLinkage()) {
    SCOPED_TRACE(u.name);
    const double bottom = u.unit.bottomAngle(), top = u.unit.topAngle();
    const double up = u.unit.upstrokeAngle();
    EXPECT_NEAR(crankTravel(bottom, top), up, 1e-12);
    EXPECT_NEAR(u.unit.torqueFactor(bottom), 0, 1e-9 * u.unit.stroke());
    EXPECT_NEAR(u.unit.torqueFactor(top), 0, 1e-9 * u.unit.stroke());
    for (int i = 1; i < 720; ++i) {
      const double t = bottom + i * twoPi / 720;
      const double travel = crankTravel(bottom, t);
      if (std::abs(travel - up) < 0.1 * degree) continue;
      const double v = u.unit.velocity(t, 10);
      if (travel < up)
        ASSERT_GT(v, 0) << travel / degree << " deg after the bottom";
      else
        ASSERT_LT(v, 0) << travel / degree << " deg after the bottom";
    }
  }
}

// The upstroke each family of units takes turned its usual way: close to half a turn for a
// conventional or an air-balanced unit, clearly more for the phased ones (front-mounted,
// phased conventional, low-profile), whose slow upstroke is what the phasing is for; the
// phased front-mounted fixture likewise.  Turning any unit the other way swaps its two strokes.
// The range of each family is printed for the documentation.
TEST(UnitKinematics, UpstrokeAnglesOfEachFamily) {
  struct Range {
    UnitFamily family;
    double low, high;  // degrees
  };
  const Range ranges[] = {{UnitFamily::conventional, 172, 190},
                          {UnitFamily::airBalanced, 178, 182},
                          {UnitFamily::phasedConventional, 184, 195},
                          {UnitFamily::lowProfile, 181, 195},
                          {UnitFamily::frontMounted, 187, 200}};
  for (const Range& range : ranges) {
    double shortest = 360, longest = 0;
    for (const CatalogUnit& unit : unitCatalog()) {
      if (unit.family != range.family) continue;
      for (int hole = 1; hole <= unit.holeCount(); ++hole) {
        SCOPED_TRACE(std::string(unit.designation) + " hole " + std::to_string(hole));
        const UnitKinematics usual = kinematicsOf(unit, hole, std::nullopt).value();
        const Rotation other = unit.usualRotation == Rotation::clockwise
                                   ? Rotation::counterclockwise
                                   : Rotation::clockwise;
        const double up = usual.upstrokeAngle() / degree;
        EXPECT_GE(up, range.low);
        EXPECT_LE(up, range.high);
        EXPECT_NEAR(up + kinematicsOf(unit, hole, other).value().upstrokeAngle() / degree, 360,
                    1e-9);
        shortest = std::min(shortest, up);
        longest = std::max(longest, up);
      }
    }
    ASSERT_LT(shortest, longest) << familyName(range.family);
    std::cout << "| " << familyName(range.family) << " | " << shortest << " | " << longest
              << " |\n";
  }

  const UnitKinematics phased = UnitKinematics::linkage(phasedFrontMountedLinkage()).value();
  const double up = phased.upstrokeAngle() / degree;
  EXPECT_GT(up, 190);
  const UnitKinematics reversed =
      UnitKinematics::linkage(phasedFrontMountedLinkage(Rotation::clockwise)).value();
  EXPECT_NEAR(reversed.upstrokeAngle() / degree, 360 - up, 1e-9);
}

// Links that grow without bound around a crank of fixed radius move the rod in simple harmonic
// motion: beam arms A = C, the crankshaft under the equalizer and a vertical pitman, all of
// length L.  The departure shrinks as L grows and is within 0.5 % of the stroke (position) and
// of the peak (torque factor) at L = 1000 R.
TEST(UnitKinematics, LongLinksTendToSimpleHarmonicMotion) {
  const double R = 12;
  const UnitKinematics shm = UnitKinematics::harmonic(2 * R).value();
  for (LeverClass lever : {LeverClass::classI, LeverClass::classIII}) {
    for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise}) {
      double previous = 1;
      for (double L : {10 * R, 100 * R, 1000 * R}) {
        SCOPED_TRACE(L);
        UnitGeometry g;
        g.A = g.C = g.I = g.P = L;
        g.H = L + 10;
        g.G = 10;
        g.R = R;
        g.lever = lever;
        g.rotation = rotation;
        const UnitKinematics unit = UnitKinematics::linkage(g).value();
        double worst = 0;
        for (int i = 0; i < 360; ++i) {
          const double t = i * degree;
          const double from = t - unit.bottomAngle();
          const double dx = std::abs(unit.position(t) - shm.position(from)) / shm.stroke();
          const double dtf = std::abs(unit.torqueFactor(t) - shm.torqueFactor(from)) / R;
          worst = std::max({worst, dx, dtf});
        }
        EXPECT_LT(worst, previous);
        if (L >= 1000 * R) {
          EXPECT_LT(worst, 0.005);
        }
        previous = worst;
      }
    }
  }
}

// The harmonic unit itself: S/2 (1 - cos theta), and at N strokes a minute the peak velocity
// S/2 omega and the peak acceleration S/2 omega^2 with omega = 2 pi N / 60.
TEST(UnitKinematics, SimpleHarmonicMotionAtCrankSpeed) {
  const UnitKinematics shm = UnitKinematics::harmonic(64).value();
  const double omega = twoPi * 15 / 60;
  EXPECT_DOUBLE_EQ(shm.position(std::numbers::pi / 3), 16);
  EXPECT_NEAR(shm.velocity(std::numbers::pi / 2, 15), 32 * omega, 1e-12);
  EXPECT_NEAR(shm.acceleration(0, 15), 32 * omega * omega, 1e-12);
  EXPECT_NEAR(shm.acceleration(std::numbers::pi, 15), -32 * omega * omega, 1e-12);
  EXPECT_DOUBLE_EQ(shm.upstrokeAngle(), std::numbers::pi);
}

// Dimensions that are not lengths, or links that cannot let the crank turn, are refused with
// the reason.
TEST(UnitKinematics, RefusesGeometryThatCannotTurn) {
  struct Case {
    const char* what;
    double UnitGeometry::*field;
    double value;
  };
  const Case cases[] = {
      {"no beam", &UnitGeometry::A, 0},
      {"negative equalizer arm", &UnitGeometry::C, -64},
      {"negative I", &UnitGeometry::I, -1},
      {"no pitman", &UnitGeometry::P, 0},
      {"crank too long", &UnitGeometry::R, 45},
      {"crankshaft above the beam", &UnitGeometry::G, 120},
      {"not a number", &UnitGeometry::H, std::nan("")},
  };
  const UnitGeometry good = geometryOf(unitCatalog()[0], 1).value();
  ASSERT_TRUE(UnitKinematics::linkage(good).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitGeometry g = good;
    g.*c.field = c.value;
    const UnitsOutcome<UnitKinematics> out = UnitKinematics::linkage(g);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().reason, UnitsFault::badGeometry);
    EXPECT_NE(out.error().message.find("pumping unit geometry"), std::string::npos);
  }
  for (double stroke : {0.0, -54.0, std::nan("")}) {
    const UnitsOutcome<UnitKinematics> out = UnitKinematics::harmonic(stroke);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().reason, UnitsFault::badStroke);
  }
}

}  // namespace
}  // namespace rodpump
