#include <gtest/gtest.h>

#include "design/rp11l.h"
#include "seven_digits.h"

namespace rodpump {

// Loads, torque, power, stresses, stroke, displacement and motor sizes from
// given factors.  With G = 0 the buoyant weight Wrf equals W = Wr * L, which
// makes Wrf/Skr easy to set.
namespace {

struct Loads {
  WellCase c;
  RodStringData rod;
  float topRodArea = 1;
  DesignResults r;

  Loads() {
    c.pumpDepth = 1000;
    c.specificGravity = 0;
    c.strokeLength = 100;
    c.strokesPerMinute = 10;
    c.plungerDiameter = 1;
    r.skr = 1000;
  }
  const DesignResults& run() {
    const CalculationFault fault = computeLoadsAndPower(c, rod, topRodArea, r);
    EXPECT_FALSE(fault) << fault.message;
    return r;
  }
};

}  // namespace

TEST(LoadsAndPower, RoundsWrfSkrInsideTheFormula) {
  struct Row {
    float wr;  // lb/ft over 1000 ft: Wrf
    float skr;
    float wrfOverSkr;
  };
  const Row rows[] = {
      {0.35f, 1000, 0.4f},     // 3500 / 1000 + 0.5: a stored 0.35 would give 0.3
      {0.5f, 2000, 0.3f},      // 0.25 exactly goes up
      {0.44f, 1000, 0.4f},     //
      {0.34999f, 1000, 0.3f},  //
      {0.05f, 1000, 0.1f},     //
      {0.04f, 1000, 0.0f},     //
      {1.26f, 1000, 1.3f},     //
  };
  for (const Row& row : rows) {
    Loads t;
    t.rod.Wr = row.wr;
    t.r.skr = row.skr;
    EXPECT_EQ(t.run().wrfOverSkr, row.wrfOverSkr) << row.wr << " / " << row.skr;
  }
}

TEST(LoadsAndPower, TorqueAdjustmentFromTheRoundedRatio) {
  struct Row {
    float wr;  // Wrf / Skr = wr
    float tg;
    const char* ta;
  };
  const Row rows[] = {
      {0.25f, 0.05f, "1"},        // rounds to 0.3: no adjustment whatever Tg is
      {0.44f, 0.03f, "1.03"},     // rounds to 0.4: one step of Tg
      {0.7f, 0.07f, "1.28"},      //
      {0.5f, -0.0175f, "0.965"},  // a negative Tg lowers Ta above 0.3 ...
      {0.1f, -0.0175f, "1.035"},  // ... and raises it below
      {0.0f, 0.02f, "0.94"},      //
  };
  for (const Row& row : rows) {
    Loads t;
    t.rod.Wr = row.wr;
    t.r.torqueAdjustmentPerTenth = row.tg;
    EXPECT_EQ(sevenDigits(t.run().torqueAdjustmentFactor), sevenDigits(row.ta))
        << row.wr << ", Tg " << row.tg;
  }
}

TEST(LoadsAndPower, PeakTorqueCarriesTheAdjustment) {
  Loads t;
  t.rod.Wr = 0.44f;
  t.r.torqueAdjustmentPerTenth = 0.03f;
  t.r.twoTOverS2kr = 0.5f;
  // 0.5 * 1000 * 100 * 1.03 / 2
  EXPECT_EQ(sevenDigits(t.run().peakTorque), sevenDigits("25750"));
}

TEST(LoadsAndPower, PolishedRodHorsepowerIsCutToAWholeNumber) {
  struct Row {
    float f3OverSkr;  // F3/Skr * 1000 * 100 * 10 * 2.53E-06 = 2.53 * F3/Skr
    float prhp;
  };
  const Row rows[] = {
      {0.375494f, 0},    // 0.95
      {5.134387f, 12},   // 12.99
      {5.217391f, 13},   // 13.2
      {-0.197628f, -1},  // -0.5 goes down
      {0.0f, 0},         //
  };
  for (const Row& row : rows) {
    Loads t;
    t.r.f3OverSkr = row.f3OverSkr;
    EXPECT_EQ(t.run().polishedRodHorsepower, row.prhp) << row.f3OverSkr;
  }
}

TEST(LoadsAndPower, MotorSizesRoundTheWholeBarrelDisplacementHalfUp) {
  // D = 1, Sp = 1934, N = 1: PD = floor(225.504...) = 225.
  struct Row {
    float pumpDepth;
    float nemaC;  // from PD * L / 45000
    float nemaD;  // from PD * L / 56000
  };
  const Row rows[] = {
      {500, 3, 2},     // 2.5 goes up; 2.009
      {498, 2, 2},     // 2.49; 2.001
      {80, 0, 0},      // 0.4; 0.32
      {5000, 25, 20},  // 25; 20.09
      {5600, 28, 23},  // 28; 22.5 goes up
  };
  for (const Row& row : rows) {
    Loads t;
    t.c.pumpDepth = row.pumpDepth;
    t.c.strokeLength = 1934;
    t.c.strokesPerMinute = 1;
    t.r.spOverS = 1;
    const DesignResults& r = t.run();
    EXPECT_EQ(r.pumpDisplacement, 225);
    EXPECT_EQ(r.motorHpNemaC, row.nemaC) << row.pumpDepth;
    EXPECT_EQ(r.motorHpNemaD, row.nemaD) << row.pumpDepth;
  }
}

TEST(LoadsAndPower, TubingStretchShortensThePlungerStrokeAndDisplacement) {
  // D = 1, N = 10: PD = floor(1.166 * Sp).
  Loads t;
  t.c.strokeLength = 64;
  t.c.pumpDepth = 5000;
  t.r.spOverS = 0.75f;
  t.r.fo = 1000;
  t.c.tubingConstant = 0;  // anchored
  EXPECT_EQ(t.run().plungerStroke, 48.0f);
  EXPECT_EQ(t.r.pumpDisplacement, 55);  // 55.97
  t.c.tubingConstant = 1e-6f;           // 1000 lb * 1e-6 in/lb-ft * 5000 ft = 5 in
  EXPECT_NEAR(t.run().plungerStroke, 43.0f, 1e-5f);
  EXPECT_EQ(t.r.pumpDisplacement, 50);  // 50.14
}

TEST(LoadsAndPower, NegativeLoadsPassThrough) {
  Loads t;
  t.rod.Wr = 0.3f;  // Wrf 300
  t.r.f2OverSkr = 0.5f;
  t.topRodArea = 0.5f;
  const DesignResults& r = t.run();
  EXPECT_EQ(r.minimumLoad, -200.0f);
  EXPECT_EQ(r.minimumStress, -400.0f);
}

}  // namespace rodpump
