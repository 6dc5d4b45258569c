#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "design/well_inputs.h"
#include "wave/diagnosis.h"
#include "wave_fixtures.h"

namespace rodpump {
namespace {

// Round trips through the wave model, the truth known: each well's predicted surface card,
// measured in the ways dynamometers measure it, is read back to its pump card.  The test prints
// the table of what the diagnosis recovers against what the model had, and holds that every
// reading gives a diagnosis and that a load cell's offset is flagged where there is one; how
// near each comes is the table's finding.

struct Well {
  std::string name;
  WaveCase wave;
  double fillage;  // the liquid the barrel takes in, as the model was given it
  PumpCondition condition;
};

WaveCase wellOf(float depth, float level, float rod, float speed, float tubingConstant,
                float fillage, std::optional<float> intake) {
  WellCase c = workedExampleCase(speed);
  c.pumpDepth = depth;
  c.fluidLevel = level;
  c.rodNumber = rod;
  c.tubingConstant = tubingConstant;
  WaveCase w = waveCaseOf(c, 0.1f, fillage);
  w.pumpIntakePressure = intake;
  return w;
}

std::vector<Well> wells() {
  const float t238 = tubingConstantOfSize("2.375").value();
  const float t278 = tubingConstantOfSize("2.875").value();
  std::vector<Well> w;
  auto add = [&](std::string name, WaveCase c, PumpCondition condition) {
    w.push_back({std::move(name), c, c.pumpFillage, condition});
  };
  // Fillage 1 to 0.4 as a pound (nothing under the plunger) on the worked example's well.
  for (const float f : {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f})
    add("pound " + std::to_string(f).substr(0, 3), wellOf(5000, 4500, 76, 12, 0, f, 0.0f),
        f == 1 ? PumpCondition::full : PumpCondition::fluidPound);
  // Gas at intake pressure, the fluid level half way up.
  for (const float f : {0.8f, 0.6f})
    add("gas " + std::to_string(f).substr(0, 3) + ", level half way",
        wellOf(5000, 2500, 76, 12, 0, f, {}), PumpCondition::gasInterference);
  // Gas at the intake pressure of the worked example's annulus, 500 ft of liquid over the pump.
  for (const float f : {0.9f, 0.7f, 0.5f})
    add("gas " + std::to_string(f).substr(0, 3) + ", 500 ft over the pump",
        wellOf(5000, 4500, 76, 12, 0, f, {}), PumpCondition::gasInterference);
  add("free 2-3/8", wellOf(5000, 4500, 76, 12, t238, 1, {}), PumpCondition::full);
  add("free 2-7/8", wellOf(5000, 4500, 76, 12, t278, 1, {}), PumpCondition::full);
  add("free 2-3/8 pound 0.7", wellOf(5000, 4500, 76, 12, t238, 0.7f, 0.0f),
      PumpCondition::fluidPound);
  // N/No from about 0.1 to 0.5 (No' = 245000 Fc / L, about 53 here).
  for (const float n : {6.0f, 20.0f, 26.0f}) {
    add("N " + std::to_string(int(n)) + " full", wellOf(5000, 4500, 76, n, 0, 1, {}),
        PumpCondition::full);
    add("N " + std::to_string(int(n)) + " pound 0.7", wellOf(5000, 4500, 76, n, 0, 0.7f, 0.0f),
        PumpCondition::fluidPound);
  }
  for (const float depth : {2000.0f, 9000.0f}) {
    add(std::to_string(int(depth)) + " ft full", wellOf(depth, 0.9f * depth, 76, 8, 0, 1, {}),
        PumpCondition::full);
    add(std::to_string(int(depth)) + " ft pound 0.7",
        wellOf(depth, 0.9f * depth, 76, 8, 0, 0.7f, 0.0f), PumpCondition::fluidPound);
  }
  for (const float rod : {66.0f, 86.0f, 97.0f}) {
    add("rod " + std::to_string(int(rod)) + " full", wellOf(5000, 4500, rod, 12, 0, 1, {}),
        PumpCondition::full);
    add("rod " + std::to_string(int(rod)) + " pound 0.7",
        wellOf(5000, 4500, rod, 12, 0, 0.7f, 0.0f), PumpCondition::fluidPound);
  }
  return w;
}

// A uniform number in [0, 1) from the generator's raw output, the same on every library.
double uniform(std::mt19937& g) { return g() / 4294967296.0; }
double normal(std::mt19937& g) {
  const double u1 = 1 - uniform(g), u2 = uniform(g);
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

// The predicted card at `at` degrees, by straight lines between its points.
double cardAt(const std::vector<CardPoint>& card, double at, float CardPoint::*field) {
  const std::size_t n = card.size();
  std::size_t i = 0;
  while (i + 1 < n && card[i + 1].crankAngle <= at) ++i;
  const CardPoint& p = card[i];
  const CardPoint& q = card[(i + 1) % n];
  const double qAngle = i + 1 < n ? q.crankAngle : q.crankAngle + 360;
  const double t = (at - p.crankAngle) / (qAngle - p.crankAngle);
  return p.*field + t * (q.*field - p.*field);
}

// How a dynamometer measured the card.
struct Reading {
  const char* name;
  int readings = 360;
  bool uneven = false;
  double noise = 0;  // of the load, relative, one standard deviation
  double offset = 0;
  double positionScale = 1;
  bool positionsOnly = false;
  bool rounded = false;  // positions to 0.1 in
  bool repeatedTurn = false;
};
const Reading readings[] = {
    {"clean"},
    {"1 % noise", 360, false, 0.01},
    {"3 % noise", 360, false, 0.03},
    {"50 even", 50},
    {"100 even", 100},
    {"150 uneven", 150, true},
    {"400 uneven 3 %", 400, true, 0.03},
    {"100 3 %", 100, false, 0.03},
    {"+2000 lb", 360, false, 0, 2000},
    {"positions x0.95", 360, false, 0, 0, 0.95},
    {"positions only", 360, false, 0, 0, 1, true},
    {"rounded 0.1 in", 360, false, 0, 0, 1, true, true},
    {"repeated turn", 360, false, 0, 0, 1, true, false, true},
};

MeasuredCard measure(const WaveResult& r, const Reading& how, std::mt19937& g) {
  MeasuredCard m;
  std::vector<double> at;
  for (int i = 0; i < how.readings; ++i)
    at.push_back(how.uneven ? 359.9 * uniform(g) : 360.0 * i / how.readings);
  std::sort(at.begin(), at.end());
  const double peak = r.peakLoad;
  for (const double a : at) {
    double x = cardAt(r.card, a, &CardPoint::polishedRodPosition) * how.positionScale;
    if (how.rounded) x = std::round(x * 10) / 10;
    m.crankAngle.push_back(a);
    m.position.push_back(x);
    m.load.push_back(cardAt(r.card, a, &CardPoint::polishedRodLoad) + how.offset +
                     how.noise * peak * normal(g));
    if (how.repeatedTurn && (a == at.front() || std::fabs(a - 180) < 0.5)) {
      m.crankAngle.push_back(a + 0.5);
      m.position.push_back(m.position.back());
      m.load.push_back(m.load.back());
    }
  }
  if (how.positionsOnly) m.crankAngle = crankAnglesOfSimpleHarmonicMotion(m.position);
  return m;
}

TEST(DiagnosisRobustness, RoundTripsThroughTheWaveModel) {
  std::printf(
      "| well | reading | fillage: model | liquid read | condition: model | read | warnings |\n");
  std::printf("|---|---|---:|---:|---|---|---|\n");
  for (const Well& well : wells()) {
    const WaveResult r = solvedWave(well.wave);
    ASSERT_FALSE(r.card.empty()) << well.name;
    std::mt19937 g(20270102);
    for (const Reading& how : readings) {
      SCOPED_TRACE(well.name + ", " + how.name);
      const DiagnosisOutcome out = diagnosePump(well.wave, measure(r, how, g));
      ASSERT_TRUE(out.solved()) << out.error().message;
      const Diagnosis& d = out.result();
      const bool conditionRight = d.condition == well.condition;
      std::string warnings;
      for (const std::string& w : d.warnings) warnings += (warnings.empty() ? "" : ";") + w;
      std::printf("| %s | %s | %.2f | %.3f | %s | %s%s | %s |\n", well.name.c_str(), how.name,
                  well.fillage, d.liquidFillage, conditionName(well.condition),
                  conditionName(d.condition), conditionRight ? "" : " (miss)", warnings.c_str());
      // Every well of the table is whole, its tubing as the row says.
      EXPECT_NE(d.condition, PumpCondition::partedRods);
      EXPECT_TRUE(d.moreConditions.empty()) << d.moreConditions.front();
      // A load cell's offset is seen wherever there is one (where there is none, a warning is
      // a false alarm the table shows).
      if (how.offset != 0) {
        EXPECT_NE(warnings.find("load_offset_suspected"), std::string::npos);
      }
    }
  }
}

// Pumps with a fault, made by the wave model and read back through the same measurements:
// every degree clean, with 1 % load noise and as 100 even readings.  Where a row holds, the
// card's condition and what it shows besides are the fault's and nothing else; the test prints
// the table, the severities below what the card shows among it.
struct FaultyWell {
  std::string name;
  WaveCase wave;
  PumpCondition condition;
  std::vector<std::string> besides;
  // The readings held, as bits: 1 clean, 2 with 1 % noise, 4 at 100 readings; 0: printed only,
  // a severity below what the card shows.  At 100 readings the series keep 16 harmonics and
  // resolve two and a half times coarser than at 40.
  unsigned heldOn = 7;
  bool conditionHeld = true;  // false: only what the card shows besides is held
  bool besidesHeld = true;    // false: only the condition is held
};

std::vector<FaultyWell> faultyWells() {
  std::vector<FaultyWell> w;
  // Gas lock: a tiny fillage and a large dead volume, so the gas at intake pressure is never
  // squeezed to discharge pressure on the way down and the travelling valve does not open.
  auto gasLock = [&](std::string name, float depth, float level, float rod, float speed,
                     float clearance) {
    WaveCase c = wellOf(depth, level, rod, speed, 0, 0.005f, {});
    c.pumpClearance = clearance;
    w.push_back({std::move(name), c, PumpCondition::gasLock, {}});
  };
  gasLock("gas lock, level half way, 80 in dead", 5000, 2500, 76, 12, 80);
  gasLock("gas lock, level half way, 150 in dead", 5000, 2500, 76, 12, 150);
  gasLock("gas lock, 500 ft over the pump, 10 in dead", 5000, 4500, 76, 12, 10);
  gasLock("gas lock, 500 ft over the pump, 40 in dead", 5000, 4500, 76, 12, 40);
  gasLock("gas lock, 2000 ft, 80 in dead", 2000, 1000, 76, 8, 80);
  gasLock("gas lock, 9000 ft, 80 in dead", 9000, 4500, 76, 8, 80);
  gasLock("gas lock, rod 86, 20 strokes/min", 5000, 4500, 86, 20, 40);
  // Not locked: with 40 in of dead volume and the level half way the squeeze reaches discharge
  // pressure 12 in above the bottom; the valve opens, and the card is a gassy pump's.  (Its
  // pickup, the dead volume's gas let expand back to intake pressure over some 40 in, reads as
  // tubing_movement: that rule counts the liquid's squeeze against the pickup, not the gas's.)
  {
    WaveCase c = wellOf(5000, 2500, 76, 12, 0, 0.05f, {});
    c.pumpClearance = 40;
    w.push_back(
        {"nearly locked, 40 in dead", c, PumpCondition::gasInterference, {}, 7, true, false});
  }
  // Worn valves on full pumps, bbl/day at the whole pressure difference (the worked example's
  // pump displaces about 188 bbl/day at 12 strokes/min, 9000 ft's about 80 at 8).  A leaking
  // standing valve lets the chamber's liquid out as the plunger squeezes it, so the load is let
  // go late on the downstroke, gradually, as gas would let it: its condition is printed.
  auto leak = [&](std::string name, float depth, float speed, float fillage, float travelling,
                  float standing, unsigned heldOn) {
    WaveCase c = wellOf(depth, 0.9f * depth, 76, speed, 0, fillage,
                        fillage < 1 ? std::optional<float>(0.0f) : std::nullopt);
    c.travellingValveLeak = travelling;
    c.standingValveLeak = standing;
    const bool travellingLeaks = travelling > 0;
    w.push_back({std::move(name),
                 c,
                 fillage < 1 ? PumpCondition::fluidPound : PumpCondition::full,
                 {travellingLeaks ? "travelling_valve_leak" : "standing_valve_leak"},
                 heldOn,
                 travellingLeaks});
  };
  leak("travelling valve 200 bbl/day", 5000, 12, 1, 200, 0, 0);
  leak("travelling valve 300 bbl/day", 5000, 12, 1, 300, 0, 3);
  leak("travelling valve 400 bbl/day", 5000, 12, 1, 400, 0, 7);
  leak("travelling valve 100 bbl/day, 9000 ft", 9000, 8, 1, 100, 0, 3);
  leak("travelling valve 200 bbl/day, 9000 ft", 9000, 8, 1, 200, 0, 3);
  leak("standing valve 200 bbl/day", 5000, 12, 1, 0, 200, 0);
  leak("standing valve 300 bbl/day", 5000, 12, 1, 0, 300, 3);
  leak("standing valve 400 bbl/day", 5000, 12, 1, 0, 400, 7);
  leak("standing valve 200 bbl/day, pound 0.7", 5000, 12, 0.7f, 0, 200, 0);
  leak("standing valve 100 bbl/day, 9000 ft", 9000, 8, 1, 0, 100, 3);
  leak("standing valve 200 bbl/day, 9000 ft", 9000, 8, 1, 0, 200, 3);
  // A pump spaced too low: the plunger meets the standing valve's cage the given inches above
  // where it would turn.
  auto tag = [&](std::string name, float depth, float speed, float fillage, float stop,
                 unsigned heldOn) {
    WaveCase c = wellOf(depth, 0.9f * depth, 76, speed, 0, fillage,
                        fillage < 1 ? std::optional<float>(0.0f) : std::nullopt);
    c.plungerStop = stop;
    w.push_back({std::move(name),
                 c,
                 fillage < 1 ? PumpCondition::fluidPound : PumpCondition::full,
                 {"pump_tagging"},
                 heldOn});
  };
  tag("tagging 2 in", 5000, 12, 1, 2, 0);
  tag("tagging 4 in", 5000, 12, 1, 4, 7);
  tag("tagging 8 in", 5000, 12, 1, 8, 7);
  tag("tagging 2 in, pound 0.7", 5000, 12, 0.7f, 2, 3);
  tag("tagging 4 in, pound 0.7", 5000, 12, 0.7f, 4, 3);
  tag("tagging 1 in, 2000 ft", 2000, 8, 1, 1, 7);
  tag("tagging 2 in, 2000 ft", 2000, 8, 1, 2, 7);
  tag("tagging 4 in, 9000 ft", 9000, 8, 1, 4, 0);
  tag("tagging 8 in, 9000 ft", 9000, 8, 1, 8, 3);
  return w;
}

TEST(DiagnosisRobustness, FaultsRecoveredThroughTheWaveModel) {
  const Reading* faultReadings[] = {&readings[0], &readings[1], &readings[4]};
  std::printf("| well | reading | net stroke: model | read | condition: model | read |\n");
  std::printf("|---|---|---:|---:|---|---|\n");
  for (const FaultyWell& well : faultyWells()) {
    const WaveResult r = solvedWave(well.wave);
    ASSERT_FALSE(r.card.empty()) << well.name;
    std::string besides;
    for (const std::string& b : well.besides) besides += ";" + b;
    const std::string expected = conditionName(well.condition) + besides;
    std::mt19937 g(20270102);
    for (std::size_t k = 0; k < std::size(faultReadings); ++k) {
      const Reading& how = *faultReadings[k];
      SCOPED_TRACE(well.name + ", " + how.name);
      const DiagnosisOutcome out = diagnosePump(well.wave, measure(r, how, g));
      ASSERT_TRUE(out.solved()) << out.error().message;
      const Diagnosis& d = out.result();
      std::string readBesides;
      for (const std::string& b : d.moreConditions) readBesides += ";" + b;
      const bool conditionRight = d.condition == well.condition;
      const bool besidesRight = readBesides == besides;
      const bool right =
          (conditionRight || !well.conditionHeld) && (besidesRight || !well.besidesHeld);
      std::printf("| %s | %s | %.2f | %.2f | %s | %s%s%s |\n", well.name.c_str(), how.name,
                  r.netPlungerStroke, d.netPlungerStroke, expected.c_str(),
                  conditionName(d.condition), readBesides.c_str(), right ? "" : " (miss)");
      if ((well.heldOn >> k & 1) == 0) continue;
      if (well.conditionHeld) {
        EXPECT_EQ(conditionName(d.condition), std::string(conditionName(well.condition)));
      }
      if (well.besidesHeld) {
        EXPECT_EQ(readBesides, besides);
      }
      if (well.condition == PumpCondition::gasLock) {
        // Nothing delivered, and the fluid load read is the card's range: never more than the
        // well's, and near it where the chamber at the bottom comes near discharge pressure.
        EXPECT_EQ(d.netPlungerStroke, 0);
        EXPECT_EQ(d.pumpDisplacement, 0);
        EXPECT_LT(d.fluidLoad, 1.05 * r.fluidLoad);
        EXPECT_GT(d.fluidLoad, 0.5 * r.fluidLoad);
      }
    }
  }
}

}  // namespace
}  // namespace rodpump
