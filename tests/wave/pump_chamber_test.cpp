#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#include "design/well_inputs.h"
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

// The driven stroke takes 4 s, 15 strokes a minute.
constexpr double drivenPeriod = 4;

std::vector<Reading> drivenStroke(Pump& pump, double stroke, int steps) {
  std::vector<Reading> readings;
  double position = 0;
  for (int n = 1; n <= steps; ++n) {
    const double theta = 2 * std::numbers::pi * n / steps;
    const double target = -stroke / 2 * (1 - std::cos(theta)) / 12;  // ft down
    const PumpStep s = pump.step(target, 1e-12, position, drivenPeriod / steps);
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

// Leaks past the shut valves follow their law, q = c (pd - p) past the travelling valve and
// c (p - pi) past the standing one: what the chamber's tallies say leaked over a stroke is that
// law summed over the chamber's pressure step by step.  And the chamber keeps its volume: over
// a stroke that repeats, what came in through the standing valve and past the travelling valve
// went out through the travelling valve and past the standing one.  Stiff liquid and no gas
// leave nothing for the balance to hide in but a lost volume; the default liquid squeezes by
// (pd - pi) / K between intake and discharge, 0.65 % here.
TEST(PumpFaults, LeaksFollowTheirLawAndTheChamberKeepsItsVolume) {
  struct Row {
    const char* name;
    double travellingShare, standingShare;  // leak a stroke at full difference / displacement
    double bulkModulus, fillage;
  };
  const Row rows[] = {
      {"travelling valve, stiff liquid", 0.1, 0, 1e15, 1},
      {"standing valve, stiff liquid", 0, 0.1, 1e15, 1},
      {"both, stiff liquid", 0.15, 0.05, 1e15, 1},
      {"both, liquid of 300 000 psi", 0.15, 0.05, 300000, 1},
      {"travelling valve, pound 0.7", 0.1, 0, 1e15, 0.7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double stroke = 60;
    PumpChamber c;
    c.plungerArea = std::numbers::pi / 4 * 1.5 * 1.5;
    c.dischargePressure = 2165;
    c.intakePressure = row.fillage < 1 ? 0 : 216.5;
    c.liquidBulkModulus = row.bulkModulus;
    c.clearance = 1 * c.plungerArea;
    c.fillage = row.fillage;
    const double displacement = c.plungerArea * stroke;  // in^3
    const double difference = c.dischargePressure - c.intakePressure;
    c.travellingValveLeak = row.travellingShare * displacement / drivenPeriod / difference;
    c.standingValveLeak = row.standingShare * displacement / drivenPeriod / difference;
    Pump pump(c);
    const int steps = 7200;
    for (int i = 0; i < 4; ++i) drivenStroke(pump, stroke, steps);
    const PumpFlows before = pump.flows();
    const std::vector<Reading> r = drivenStroke(pump, stroke, steps);
    const PumpFlows after = pump.flows();
    const double dt = drivenPeriod / steps;
    double inLaw = 0, outLaw = 0;
    for (const Reading& x : r) {
      inLaw += c.travellingValveLeak * (c.dischargePressure - x.pressure) * dt;
      outLaw += c.standingValveLeak * (x.pressure - c.intakePressure) * dt;
    }
    const double leakedIn = after.travellingValveLeak - before.travellingValveLeak;
    const double leakedOut = after.standingValveLeak - before.standingValveLeak;
    EXPECT_NEAR(leakedIn, inLaw, 1e-9 * displacement);
    EXPECT_NEAR(leakedOut, outLaw, 1e-9 * displacement);
    // A leaking valve leaks over most of the stroke; one that holds, not at all.
    EXPECT_EQ(leakedIn > 0.02 * displacement, row.travellingShare > 0);
    EXPECT_EQ(leakedOut > 0.02 * displacement, row.standingShare > 0);
    EXPECT_EQ(leakedIn == 0, row.travellingShare == 0);
    EXPECT_EQ(leakedOut == 0, row.standingShare == 0);

    const double intake = after.intake - before.intake;
    const double discharge = after.discharge - before.discharge;
    const double squeeze = difference / row.bulkModulus;
    if (row.fillage == 1) {
      // The liquid goes out squeezed by (pd - pi) / K; besides, the space the standing valve
      // opens in its first step stays in the chamber as a trace of gas, some millionths of it.
      const double squeezed = squeeze * discharge;
      EXPECT_NEAR(intake + leakedIn - (discharge + leakedOut), squeezed,
                  0.1 * squeezed + 2e-6 * intake);
    } else {
      // The pound's space is empty: only its liquid takes up room in the balance.
      const double liquid = after.liquidIntake - before.liquidIntake;
      EXPECT_NEAR(liquid + leakedIn, discharge + leakedOut, 1e-6 * intake);
    }
    std::printf("%-32s in %.3f leak in %.3f = out %.3f leak out %.3f in^3\n", row.name, intake,
                leakedIn, discharge, leakedOut);
  }
}

// A leak of next to nothing changes the card by next to nothing, and a stop below where the
// plunger ever goes changes nothing at all: the faults add to the model without moving it.
TEST(PumpFaults, ATinyLeakAndAStopOutOfReachLeaveTheCardAsItWas) {
  WellCase freeTubing = workedExampleCase(15);
  freeTubing.tubingConstant = 0.5e-6f;
  struct Row {
    const char* name;
    WellCase wellCase;
    float fillage;
    std::optional<float> intakePressure;
  };
  const Row rows[] = {{"full", workedExampleCase(15), 1, {}},
                      {"free tubing", freeTubing, 1, {}},
                      {"pound 0.7", workedExampleCase(15), 0.7f, 0.0f},
                      {"gas 0.7", workedExampleCase(15), 0.7f, {}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WaveCase w = waveCaseOf(row.wellCase, 0.1f, row.fillage);
    w.pumpIntakePressure = row.intakePressure;
    const WaveResult healthy = solvedWave(w);
    WaveCase out = w;
    out.plungerStop = -6;
    const WaveResult unreached = solvedWave(out);
    EXPECT_EQ(unreached.plungerStopLoad, 0);
    ASSERT_EQ(unreached.card.size(), healthy.card.size());
    EXPECT_EQ(std::memcmp(unreached.card.data(), healthy.card.data(),
                          healthy.card.size() * sizeof(CardPoint)),
              0);
    EXPECT_EQ(unreached.peakLoad, healthy.peakLoad);
    EXPECT_EQ(unreached.netPlungerStroke, healthy.netPlungerStroke);
    for (const bool travelling : {true, false}) {
      SCOPED_TRACE(travelling ? "travelling valve" : "standing valve");
      WaveCase tiny = w;
      (travelling ? tiny.travellingValveLeak : tiny.standingValveLeak) = 1e-4f;  // bbl/day
      const WaveResult r = solvedWave(tiny);
      EXPECT_NEAR(r.peakLoad, healthy.peakLoad, 1e-4 * healthy.peakLoad);
      EXPECT_NEAR(r.minimumLoad, healthy.minimumLoad, 1e-4 * healthy.peakLoad);
      EXPECT_NEAR(r.netPlungerStroke, healthy.netPlungerStroke, 1e-3);
      EXPECT_NEAR(r.liquidDelivered, healthy.liquidDelivered, 1e-3);
    }
  }
}

// A worn travelling valve fills the chamber on the upstroke: where the plunger's rise, slowing
// towards the top, makes less room than the leak fills, the standing valve shuts and the
// pressure under the plunger rises, so the pump's load falls before the plunger's top.  A worn
// standing valve empties it on the downstroke: the load comes back before the bottom.  Either
// way the liquid brought up falls as the leak grows, and the polished rod's work still leaves
// through the pump and the damping.
TEST(PumpFaults, LeakingValvesMoveTheLoadBeforeTheTurnAndDeliverLess) {
  for (const bool travelling : {true, false}) {
    SCOPED_TRACE(travelling ? "travelling valve" : "standing valve");
    double deliveredBefore = 0;
    for (const float leak : {0.0f, 20.0f, 60.0f}) {  // bbl/day at the whole difference
      SCOPED_TRACE(leak);
      WaveCase w = waveCaseOf(workedExampleCase(15));
      (travelling ? w.travellingValveLeak : w.standingValveLeak) = leak;
      const WaveResult r = solvedWave(w);
      ASSERT_FALSE(r.card.empty());
      const auto highest = std::max_element(r.card.begin(), r.card.end(),
                                            [](const CardPoint& a, const CardPoint& b) {
                                              return a.plungerPosition < b.plungerPosition;
                                            });
      const auto lowest = std::min_element(r.card.begin(), r.card.end(),
                                           [](const CardPoint& a, const CardPoint& b) {
                                             return a.plungerPosition < b.plungerPosition;
                                           });
      const double Fo = r.fluidLoad;
      if (leak == 0) {
        EXPECT_GT(highest->pumpLoad, 0.97 * Fo);
        EXPECT_LT(lowest->pumpLoad, 0.03 * Fo);
      } else if (travelling) {
        EXPECT_LT(highest->pumpLoad, 0.9 * Fo);
        EXPECT_LT(lowest->pumpLoad, 0.03 * Fo);
      } else {
        EXPECT_GT(highest->pumpLoad, 0.97 * Fo);
        EXPECT_GT(lowest->pumpLoad, 0.1 * Fo);
      }
      const PumpFlows& f = r.pumpFlows;
      EXPECT_EQ(f.travellingValveLeak > 0, travelling && leak > 0);
      EXPECT_EQ(f.standingValveLeak > 0, !travelling && leak > 0);
      if (leak > 0) {
        EXPECT_LT(r.liquidDelivered, deliveredBefore - 0.02 * leak);
      }
      deliveredBefore = r.liquidDelivered;
      EXPECT_NEAR(r.pumpWork + r.dampingWork, r.polishedRodWork, 0.01 * r.polishedRodWork);
      std::printf(
          "%s leak %2.0f bbl/day: delivers %.1f bbl/day, pump load %.0f at the top, %.0f "
          "at the bottom of %.0f lb\n",
          travelling ? "travelling" : "standing  ", leak, r.liquidDelivered, highest->pumpLoad,
          lowest->pumpLoad, Fo);
    }
  }
}

// A pump spaced too low tags the standing valve's cage: the plunger goes no further down than
// the stop, but for the contact's own give, and the stop's push shows on the pump card as a
// load far below zero at the bottom.  The contact stores and returns what it takes, so the
// stroke's energy still balances: the polished rod's work leaves through the pump (the stop
// pushing on the plunger among it) and the damping.
TEST(PumpFaults, APlungerStopHoldsThePlungerAndTheStrokeStillBalances) {
  WellCase freeTubing = workedExampleCase(15);
  freeTubing.tubingConstant = 0.5e-6f;
  struct Row {
    const char* name;
    WellCase wellCase;
    float stop;               // in above the plunger's lowest point without it
    double compressiveShare;  // of the fluid load, at least, the stop's push on the pump card
  };
  const Row rows[] = {{"1 in", workedExampleCase(15), 1, 0.2},
                      {"3 in", workedExampleCase(15), 3, 0.5},
                      {"3 in at 20 strokes/min", workedExampleCase(20), 3, 0.5},
                      {"3 in through free tubing", freeTubing, 3, 0.05}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WaveCase w = waveCaseOf(row.wellCase);
    const WaveResult free = solvedWave(w);
    w.plungerStop = row.stop;
    const WaveResult r = solvedWave(w);
    ASSERT_FALSE(r.card.empty());
    const double stop = free.plungerBottom - row.stop / 12.0;  // ft down
    const double give = r.plungerStopLoad / (12.0 * w.plungerStopStiffness);
    EXPECT_GT(r.plungerStopLoad, 0);
    EXPECT_LE(r.plungerBottom, stop + give * (1 + 1e-6) + 1e-12);
    EXPECT_GE(r.plungerBottom, stop);
    double lowestPumpLoad = 0;
    for (const CardPoint& p : r.card) lowestPumpLoad = std::min<double>(lowestPumpLoad, p.pumpLoad);
    EXPECT_LT(lowestPumpLoad, -row.compressiveShare * r.fluidLoad);
    EXPECT_NEAR(r.pumpWork + r.dampingWork, r.polishedRodWork, 0.01 * r.polishedRodWork);
    std::printf("%-26s stop push %.0f lb, pump card down to %.0f lb, energy %.0f = %.0f + %.0f\n",
                row.name, r.plungerStopLoad, lowestPumpLoad, r.polishedRodWork, r.pumpWork,
                r.dampingWork);
  }
}

// Rods parted part way down hang from the polished rod by their own buoyant weight: at a crawl
// the card closes on that weight (but for the damping, which grows as the string shortens),
// the string below the part and the fluid load gone, and the lower end does no work.  At a pumping
// speed the card still rides on it, swinging about it by the inertia of the rods above the part.
TEST(PumpFaults, APartedStringHangsByTheBuoyantWeightAboveThePart) {
  struct Row {
    const char* name;
    float strokesPerMinute, depth;
    double spread;  // of the loads about the buoyant weight, share of it
  };
  const Row rows[] = {{"3000 ft, at a crawl", 0.2f, 3000, 0.01},
                      {"1200 ft, at a crawl", 0.2f, 1200, 0.01},
                      {"3000 ft, 15 strokes/min", 15, 3000, 0.6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WaveCase whole = waveCaseOf(workedExampleCase(row.strokesPerMinute));
    const WaveCase parted = partedAt(whole, row.depth);
    EXPECT_EQ(parted.pumpDepth, row.depth);
    const WaveResult r = solvedWave(parted);
    const WaveResult full = solvedWave(whole);
    // The weight of the rod-76 string's tapers down to the part, buoyed.
    double weight = 0, top = 0;
    for (const Taper& t : tapersOf(rod76WithOneAndAHalfInchPlunger(), whole.pumpDepth)) {
      weight += t.weightPerFoot * std::clamp(row.depth - top, 0.0, t.length);
      top += t.length;
    }
    weight *= 1 - 0.128 * whole.specificGravity;
    EXPECT_NEAR(r.buoyantRodWeight, weight, 1e-3 * weight);
    EXPECT_LT(r.fluidLoad, 1e-3);
    EXPECT_NEAR(r.peakLoad, weight, row.spread * weight);
    EXPECT_NEAR(r.minimumLoad, weight, row.spread * weight);
    EXPECT_LT(r.peakLoad, full.minimumLoad + 0.5 * (full.peakLoad - full.minimumLoad));
    EXPECT_NEAR(r.pumpWork, 0, 1e-3 * r.polishedRodWork + 1);
  }
}

// The fillage is the liquid the barrel takes in a stroke as a share of the barrel the plunger
// sweeps from its lowest point to its highest, counted once however the plunger bounces at the
// top, and whether gas or nothing fills the rest.  The sweep is read off the card: the
// plunger's height, less the tubing's stretch where it is free (a stop or a bounce moves the
// plunger in the barrel, not on its own).  A full barrel takes in the same share of its own
// sweep, all but the dead volume's expansion and the step in which the valve opens.
//
// Against a full barrel in the same well the liquid differs also by the two plungers' sweeps:
// a pounding plunger that carries the fluid load past the top travels further on a bouncy
// string (11 % on rods 97 at 20 strokes/min), a gassy one less.  That share is the table's
// finding, printed; the law holds each stroke to its own sweep.
TEST(PumpFillage, TheLiquidOfAStrokeIsTheFillagesShareOfItsSweepCountedOnce) {
  const float free278 = tubingConstantOfSize("2.875").value();
  struct Row {
    const char* name;
    float rodNumber, strokesPerMinute, tubingConstant, fillage;
    std::optional<float> intakePressure;  // 0: a pound; none: gas at the annulus's head
  };
  const Row rows[] = {
      {"rods 76 at 12, pound 0.8", 76, 12, 0, 0.8f, 0.0f},
      {"rods 76 at 12, gas 0.6", 76, 12, 0, 0.6f, {}},
      {"rods 97 at 20, pound 0.9", 97, 20, 0, 0.9f, 0.0f},
      {"rods 97 at 20, pound 0.98", 97, 20, 0, 0.98f, 0.0f},
      {"rods 86 at 26, pound 0.7", 86, 26, 0, 0.7f, 0.0f},
      {"rods 86 at 26, gas 0.8", 86, 26, 0, 0.8f, {}},
      {"free 2-7/8, rods 76 at 12, pound 0.7", 76, 12, free278, 0.7f, 0.0f},
      {"free 2-7/8, rods 86 at 20, gas 0.8", 86, 20, free278, 0.8f, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WellCase c = workedExampleCase(row.strokesPerMinute);
    c.rodNumber = row.rodNumber;
    c.tubingConstant = row.tubingConstant;
    WaveCase w = waveCaseOf(c, 0.1f, 1);
    w.pumpIntakePressure = row.intakePressure;
    const double area = std::numbers::pi / 4 * c.plungerDiameter * c.plungerDiameter;
    const double stretch = c.tubingConstant * c.pumpDepth;  // in per lb the plunger carries
    const auto sweep = [&](const WaveResult& r) {           // in^3
      double high = -1e300, low = 1e300;
      for (const CardPoint& p : r.card) {
        const double inBarrel = p.plungerPosition - stretch * p.pumpLoad;
        high = std::max(high, inBarrel);
        low = std::min(low, inBarrel);
      }
      return area * (high - low);
    };
    const WaveResult full = solvedWave(w);
    w.pumpFillage = row.fillage;
    const WaveResult part = solvedWave(w);
    ASSERT_FALSE(full.card.empty() || part.card.empty());
    const double fullSweep = sweep(full), partSweep = sweep(part);
    EXPECT_NEAR(full.pumpFlows.liquidIntake, fullSweep, 0.005 * fullSweep);
    EXPECT_NEAR(part.pumpFlows.liquidIntake, row.fillage * partSweep, 0.005 * partSweep);
    // The liquid is what the standing valve let in, never more.
    EXPECT_LE(part.pumpFlows.liquidIntake, part.pumpFlows.intake * (1 + 1e-12));
    const double ofFull = part.pumpFlows.liquidIntake / full.pumpFlows.liquidIntake;
    const double sweeps = partSweep / fullSweep;
    EXPECT_NEAR(ofFull, row.fillage * sweeps, 0.005 * sweeps);
    std::printf("%-38s liquid %.3f of the full barrel's, sweep %.3f of its\n", row.name, ofFull,
                sweeps);
  }
}

}  // namespace
}  // namespace rodpump
