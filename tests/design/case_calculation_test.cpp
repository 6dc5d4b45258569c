#include "design/case_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design/range_handling.h"
#include "design/rp11l.h"
#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"
#include "worked_example.h"

namespace rodpump {

// The whole calculation of a case against the individual steps, called one
// by one in the order of the interactive calculation.
namespace {

struct Records {
  RodStringData rodString;
  float topRodArea = 0;
  DesignResults results;
};

// The interactive sequence after its pump-above-fluid test, step by step.
struct StepByStep {
  Records records;
  CalculationFault fault;
  RangeHandling handling{};
};

StepByStep runStepByStep(const WellCase& c, float foSkrLimit, Records start) {
  StepByStep s{start, {}, {}};
  Records& k = s.records;
  lookupRodString(c.rodNumber, c.plungerDiameter, k.rodString);
  lookupTopRodArea(c.rodNumber, k.topRodArea);
  s.fault = computeNondimensionalVariables(c, k.rodString, k.results);
  if (s.fault) return s;
  lookUpTorqueAdjustment(k.results);
  s.fault = computeDesignFactors(k.results);
  if (s.fault) return s;
  s.fault = computeLoadsAndPower(c, k.rodString, k.topRodArea, k.results);
  if (s.fault) return s;
  s.handling = decideRangeHandling(k.results, foSkrLimit, c.unitType);
  if (s.handling.mills) s.fault = applyMillsCalculation(c, k.topRodArea, k.results);
  if (!s.fault && s.handling.frontLever)
    s.fault = applyFrontLeverFactors(c, k.topRodArea, k.results);
  return s;
}

// calculateCase on records that start as `k` holds them, which then hold
// what it leaves.
CaseOutcome calculate(const WellCase& c, float foSkrLimit, Records& k) {
  CaseRecords records{c, k.rodString, k.topRodArea, k.results};
  const CaseOutcome outcome = calculateCase(records, foSkrLimit);
  k = {records.rodString, records.topRodArea, records.results};
  return outcome;
}

// Same bits in every field: the two paths must agree to the last digit.
void expectSameRecords(const Records& actual, const Records& expected, const std::string& what) {
  for (const DesignResultField& f : calculatedFields)
    EXPECT_EQ(actual.results.*f.member, expected.results.*f.member) << what << ": " << f.name;
  EXPECT_EQ(actual.results.millsFactor, expected.results.millsFactor) << what << ": millsFactor";
  EXPECT_EQ(actual.rodString.Wr, expected.rodString.Wr) << what;
  EXPECT_EQ(actual.rodString.Er, expected.rodString.Er) << what;
  EXPECT_EQ(actual.rodString.Fc, expected.rodString.Fc) << what;
  EXPECT_EQ(actual.rodString.sizeFraction, expected.rodString.sizeFraction) << what;
  EXPECT_EQ(actual.topRodArea, expected.topRodArea) << what;
}

WellCase wellCase(float unitType, float L, float H, float D, float S, float N, float G,
                  float rodNumber, float Et) {
  WellCase c;
  c.unitType = unitType;
  c.pumpDepth = L;
  c.fluidLevel = H;
  c.plungerDiameter = D;
  c.strokeLength = S;
  c.strokesPerMinute = N;
  c.specificGravity = G;
  c.rodNumber = rodNumber;
  c.tubingConstant = Et;
  c.rodType = "D";
  c.tensileStrength = 115000;
  return c;
}

struct Row {
  const char* what;
  WellCase wellCase;
  float foSkrLimit;
  bool inRange, mills, frontLever;
};

const Row cases[] = {
    {"hand calculation, 15 strokes", workedExampleCase(15), 0.5f, true, false, false},
    {"hand calculation, 25 strokes: Mills", workedExampleCase(25), 0.5f, false, true, false},
    {"front lever, 25 strokes: Mills and factors", workedExampleCase(25, 2), 0.6f, false, true,
     true},
    {"front lever in range", workedExampleCase(12, 2), 0.5f, true, false, true},
    {"unit type 0 out of range: no handling", workedExampleCase(25, 0), 0.5f, false, false, false},
    {"tapered 54 with unanchored 2.375 tubing",
     wellCase(1, 4000, 3600, 1.25f, 54, 11, 1.05f, 54, 3.07E-07f), 0.5f, true, false, false},
    {"Fo/Skr 0.55, strict mode: Mills", wellCase(1, 6000, 5000, 2.5f, 88, 10, 1, 76, 0), 0.5f,
     false, true, false},
    {"Fo/Skr 0.55, extended mode: RP 11L", wellCase(1, 6000, 5000, 2.5f, 88, 10, 1, 76, 0), 0.6f,
     true, false, false},
    {"Fo/Skr below 0.05: Mills", wellCase(1, 5000, 500, 1.06f, 64, 8, 1, 54, 0), 0.5f, false, true,
     false},
    {"straight 66 with an odd plunger", wellCase(2, 3000, 2800, 9.9f, 48, 9, 0.9f, 66, 0), 0.6f,
     false, true, true},
    {"no calculation mode chosen: limit 0", workedExampleCase(15), 0.0f, false, true, false},
};

}  // namespace

TEST(CaseCalculation, AgreesWithTheStepsRunOneByOne) {
  for (const Row& row : cases) {
    const StepByStep expected = runStepByStep(row.wellCase, row.foSkrLimit, Records{});
    ASSERT_FALSE(expected.fault) << row.what << ": " << expected.fault.message;
    Records actual;
    const CaseOutcome outcome = calculate(row.wellCase, row.foSkrLimit, actual);
    EXPECT_FALSE(outcome.fault) << row.what;
    EXPECT_FALSE(outcome.pumpAboveFluid) << row.what;
    EXPECT_TRUE(outcome.combinationInTable) << row.what;
    EXPECT_EQ(outcome.inRange, row.inRange) << row.what;
    EXPECT_EQ(outcome.millsUsed, row.mills) << row.what;
    EXPECT_EQ(outcome.frontLeverApplied, row.frontLever) << row.what;
    expectSameRecords(actual, expected.records, row.what);
  }
}

TEST(CaseCalculation, TheModeCasesStraddleTheStrictLimit) {
  // Guards the two mode rows above against a change of the rod data.
  Records k;
  const CaseOutcome outcome = calculate(cases[6].wellCase, 0.6f, k);
  ASSERT_FALSE(outcome.fault);
  EXPECT_GT(k.results.foOverSkr, 0.5f);
  EXPECT_LT(k.results.foOverSkr, 0.6f);
}

TEST(CaseCalculation, CarriesOverWhatTheLookupsLeaveLikeTheInteractiveRun) {
  // Three cases through the same records, as three calculations of one run:
  // a known string, then a rod number of neither table (the rod data and the
  // area of the first stay), then another known string.
  const WellCase sequence[] = {
      workedExampleCase(15),
      wellCase(1, 5000, 4500, 1.5f, 64, 15, 1, 74, 0),
      wellCase(1, 5000, 500, 1.06f, 64, 8, 1, 54, 0),
  };
  Records actual;
  Records expected;
  for (const WellCase& c : sequence) {
    const StepByStep step = runStepByStep(c, 0.5f, expected);
    ASSERT_FALSE(step.fault) << c.rodNumber;
    expected = step.records;
    const CaseOutcome outcome = calculate(c, 0.5f, actual);
    ASSERT_FALSE(outcome.fault) << c.rodNumber;
    EXPECT_EQ(outcome.combinationInTable, c.rodNumber != 74) << c.rodNumber;
    expectSameRecords(actual, expected, "rod " + std::to_string(c.rodNumber));
    if (c.rodNumber == 74) {
      EXPECT_EQ(actual.rodString.Wr, 1.833f);
      EXPECT_EQ(actual.topRodArea, rod76TopRodArea);
    }
  }
  EXPECT_EQ(actual.topRodArea, 0.307f);
}

TEST(CaseCalculation, PumpAboveTheFluidLevelCalculatesNothing) {
  Records before;
  before.rodString = rod76WithOneAndAHalfInchPlunger();
  before.topRodArea = 0.123f;
  before.results.peakLoad = 4321;
  Records k = before;
  WellCase c = workedExampleCase(15);
  c.fluidLevel = std::nextafter(c.pumpDepth, 1e9f);
  const CaseOutcome outcome = calculate(c, 0.5f, k);
  EXPECT_TRUE(outcome.pumpAboveFluid);
  EXPECT_FALSE(outcome.fault);
  expectSameRecords(k, before, "pump above fluid");

  c.fluidLevel = c.pumpDepth;  // level with the pump: calculates
  EXPECT_FALSE(calculate(c, 0.5f, k).pumpAboveFluid);
  EXPECT_EQ(k.topRodArea, rod76TopRodArea);
}

TEST(CaseCalculation, FaultsStopTheCaseAndSkipTheRangeHandling) {
  struct FaultRow {
    const char* what;
    WellCase wellCase;
    Records start;
  };
  WellCase zeroStroke = workedExampleCase(25);
  zeroStroke.strokeLength = 0;
  const FaultRow rows[] = {
      // The first case of a run with an unknown rod: Er is still 0.
      {"unknown rod, nothing looked up before", wellCase(1, 5000, 4500, 1.5f, 64, 15, 1, 74, 0),
       Records{}},
      {"zero stroke length", zeroStroke, Records{}},
      {"negative speed", workedExampleCase(-15), Records{}},
  };
  for (const FaultRow& row : rows) {
    Records k = row.start;
    const CaseOutcome outcome = calculate(row.wellCase, 0.5f, k);
    ASSERT_TRUE(outcome.fault) << row.what;
    EXPECT_FALSE(outcome.inRange || outcome.millsUsed || outcome.frontLeverApplied) << row.what;
    EXPECT_EQ(k.results.millsFactor, 0.0f) << row.what;  // the Mills step never ran
    const StepByStep expected = runStepByStep(row.wellCase, 0.5f, row.start);
    EXPECT_STREQ(outcome.fault.message, expected.fault.message) << row.what;
  }
}

TEST(CaseCalculation, AFaultBeforeTheLoadsLeavesTheTopRodAreaAsItWas) {
  // The top-rod area is looked up after the design factors: a case that
  // stops earlier (a zero stroke makes Skr zero) must not leave the area of
  // its rod number behind for a later case that matches no row.
  Records k;
  k.topRodArea = rod76TopRodArea;
  WellCase stopped = wellCase(1, 5000, 4500, 1.5f, 0, 15, 1, 54, 0);
  const CaseOutcome outcome = calculate(stopped, 0.5f, k);
  ASSERT_TRUE(outcome.fault);
  EXPECT_STREQ(outcome.fault.message, "division by zero: Skr is zero (the stroke length is zero)");
  EXPECT_TRUE(outcome.combinationInTable);
  EXPECT_EQ(k.rodString.Wr, 0.957f);  // the rod string was looked up first
  EXPECT_EQ(k.topRodArea, rod76TopRodArea);
}

}  // namespace rodpump
