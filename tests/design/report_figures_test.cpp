#include "design/report_figures.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "roddata/rod_string_table.h"
#include "worked_example.h"

namespace rodpump {

namespace {

// Each size is floored on its own: the stored 0.338 of rod 76 with a 1.50 in
// plunger lies just below 0.338, so 5000 ft of string gives 1689 ft of 7/8 in
// rods (not 1690) and 3310 ft of 3/4 in, one foot short of the pump depth.
TEST(ReportFigures, RodFootagesAreFlooredSizeBySize) {
  const WellCase c = workedExample();
  RodStringData rod;
  lookupRodString(c.rodNumber, c.plungerDiameter, rod);
  const ReportFigures figures = reportFigures(c, rod, DesignResults{});
  EXPECT_EQ(figures.rodFootage, (std::array<float, rodSizeCount>{0, 0, 0, 1689, 3310, 0, 0}));
  EXPECT_EQ(std::accumulate(figures.rodFootage.begin(), figures.rodFootage.end(), 0.0f), 4999);
}

// Whole numbers go down, also below zero; horsepowers are shown as stored.
TEST(ReportFigures, WholeNumbersGoDownAndHorsepowersStayAsStored) {
  DesignResults r;
  r.maximumStress = 24682.95f;
  r.minimumStress = -1000;  // lowers the allowable stress below T/4 = 28750
  r.peakLoad = 14834.45f;
  r.minimumLoad = -2.3f;
  r.peakTorque = 178358.7f;
  r.polishedRodHorsepower = 0.46f;
  r.pumpDisplacement = 224;
  r.counterbalanceEffect = 10295.92f;
  r.motorHpNemaC = 0.8f;
  r.motorHpNemaD = 2;
  const ReportFigures f = reportFigures(workedExample(), RodStringData{}, r);
  EXPECT_EQ(f.maximumStress, 24682);
  EXPECT_EQ(f.allowableStress, 28187);  // floor(28750 - 562.5)
  EXPECT_EQ(f.peakLoad, 14834);
  EXPECT_EQ(f.minimumLoad, -3);
  EXPECT_EQ(f.peakTorque, 178358);
  EXPECT_EQ(f.polishedRodHorsepower, 0.46f);
  EXPECT_EQ(f.production80, 179);
  EXPECT_EQ(f.counterbalanceEffect, 10295);
  EXPECT_EQ(f.motorHpNemaC, 0.8f);
  EXPECT_EQ(f.motorHpNemaD, 2);
  EXPECT_FALSE(f.stressWarning);
}

}  // namespace

}  // namespace rodpump
