#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "wave/pump_valves.h"
#include "wave_fixtures.h"

namespace rodpump {
namespace {

// A plunger driven through a stroke that does not give way to the load (a pound moves it by a
// millionth of an inch), so the chamber alone decides the load.
struct Reading {
  double height;  // in above the bottom of the stroke
  double pressure;
  PumpPhase phase;
  bool down;
  double gas;      // in^3 between the valves
  double gasWork;  // in-lb done on it so far
};

std::vector<Reading> drivenStroke(Pump& pump, double stroke, int steps) {
  std::vector<Reading> readings;
  double position = 0;
  for (int n = 1; n <= steps; ++n) {
    const double theta = 2 * std::numbers::pi * n / steps;
    const double target = -stroke / 2 * (1 - std::cos(theta)) / 12;  // ft down
    const PumpStep s = pump.step(target, 1e-12, position);
    position = s.position;
    readings.push_back({-12 * position, pump.pressure(), pump.phase(), theta > std::numbers::pi,
                        pump.gasInChamber(), pump.gasWork()});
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

// A chamber of liquid that does not give (bulk modulus 1e15 psi) and no dead volume, full at every
// stroke, is the rigid pump: the rods take the fluid load standing still at the bottom and let it
// go standing still at the top, through the tubing's stretch where it is free.  The reference
// figures are those of the earlier model of this program that held the plunger so between its
// valves (no chamber), on the same 240 cells, at the counterbalance effect shown; torque is the
// net torque's peak with that counterbalance.
//
// What the default chamber (300 000 psi, 1 in of clearance) changes is physics, not fault: the
// barrel's column of liquid, up to a stroke long, gives up the load over (pd - pi) / K of its
// length, some 0.65 % or 0.35 in of the plunger's travel on the downstroke.  At 240 cells it moves
// peak load, minimum load, peak torque and horsepower by +0.39, -0.16, -0.35, +0.02 % at 15
// strokes/min; +0.76, +18.8, +1.9, -1.2 % at 24.5 (the minimum there is small, 1925 lb, and
// rides on the release's timing); -0.14, +1.9, -1.3, -0.84 % on the deep rod-107 string; and
// -0.14, +0.67, -0.80, -0.25 % through unanchored tubing.  The dead volume, with stiff liquid,
// moves nothing; at ten times the bulk modulus the 24.5 strokes/min minimum moves by 1 %.
TEST(PumpChamber, StiffFullChamberWithoutDeadVolumeGivesTheRigidPumpsCard) {
  WellCase deep = workedExampleCase(8);
  deep.pumpDepth = 8000;
  deep.fluidLevel = 7000;
  deep.plungerDiameter = 2.5f;
  deep.rodNumber = 107;
  deep.strokeLength = 144;
  WellCase unanchored = workedExampleCase(15);
  unanchored.tubingConstant = 0.5e-6f;
  struct Row {
    const char* name;
    WellCase wellCase;
    double counterbalanceEffect;  // lb
    double peakLoad, minimumLoad, peakTorque, polishedRodHorsepower;
  };
  const Row rows[] = {
      {"worked example, 15 strokes/min", workedExampleCase(15), 9715.37, 15551.6, 3878.4, 184159,
       9.8077},
      {"worked example, 24.5 strokes/min", workedExampleCase(24.5f), 9714.99, 17510.0, 1925.2,
       216500, 26.7356},
      {"deep rod-107 string", deep, 31396.20, 47401.4, 15386.8, 1143357, 37.0992},
      {"unanchored tubing", unanchored, 9715.35, 13664.3, 5765.8, 125479, 8.7455},
  };
  WaveNumerics numerics;
  numerics.cells = 240;
  numerics.poundCells = 240;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WaveCase w = waveCaseOf(row.wellCase);
    w.liquidBulkModulus = 1e15f;
    w.pumpClearance = 0;
    // In simple harmonic motion the cranks' moment holds S/2 of counterbalance effect.
    w.counterbalanceMoment = row.counterbalanceEffect * w.strokeLength / 2;
    const WaveResult r = solvedWave(w, numerics);
    EXPECT_NEAR(r.peakLoad, row.peakLoad, 0.005 * row.peakLoad);
    EXPECT_NEAR(r.minimumLoad, row.minimumLoad, 0.005 * row.minimumLoad);
    EXPECT_NEAR(r.peakTorque, row.peakTorque, 0.005 * row.peakTorque);
    EXPECT_NEAR(r.polishedRodHorsepower, row.polishedRodHorsepower,
                0.005 * row.polishedRodHorsepower);
    std::printf("%-34s peak %.1f min %.1f torque %.0f PRHP %.4f\n", row.name, r.peakLoad,
                r.minimumLoad, r.peakTorque, r.polishedRodHorsepower);
  }
}

// Between the valves' events the gas is one charge on p V^n = const, whose work -integral of
// p dV from p1 to p2 is C ln(p2 / p1) (n = 1) or (p2 V2 - p1 V1) / (n - 1): the energy it stores
// on the compression and gives back on the expansion.  Over a stroke the work done on the gas,
// step by step, less what its charges store between the events sums to zero, leg by leg and in
// all; what is left over the stroke is the compression of the gas the pump delivers.
TEST(PumpChamber, GasWorkOverAStrokeIsWhatItsChargesStore) {
  struct Row {
    double n, fillage, intakeShare;  // intake over discharge pressure
  };
  const Row rows[] = {{1.0, 0.6, 0.1}, {1.3, 0.6, 0.1}, {1.0, 0.8, 0.3}, {1.3, 0.8, 0.3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "n " << row.n << ", fillage " << row.fillage << ", intake "
                                    << row.intakeShare << " of discharge");
    PumpChamber c;
    c.plungerArea = std::numbers::pi / 4 * 1.5 * 1.5;
    c.dischargePressure = 2165;
    c.intakePressure = row.intakeShare * c.dischargePressure;
    c.gasExponent = row.n;
    c.liquidBulkModulus = 300000;
    c.clearance = 2 * c.plungerArea;
    c.fillage = row.fillage;
    Pump pump(c);
    for (int i = 0; i < 3; ++i) drivenStroke(pump, 60, 3600);
    // A stroke from a reading with a valve open to the same reading a stroke later.
    std::vector<Reading> r = drivenStroke(pump, 60, 3600);
    const std::vector<Reading> next = drivenStroke(pump, 60, 3600);
    r.insert(r.end(), next.begin(), next.end());
    const auto open = std::find_if(r.begin(), r.end(),
                                   [](const Reading& x) { return x.phase != PumpPhase::closed; });
    ASSERT_LT(open - r.begin(), 3600);
    r = std::vector<Reading>(open, open + 3601);
    const double n = row.n;
    double tallied = 0, stored = 0, legs = 0, scale = 0;
    for (std::size_t i = 1; i < r.size(); ++i) {
      if (r[i].phase != PumpPhase::closed || r[i - 1].phase == PumpPhase::closed) continue;
      std::size_t end = i;
      while (end < r.size() && r[end].phase == PumpPhase::closed) ++end;
      const Reading& mid = r[(i + end) / 2];
      ASSERT_GT(mid.gas, 0);
      const double C = mid.pressure * std::pow(mid.gas, n);
      const double p1 = r[i - 1].pressure, p2 = r[end].pressure;
      const auto V = [&](double p) { return std::pow(C / p, 1 / n); };
      const double closedForm =
          n == 1 ? C * std::log(p2 / p1) : (p2 * V(p2) - p1 * V(p1)) / (n - 1);
      const double work = r[end].gasWork - r[i - 1].gasWork;
      EXPECT_NEAR(work, closedForm, 0.01 * std::fabs(closedForm)) << "leg from " << p1 << " psi";
      tallied += work;
      stored += closedForm;
      scale += std::fabs(closedForm);
      ++legs;
    }
    // A compression to discharge pressure and the dead volume's expansion back to intake.
    EXPECT_EQ(legs, 2);
    EXPECT_GT(scale, 0);
    EXPECT_NEAR(tallied - stored, 0, 0.01 * scale);
    // All the gas's work is done between the events.
    EXPECT_NEAR(r.back().gasWork - r.front().gasWork, tallied, 1e-9 * scale);
    EXPECT_GT(tallied, 0);  // the delivered gas leaves compressed
    std::printf("n %.1f fillage %.1f intake %.1f: work on the gas %.2f in-lb, stored %.2f\n", n,
                row.fillage, row.intakeShare, tallied, stored);
  }
}

}  // namespace
}  // namespace rodpump
