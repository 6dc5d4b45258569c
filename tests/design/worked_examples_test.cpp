#include <gtest/gtest.h>

#include "design/range_handling.h"
#include "design/rp11l.h"
#include "seven_digits.h"
#include "worked_example.h"

namespace rodpump {

// The hand calculations of the method, each figure to the seven significant
// digits it is printed with.
namespace {

struct Figure {
  const char* symbol;
  float DesignResults::*field;
  const char* printed;
};

void expectFigures(const DesignResults& r, std::initializer_list<Figure> figures) {
  for (const Figure& figure : figures)
    EXPECT_EQ(sevenDigits(r.*figure.field), sevenDigits(figure.printed)) << figure.symbol;
}

DesignResults conventionalResults(float strokesPerMinute) {
  DesignResults r;
  const CalculationFault fault = computeWithRodData(
      workedExampleCase(strokesPerMinute), rod76WithOneAndAHalfInchPlunger(), rod76TopRodArea, r);
  EXPECT_FALSE(fault) << fault.message;
  return r;
}

}  // namespace

TEST(WorkedExample, NondimensionalVariablesAtFifteenStrokes) {
  expectFigures(conventionalResults(15),
                {
                    {"Fo", &DesignResults::fo, "3442.5"},
                    {"1/kr", &DesignResults::oneOverKr, "0.00402"},
                    {"Skr", &DesignResults::skr, "15920.4"},
                    {"Fo/Skr", &DesignResults::foOverSkr, "0.216232"},
                    {"N/No", &DesignResults::nOverNo, "0.3061225"},
                    {"N'/No'", &DesignResults::nPrimeOverNoPrime, "0.2829228"},
                });
}

TEST(WorkedExample, TorqueGridCellAtFifteenStrokes) {
  const DesignResults r = conventionalResults(15);
  const TorqueGridCoordinates g = torqueGridCoordinates(r.foOverSkr, r.nPrimeOverNoPrime);
  EXPECT_EQ(g.row, 0.2f);
  EXPECT_EQ(g.column, 0.3f);
  EXPECT_EQ(r.torqueAdjustmentPerTenth, 0.0f);
}

TEST(WorkedExample, DesignFactorsAtFifteenStrokes) {
  expectFigures(conventionalResults(15), {
                                             {"Sp/S", &DesignResults::spOverS, "0.8917434"},
                                             {"F1/Skr", &DesignResults::f1OverSkr, "0.4297993"},
                                             {"2T/S2kr", &DesignResults::twoTOverS2kr, "0.3500986"},
                                             {"F2/Skr", &DesignResults::f2OverSkr, "0.191838"},
                                             {"F3/Skr", &DesignResults::f3OverSkr, "0.2678509"},
                                         });
}

TEST(WorkedExample, BaseValuesOfTheHyperbolasAtFifteenStrokes) {
  // With Fo/Skr = 0.3 no correction applies, so the factors are the stored
  // base values of the curves at N/No = 0.3061225.
  DesignResults r = conventionalResults(15);
  r.foOverSkr = 0.3f;
  ASSERT_FALSE(computeDesignFactors(r));
  expectFigures(r, {
                       {"F1/Skr", &DesignResults::f1OverSkr, "0.5051904"},
                       {"2T/S2kr", &DesignResults::twoTOverS2kr, "0.375229"},
                       {"F3/Skr", &DesignResults::f3OverSkr, "0.319787"},
                   });
}

TEST(WorkedExample, LoadsTorquePowerAndStressesAtFifteenStrokes) {
  expectFigures(conventionalResults(15),
                {
                    {"W", &DesignResults::rodWeightInAir, "9165"},
                    {"Wrf", &DesignResults::buoyantRodWeight, "7991.88"},
                    {"Wrf/Skr", &DesignResults::wrfOverSkr, "0.5"},
                    {"Ta", &DesignResults::torqueAdjustmentFactor, "1"},
                    {"PPRL", &DesignResults::peakLoad, "14834.45"},
                    {"MPRL", &DesignResults::minimumLoad, "4937.743"},
                    {"PT", &DesignResults::peakTorque, "178358.7"},
                    {"PRHP", &DesignResults::polishedRodHorsepower, "10"},
                    {"CBE", &DesignResults::counterbalanceEffect, "10295.92"},
                    {"Smax", &DesignResults::maximumStress, "24682.95"},
                    {"Smin", &DesignResults::minimumStress, "8215.879"},
                    {"Sp", &DesignResults::plungerStroke, "57.07158"},
                    {"PD", &DesignResults::pumpDisplacement, "224"},
                    {"Nema C", &DesignResults::motorHpNemaC, "25"},
                    {"Nema D", &DesignResults::motorHpNemaD, "20"},
                });
}

TEST(WorkedExample, OutOfRangeAtTwentyFiveStrokes) {
  const WellCase c = workedExampleCase(25);
  const DesignResults r = conventionalResults(25);
  expectFigures(r, {
                       {"N/No", &DesignResults::nOverNo, "0.5102041"},
                       {"Sp", &DesignResults::plungerStroke, "77.77722"},
                   });
  for (const float limit : {0.5f, 0.6f}) {
    EXPECT_FALSE(isWithinChartRange(r, limit)) << limit;
    const RangeHandling h = decideRangeHandling(r, limit, c.unitType);
    EXPECT_TRUE(h.mills && !h.askFactors && !h.frontLever) << limit;
  }
}

TEST(WorkedExample, MillsCalculationOfAConventionalUnit) {
  const WellCase c = workedExampleCase(25);
  DesignResults r = conventionalResults(25);
  ASSERT_FALSE(applyMillsCalculation(c, rod76TopRodArea, r));
  expectFigures(r, {
                       {"Mills factor", &DesignResults::millsFactor, "0.5673759"},
                       {"PPRL", &DesignResults::peakLoad, "17807.5"},
                       {"Smax", &DesignResults::maximumStress, "29629.78"},
                       {"MPRL", &DesignResults::minimumLoad, "1765.4"},
                       {"PT", &DesignResults::peakTorque, "256673.6"},
                       {"PRHP", &DesignResults::polishedRodHorsepower, "34"},
                       {"Sp", &DesignResults::plungerStroke, "77.77722"},
                       {"PD", &DesignResults::pumpDisplacement, "509.9173"},
                       {"Nema C", &DesignResults::motorHpNemaC, "57"},
                       {"Nema D", &DesignResults::motorHpNemaD, "46"},
                   });
}

TEST(WorkedExample, MillsThenFrontLeverFactors) {
  const WellCase c = workedExampleCase(25, 2);
  DesignResults r = conventionalResults(25);
  const RangeHandling h = decideRangeHandling(r, 0.5f, c.unitType);
  ASSERT_TRUE(h.mills && h.frontLever && !h.askFactors);
  ASSERT_FALSE(applyMillsCalculation(c, rod76TopRodArea, r));
  ASSERT_FALSE(applyFrontLeverFactors(c, rod76TopRodArea, r));
  expectFigures(r, {
                       {"PT", &DesignResults::peakTorque, "166837.8"},
                       {"PPRL", &DesignResults::peakLoad, "16026.75"},
                       {"MPRL", &DesignResults::minimumLoad, "1888.978"},
                       {"Smax", &DesignResults::maximumStress, "26666.8"},
                       {"PRHP", &DesignResults::polishedRodHorsepower, "30"},
                       {"Nema C", &DesignResults::motorHpNemaC, "46"},
                       {"Nema D", &DesignResults::motorHpNemaD, "37"},
                   });
}

}  // namespace rodpump
