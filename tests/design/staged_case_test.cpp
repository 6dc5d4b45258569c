#include "design/staged_case.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "roddata/rod_string_table.h"
#include "worked_example.h"

namespace rodpump {

namespace {

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

// Wells that take the stages down every branch: in the charts and out of
// them (Mills), conventional and front lever, anchored and not, a shallow
// light well, a heavy deep one, a pump at zero depth (1/kr of zero) and a
// speed at the pole of the F3/Skr curve.
std::vector<WellCase> sweepWells() {
  std::vector<WellCase> wells;
  WellCase base = workedExampleCase(15);
  wells.push_back(base);
  WellCase frontLever = workedExampleCase(15, 2);
  frontLever.tubingConstant = 0.307e-6f;  // 2-7/8 in tubing, not anchored
  wells.push_back(frontLever);
  WellCase shallow = base;
  shallow.pumpDepth = 1500;
  shallow.fluidLevel = 1200;
  shallow.specificGravity = 0.85f;
  shallow.tensileStrength = 90000;
  wells.push_back(shallow);
  WellCase deep = base;
  deep.pumpDepth = 9000;
  deep.fluidLevel = 8800;
  deep.specificGravity = 1.1f;
  wells.push_back(deep);
  WellCase noDepth = base;
  noDepth.pumpDepth = 0;
  noDepth.fluidLevel = 0;
  wells.push_back(noDepth);
  return wells;
}

// The limit figures of a case are those of its whole calculation `whole`
// (outcome `expected`): the same verdict of a fault, and without one the same
// range handling and, to the bit, every figure a search's limits read.
void expectLimitFiguresOf(const CaseOutcome& expected, const DesignResults& whole,
                          const WellCase& wellCase, const RodStringStage& rod,
                          const StrokeStage& stroke, const SpeedStage& speed,
                          const RodSpeedStage& rodSpeed, float limit) {
  DesignResults lean;
  const CaseOutcome outcome =
      calculateStagedLimitFigures(wellCase, rod, stroke, speed, rodSpeed, limit, lean);
  ASSERT_EQ(outcome.pumpAboveFluid, expected.pumpAboveFluid);
  ASSERT_EQ(outcome.combinationInTable, expected.combinationInTable);
  ASSERT_EQ(static_cast<bool>(outcome.fault), static_cast<bool>(expected.fault));
  if (expected.fault || expected.pumpAboveFluid) return;
  EXPECT_EQ(outcome.inRange, expected.inRange);
  EXPECT_EQ(outcome.millsUsed, expected.millsUsed);
  EXPECT_EQ(outcome.frontLeverApplied, expected.frontLeverApplied);
  // The same with the Mills factor of the stroke and speed handed in.
  const MillsFactorStage mills = millsFactorStage(wellCase);
  DesignResults shared;
  const CaseOutcome sharedOutcome =
      calculateStagedLimitFigures(wellCase, rod, stroke, speed, rodSpeed, limit, shared, &mills);
  EXPECT_FALSE(sharedOutcome.fault);
  EXPECT_EQ(sharedOutcome.millsUsed, expected.millsUsed);
  for (float DesignResults::*field :
       {&DesignResults::pumpDisplacement, &DesignResults::peakLoad, &DesignResults::minimumLoad,
        &DesignResults::peakTorque, &DesignResults::maximumStress, &DesignResults::minimumStress}) {
    EXPECT_EQ(bitsOf(lean.*field), bitsOf(whole.*field));
    EXPECT_EQ(bitsOf(shared.*field), bitsOf(whole.*field));
  }
}

}  // namespace

// Every candidate of a grid, through the stages and through calculateCase of
// records that start at zero: the same outcome, the same fault, and where
// there is no fault every result field, the rod data and the top-rod area to
// the bit.
TEST(StagedCase, EveryFigureIsTheOneCaseCalculationBitForBit) {
  const float strokes[] = {24, 54, 64, 100, 168, 240};
  // 0.7791 * 245000 / 5000 puts N/No on the pole of the F3/Skr curve at 5000 ft.
  const float speeds[] = {4, 8.5f, 15, 20, 25, 38.1759f};
  std::size_t compared = 0, faults = 0, mills = 0, frontLever = 0;
  for (const float limit : {strictFoSkrLimit, extendedFoSkrLimit}) {
    for (WellCase wellCase : sweepWells()) {
      for (const RodStringRow& row : rodStringTable) {
        if (row.anyPlunger) continue;
        // Each tapered string with its own plunger, and the straight string of its largest rod.
        for (const float rodNumber :
             {row.rodNumber,
              row.rodNumber >= 100 ? 1010.0f : 11.0f * std::floor(row.rodNumber / 10)}) {
          wellCase.plungerDiameter = row.plungerDiameter;
          wellCase.rodNumber = rodNumber;
          const RodStringStage rod = rodStringStage(wellCase);
          for (const float stroke : strokes) {
            wellCase.strokeLength = stroke;
            const StrokeStage strokeStaged = strokeStage(wellCase, rod);
            for (const float speed : speeds) {
              wellCase.strokesPerMinute = speed;
              const SpeedStage speedStaged = speedStage(wellCase);
              const RodSpeedStage rodSpeed = rodSpeedStage(rod, speedStaged);
              DesignResults staged;
              const CaseOutcome a = calculateStagedCase(wellCase, rod, strokeStaged, speedStaged,
                                                        rodSpeed, limit, staged);
              CaseRecords records;
              records.wellCase = wellCase;
              const CaseOutcome b = calculateCase(records, limit);
              SCOPED_TRACE(testing::Message()
                           << "depth " << wellCase.pumpDepth << ", rod " << rodNumber << " with "
                           << row.plungerDiameter << ", " << stroke << " in at " << speed);
              ASSERT_EQ(a.pumpAboveFluid, b.pumpAboveFluid);
              ASSERT_EQ(a.combinationInTable, b.combinationInTable);
              ASSERT_EQ(static_cast<bool>(a.fault), static_cast<bool>(b.fault));
              ++compared;
              if (b.fault) {
                expectLimitFiguresOf(b, records.results, wellCase, rod, strokeStaged, speedStaged,
                                     rodSpeed, limit);
                EXPECT_EQ(a.fault.kind, b.fault.kind);
                EXPECT_EQ(a.fault.quantity, b.fault.quantity);
                EXPECT_STREQ(a.fault.message, b.fault.message);
                ++faults;
                continue;
              }
              EXPECT_EQ(a.inRange, b.inRange);
              EXPECT_EQ(a.millsUsed, b.millsUsed);
              EXPECT_EQ(a.frontLeverApplied, b.frontLeverApplied);
              mills += b.millsUsed;
              frontLever += b.frontLeverApplied;
              for (const DesignResultField& field : calculatedFields)
                EXPECT_EQ(bitsOf(staged.*field.member), bitsOf(records.results.*field.member))
                    << field.name;
              EXPECT_EQ(bitsOf(staged.millsFactor), bitsOf(records.results.millsFactor));
              EXPECT_EQ(bitsOf(rod.topRodArea), bitsOf(records.topRodArea));
              EXPECT_EQ(bitsOf(rod.rodString.Wr), bitsOf(records.rodString.Wr));
              EXPECT_EQ(bitsOf(rod.rodString.Er), bitsOf(records.rodString.Er));
              EXPECT_EQ(bitsOf(rod.rodString.Fc), bitsOf(records.rodString.Fc));
              EXPECT_EQ(rod.rodString.sizeFraction, records.rodString.sizeFraction);
              expectLimitFiguresOf(b, records.results, wellCase, rod, strokeStaged, speedStaged,
                                   rodSpeed, limit);
            }
          }
        }
      }
    }
  }
  // The sweep reached every path it is meant to cover.
  EXPECT_GT(compared, 10000u);
  EXPECT_GT(faults, 0u);
  EXPECT_GT(mills, 0u);
  EXPECT_GT(frontLever, 0u);
}

// A well whose pump is above its fluid level calculates nothing in either path.
TEST(StagedCase, PumpAboveTheFluidCalculatesNothing) {
  WellCase wellCase = workedExampleCase(15);
  wellCase.fluidLevel = 5200;
  const RodStringStage rod = rodStringStage(wellCase);
  const StrokeStage stroke = strokeStage(wellCase, rod);
  const SpeedStage speed = speedStage(wellCase);
  DesignResults staged;
  staged.peakLoad = 1;
  const CaseOutcome outcome = calculateStagedCase(
      wellCase, rod, stroke, speed, rodSpeedStage(rod, speed), strictFoSkrLimit, staged);
  EXPECT_TRUE(outcome.pumpAboveFluid);
  EXPECT_FALSE(outcome.fault);
  EXPECT_EQ(staged.peakLoad, 0);
}

}  // namespace rodpump

namespace rodpump {

// Cases whose figures reach the ends of the float range, where a step whose
// figure no limit reads (horsepower, motor sizes, counterbalance) may be the
// one that faults: the limit figures still give the fault verdict of the whole
// case, and its figures where it has none.
TEST(StagedCase, LimitFiguresKeepTheWholeCasesFaultsAtTheEndsOfTheRange) {
  struct Extreme {
    const char* what;
    float pumpDepth, fluidLevel, stroke, speed, gravity;
  };
  const Extreme extremes[] = {
      {"a stroke of 1e30 in", 5000, 4500, 1e30f, 10, 1},
      {"a stroke of 1e12 in at 1e9 spm", 5000, 4500, 1e12f, 1e9f, 1},
      {"a speed of 1e15 spm", 5000, 4500, 64, 1e15f, 1},
      {"a speed of 3e12 spm", 5000, 4500, 64, 3e12f, 1},
      {"a depth of 1e19 ft", 1e19f, 1e19f, 64, 10, 1},
      {"a fluid of gravity 1e33", 5000, 4500, 64, 10, 1e33f},
      {"a fluid of gravity 1e7 on a long stroke", 5000, 4500, 1e7f, 1e3f, 1e7f},
      {"a depth of 1e9 ft, fast", 1e9f, 1e9f, 1e6f, 1e4f, 1},
      // Out of the charts, where only the RP 11L horsepower, which the Mills
      // method replaces, leaves the float range.
      {"a stroke of 1e11 in at 1e12 spm, 1e-6 ft deep", 1e-6f, 1e-6f, 1e11f, 1e12f, 1},
  };
  std::size_t faults = 0, whole = 0;
  for (const Extreme& extreme : extremes) {
    for (const float unitType : {1.0f, 2.0f}) {
      WellCase wellCase = workedExampleCase(15, unitType);
      wellCase.pumpDepth = extreme.pumpDepth;
      wellCase.fluidLevel = extreme.fluidLevel;
      wellCase.strokeLength = extreme.stroke;
      wellCase.strokesPerMinute = extreme.speed;
      wellCase.specificGravity = extreme.gravity;
      SCOPED_TRACE(testing::Message() << extreme.what << ", unit type " << unitType);
      const RodStringStage rod = rodStringStage(wellCase);
      const StrokeStage stroke = strokeStage(wellCase, rod);
      const SpeedStage speed = speedStage(wellCase);
      const RodSpeedStage rodSpeed = rodSpeedStage(rod, speed);
      CaseRecords records;
      records.wellCase = wellCase;
      const CaseOutcome expected = calculateCase(records, strictFoSkrLimit);
      faults += static_cast<bool>(expected.fault);
      whole += !expected.fault;
      expectLimitFiguresOf(expected, records.results, wellCase, rod, stroke, speed, rodSpeed,
                           strictFoSkrLimit);
    }
  }
  // Both verdicts are among the cases.
  EXPECT_GT(faults, 0u);
  EXPECT_GT(whole, 0u);
}

}  // namespace rodpump
