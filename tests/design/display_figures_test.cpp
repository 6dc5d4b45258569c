/*
 * Checks how stored results become the whole numbers shown to the user: stresses, loads, torque,
 * 80 percent production and rod footage are all floored. The first test takes a full calculation
 * through these functions, and the others try each rule on chosen values, including negative ones.
 */
#include "design/display_figures.h"

#include <gtest/gtest.h>

#include "design/rp11l.h"
#include "worked_example.h"

namespace rodpump {

TEST(DisplayFigures, ResultsOfTheHandCalculation) {
  const WellCase c = workedExampleCase(15);
  const RodStringData rod = rod76WithOneAndAHalfInchPlunger();
  DesignResults r;
  ASSERT_FALSE(computeWithRodData(c, rod, rod76TopRodArea, r));
  // Takes the minimum stress as stored, not floored, so the result is rounded down only once.
  const float allowable = allowableStress(c.tensileStrength, r.minimumStress);
  EXPECT_EQ(wholeDown(r.maximumStress), 24682);
  EXPECT_EQ(allowable, 33371);
  EXPECT_EQ(wholeDown(r.peakLoad), 14834);
  EXPECT_EQ(wholeDown(r.minimumLoad), 4937);
  EXPECT_EQ(wholeDown(r.peakTorque), 178358);
  EXPECT_EQ(production80(r.pumpDisplacement), 179);
  EXPECT_EQ(wholeDown(r.counterbalanceEffect), 10295);
  EXPECT_FALSE(hasStressWarning(r.maximumStress, allowable));
  // The stored 0.338 lies just below 0.338: 1689 ft, not 1690.
  EXPECT_EQ(rodFootage(rod.sizeFraction[3], c.pumpDepth), 1689);
  // Each footage is floored by itself, so the sections can miss the pump depth: 1689 + 3310 is
  // 4999 of 5000 ft.
  EXPECT_EQ(rodFootage(rod.sizeFraction[4], c.pumpDepth), 3310);
}

// The rule is T/4 + 0.5625 * Smin, floored. For T = 90000 and Smin = -100 that is 22500 - 56.25 =
// 22443.75, shown as 22443.
TEST(DisplayFigures, AllowableStress) {
  struct Row {
    float tensileStrength;
    float minimumStress;
    float allowable;
  };
  const Row rows[] = {
      {115000, 8215.879f, 33371},  // 28750 + 4621.43
      {115000, 0, 28750},          //
      {115000, -1000, 28187},      // 28187.5: a negative Smin lowers it below T/4
      {90000, -100, 22443},        // 22443.75
      {115000, -52000, -500},      // floor goes down
  };
  for (const Row& row : rows)
    EXPECT_EQ(allowableStress(row.tensileStrength, row.minimumStress), row.allowable)
        << row.tensileStrength << ", " << row.minimumStress;
}

// Negative values tell a floor from a plain cut: -2.3 must give -3, where dropping the decimals
// would give -2.
TEST(DisplayFigures, WholeNumbersGoDown) {
  struct Row {
    float value;
    float whole;
  };
  const Row rows[] = {{24682.95f, 24682}, {-2.3f, -3}, {0.9999999f, 0}, {-0.5f, -1}, {7, 7}};
  for (const Row& row : rows) EXPECT_EQ(wholeDown(row.value), row.whole) << row.value;

  EXPECT_EQ(production80(224), 179);  // 179.2
  EXPECT_EQ(production80(5), 4);      // the stored 0.8 lies above 0.8: 4.0000001
  EXPECT_EQ(production80(0.4662134f), 0);
  EXPECT_EQ(rodFootage(0, 5000), 0);
  EXPECT_EQ(rodFootage(1, 4321), 4321);
}

// The maximum stress is floored before a strict comparison, so the warning agrees with the two
// numbers on display.
TEST(DisplayFigures, StressWarningOnlyAboveTheAllowable) {
  EXPECT_FALSE(hasStressWarning(33371.0f, 33371));
  EXPECT_FALSE(hasStressWarning(33371.99f, 33371));  // floors to the allowable
  EXPECT_TRUE(hasStressWarning(33372.0f, 33371));
  EXPECT_TRUE(hasStressWarning(-10.0f, -11));
}

}  // namespace rodpump
