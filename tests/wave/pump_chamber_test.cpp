#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "wave/pump_valves.h"

namespace rodpump {
namespace {

// A plunger driven through a stroke that does not give way to the load (a pound moves it by a
// millionth of an inch), so the chamber alone decides the load.
struct Reading {
  double height;  // in above the bottom of the stroke
  double pressure;
  PumpPhase phase;
  bool down;
};

std::vector<Reading> drivenStroke(Pump& pump, double stroke, int steps) {
  std::vector<Reading> readings;
  double position = 0;
  for (int n = 1; n <= steps; ++n) {
    const double theta = 2 * std::numbers::pi * n / steps;
    const double target = -stroke / 2 * (1 - std::cos(theta)) / 12;  // ft down
    const PumpStep s = pump.step(target, 1e-12, position);
    position = s.position;
    readings.push_back({-12 * position, pump.pressure(), pump.phase(), theta > std::numbers::pi});
  }
  return readings;
}

// With both valves shut the gas follows p V^n = const: the liquid's volume (squeezed by dp / K)
// found from two readings of a curve, every other reading of it keeps p (V - liquid)^n.
TEST(PumpChamber, CompressionAndExpansionFollowPVn) {
  for (const double n : {1.0, 1.3}) {
    SCOPED_TRACE(n);
    PumpChamber c;
    c.plungerArea = std::numbers::pi / 4 * 1.5 * 1.5;
    c.dischargePressure = 2165;
    c.intakePressure = 216.5;
    c.gasExponent = n;
    c.liquidBulkModulus = 300000;
    c.clearance = 6 * c.plungerArea;
    c.fillage = 0.6;
    const double stroke = 60;
    Pump pump(c);
    for (int i = 0; i < 5; ++i) drivenStroke(pump, stroke, 3600);
    const std::vector<Reading> r = drivenStroke(pump, stroke, 3600);
    for (const bool down : {true, false}) {
      SCOPED_TRACE(down ? "compression" : "expansion");
      std::vector<Reading> curve;
      for (const Reading& x : r) {
        const double share =
            (x.pressure - c.intakePressure) / (c.dischargePressure - c.intakePressure);
        if (x.phase == PumpPhase::closed && x.down == down && share > 0.05 && share < 0.95)
          curve.push_back(x);
      }
      ASSERT_GE(curve.size(), 20u);
      const auto volume = [&](const Reading& x) { return c.clearance + c.plungerArea * x.height; };
      const auto squeeze = [&](const Reading& x) {
        return 1 - (x.pressure - c.intakePressure) / c.liquidBulkModulus;
      };
      const Reading& a = curve.front();
      const Reading& b = curve.back();
      const double ka = std::pow(a.pressure, 1 / n), kb = std::pow(b.pressure, 1 / n);
      const double liquid = (ka * volume(a) - kb * volume(b)) / (ka * squeeze(a) - kb * squeeze(b));
      const double constant = a.pressure * std::pow(volume(a) - liquid * squeeze(a), n);
      for (std::size_t i = 1; i < 4; ++i) {
        const Reading& x = curve[i * curve.size() / 4];
        EXPECT_NEAR(x.pressure * std::pow(volume(x) - liquid * squeeze(x), n), constant,
                    1e-4 * constant);
      }
      // The expansion's gas is what the dead volume kept; the compression's, what came in too.
      EXPECT_GT(volume(a) - liquid * squeeze(a), 0);
    }
  }
}

}  // namespace
}  // namespace rodpump
