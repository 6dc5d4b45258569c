#include "design/range_handling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "seven_digits.h"

namespace rodpump {

// The range test, the decision table, the Mills calculation and the
// front-lever factors.

TEST(ChartRange, BoundsAreInclusive) {
  struct Row {
    float nOverNo;
    float foOverSkr;
    float foSkrLimit;
    bool inRange;
  };
  const float justAboveHalf = std::nextafter(0.5f, 1.0f);
  const float justBelowTenth = std::nextafter(0.1f, 0.0f);
  const Row rows[] = {
      {0.5f, 0.5f, 0.5f, true},              // both upper bounds
      {0.0f, 0.1f, 0.5f, true},              // both lower bounds
      {justAboveHalf, 0.3f, 0.5f, false},    //
      {-1e-7f, 0.3f, 0.5f, false},           //
      {0.3f, justBelowTenth, 0.5f, false},   // Fo below a tenth of Skr
      {0.3f, justAboveHalf, 0.5f, false},    //
      {0.3f, 0.55f, 0.5f, false},            // strict mode ...
      {0.3f, 0.55f, 0.6f, true},             // ... against the extended one
      {0.3f, 0.6f, 0.6f, true},              //
      {0.3f, 0.3f, 0.0f, false},             // no calculation mode chosen yet
      {0.5102041f, 0.216232f, 0.6f, false},  //
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.nOverNo = row.nOverNo;
    r.foOverSkr = row.foOverSkr;
    EXPECT_EQ(isWithinChartRange(r, row.foSkrLimit), row.inRange)
        << row.nOverNo << ", " << row.foOverSkr << ", limit " << row.foSkrLimit;
  }
}

TEST(RangeHandling, DecisionTable) {
  struct Row {
    float foOverSkr;  // with N/No 0.3 and limit 0.5: in range for 0.3, not for 0.05
    float unitType;
    RangeHandling expected;
  };
  const Row rows[] = {
      {0.3f, 1, {true, true, false, false}},       {0.05f, 1, {false, false, true, false}},
      {0.3f, 2, {true, true, false, true}},        {0.05f, 2, {false, false, true, true}},
      {0.3f, 0, {true, false, false, false}},  // other unit types: no steps at all
      {0.05f, 0, {false, false, false, false}},    {0.05f, 3, {false, false, false, false}},
      {0.05f, 1.5f, {false, false, false, false}}, {0.3f, -1, {true, false, false, false}},
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.nOverNo = 0.3f;
    r.foOverSkr = row.foOverSkr;
    const RangeHandling h = decideRangeHandling(r, 0.5f, row.unitType);
    EXPECT_EQ(h.inRange, row.expected.inRange) << row.foOverSkr << ", unit " << row.unitType;
    EXPECT_EQ(h.askFactors, row.expected.askFactors) << row.foOverSkr << ", unit " << row.unitType;
    EXPECT_EQ(h.mills, row.expected.mills) << row.foOverSkr << ", unit " << row.unitType;
    EXPECT_EQ(h.frontLever, row.expected.frontLever) << row.foOverSkr << ", unit " << row.unitType;
  }
}

namespace {

WellCase unitStrokeAndSpeed() {
  WellCase c;
  c.strokeLength = 1;
  c.strokesPerMinute = 1;
  c.plungerDiameter = 2;  // (D/2)^2 = 1
  c.pumpDepth = 1000;
  return c;
}

}  // namespace

TEST(MillsCalculation, PolishedRodHorsepowerKeepsHundredthsOrIsCut) {
  // No rod weight: PPRL = Fo, MPRL = 0, PRHP = Fo / 750000.
  struct Row {
    float fo;
    const char* prhp;
  };
  const Row rows[] = {
      {9675000, "12"},   // 12.9 is cut, not rounded
      {1125000, "1"},    // 1.5
      {342000, "0.46"},  // 0.456
      {747000, "1"},     // 0.996 rounds up to 1.00 and stays 1
      {3000, "0"},       // 0.004
      {3750, "0"},       // the stored 0.005 lies just below the half
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.fo = row.fo;
    r.plungerStroke = 1;
    ASSERT_FALSE(applyMillsCalculation(unitStrokeAndSpeed(), 1, r));
    EXPECT_EQ(sevenDigits(r.polishedRodHorsepower), sevenDigits(row.prhp)) << row.fo;
  }
}

TEST(MillsCalculation, MotorSizesUseTheTwoStepRounding) {
  // PD = 1 * 0.4662134 * Sp 1 * N 1, not rounded.
  struct Row {
    float pumpDepth;
    const char* nemaC;  // from PD * L / 45000
    const char* nemaD;  // from PD * L / 56000
  };
  const Row rows[] = {
      {10000, "0.1", "0.08"},  // 0.1036; 0.0833
      {96137, "1", "0.8"},     // 0.99601 rounds to 1.00; 0.8004
      {100000, "1", "0.83"},   // 1.036; 0.8325
      {250000, "3", "2"},      // 2.59 rounded half up, not cut; 2.08
  };
  for (const Row& row : rows) {
    WellCase c = unitStrokeAndSpeed();
    c.pumpDepth = row.pumpDepth;
    DesignResults r;
    r.plungerStroke = 1;
    ASSERT_FALSE(applyMillsCalculation(c, 1, r));
    EXPECT_EQ(sevenDigits(r.pumpDisplacement), sevenDigits("0.4662134"));
    EXPECT_EQ(sevenDigits(r.motorHpNemaC), sevenDigits(row.nemaC)) << row.pumpDepth;
    EXPECT_EQ(sevenDigits(r.motorHpNemaD), sevenDigits(row.nemaD)) << row.pumpDepth;
  }
}

TEST(MillsCalculation, ZeroNetStrokeStandsForTheFullStroke) {
  WellCase c = unitStrokeAndSpeed();
  c.strokeLength = 10;
  for (const float netStroke : {0.0f, 7.5f}) {
    DesignResults r;
    r.plungerStroke = netStroke;
    ASSERT_FALSE(applyMillsCalculation(c, 1, r));
    const float expected = netStroke == 0.0f ? 10.0f : netStroke;
    EXPECT_EQ(r.plungerStroke, expected);
    EXPECT_FLOAT_EQ(r.pumpDisplacement, 0.4662134f * expected);
  }
}

TEST(FrontLeverFactors, ScaleTheConventionalValues) {
  WellCase c = unitStrokeAndSpeed();
  DesignResults r;
  r.peakTorque = 1000;
  r.peakLoad = 1000;
  r.minimumLoad = 100;
  r.counterbalanceEffect = 10000;
  ASSERT_FALSE(applyFrontLeverFactors(c, 0.5f, r));
  EXPECT_EQ(sevenDigits(r.peakTorque), sevenDigits("650"));
  EXPECT_EQ(sevenDigits(r.peakLoad), sevenDigits("900"));
  EXPECT_EQ(sevenDigits(r.minimumLoad), sevenDigits("107"));
  EXPECT_EQ(sevenDigits(r.maximumStress), sevenDigits("1800"));  // the new peak load / 0.5
  EXPECT_EQ(sevenDigits(r.counterbalanceEffect), sevenDigits("8500"));
}

TEST(FrontLeverFactors, PolishedRodHorsepowerFromTheScaledLoadsRoundedHalfUp) {
  struct Row {
    float peakLoad;
    float minimumLoad;
    const char* prhp;  // (0.9 PPRL - 1.07 MPRL) / 750000
  };
  const Row rows[] = {
      {10416667, 0, "13"},     // 12.5 goes up
      {380000, 0, "0.46"},     // 0.456
      {830000, 0, "1"},        // 0.996 rounds up to 1.00 and stays 1
      {1000000, 100000, "1"},  // 1.057
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.peakLoad = row.peakLoad;
    r.minimumLoad = row.minimumLoad;
    ASSERT_FALSE(applyFrontLeverFactors(unitStrokeAndSpeed(), 1, r));
    EXPECT_EQ(sevenDigits(r.polishedRodHorsepower), sevenDigits(row.prhp)) << row.peakLoad;
  }
}

TEST(FrontLeverFactors, MotorSizes) {
  struct Row {
    float before;
    const char* after;
  };
  const Row rows[] = {
      {1, "0.8"}, {3, "2"}, {0, "0"}, {1.25f, "1"}, {0.5f, "0.4"}, {57, "46"},
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.motorHpNemaC = row.before;
    r.motorHpNemaD = row.before;
    ASSERT_FALSE(applyFrontLeverFactors(unitStrokeAndSpeed(), 1, r));
    EXPECT_EQ(sevenDigits(r.motorHpNemaC), sevenDigits(row.after)) << row.before;
    EXPECT_EQ(sevenDigits(r.motorHpNemaD), sevenDigits(row.after)) << row.before;
  }
}

TEST(RangeHandling, EachPathLeavesItsOwnFieldsAlone) {
  // Every field starts at a distinct value; a path may change only the
  // fields it owns.
  DesignResults start;
  float value = 101;
  for (float* field :
       {&start.fo, &start.rodWeightInAir, &start.buoyantRodWeight, &start.wrfOverSkr,
        &start.torqueAdjustmentFactor, &start.peakLoad, &start.minimumLoad, &start.peakTorque,
        &start.polishedRodHorsepower, &start.counterbalanceEffect, &start.maximumStress,
        &start.minimumStress, &start.plungerStroke, &start.pumpDisplacement, &start.motorHpNemaC,
        &start.motorHpNemaD, &start.millsFactor})
    *field = value++;

  const WellCase c = unitStrokeAndSpeed();
  DesignResults mills = start;
  ASSERT_FALSE(applyMillsCalculation(c, 1, mills));
  DesignResults frontLever = start;
  ASSERT_FALSE(applyFrontLeverFactors(c, 1, frontLever));

  struct Kept {
    const char* name;
    float DesignResults::*field;
    bool byMills;
    bool byFrontLever;
  };
  const Kept kept[] = {
      {"Smin", &DesignResults::minimumStress, true, true},
      {"W", &DesignResults::rodWeightInAir, true, true},
      {"Wrf", &DesignResults::buoyantRodWeight, true, true},
      {"Wrf/Skr", &DesignResults::wrfOverSkr, true, true},
      {"Ta", &DesignResults::torqueAdjustmentFactor, true, true},
      {"CBE", &DesignResults::counterbalanceEffect, true, false},
      {"Sp", &DesignResults::plungerStroke, true, true},  // not zero, so Mills keeps it
      {"PD", &DesignResults::pumpDisplacement, false, true},
      {"Mills factor", &DesignResults::millsFactor, false, true},
      {"PPRL", &DesignResults::peakLoad, false, false},
  };
  for (const Kept& k : kept) {
    EXPECT_EQ(mills.*k.field == start.*k.field, k.byMills) << "Mills, " << k.name;
    EXPECT_EQ(frontLever.*k.field == start.*k.field, k.byFrontLever) << "front lever, " << k.name;
  }
}

}  // namespace rodpump
