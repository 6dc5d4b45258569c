#include "screens/factors_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_screen.h"
#include "report_session.h"

namespace rodpump {

namespace {

const std::vector<std::string> factorQuestion = {
    "", "", "", "", "", "  Do you want to display the RP11-L intermediate design factors, (y/n)?",
};

// The worked example's intermediate values to seven digits: Er in exponent
// form, Et of anchored tubing 0, the ratios unrounded, Wrf/Skr to one decimal.
const std::vector<std::string> workedExampleFactors = {
    "Factors from RP11-L tables:",
    "         Wr      =  1.833                   Er     =  8.04E-07",
    "         Fc      =  1.082                   Et     =  0",
    "",
    "Non-dimensional Variables:",
    "         Fo      =  3442.5                  1/kr   =  .00402",
    "         Skr     =  15920.4                 Fo/Skr =  .216232",
    "         N/No    =  .3061225                N'/No' =  .2829228",
    "         Sp/S    =  .8917434                Sp     =  57.07158",
    "",
    "Non-dimensional Parameters:",
    "         W       =  9165                    Wrf    =  7991.88",
    "         Wrf/Skr =  .5",
    "",
    "Non-dimensional factors:",
    "         F1/Skr  =  .4297993                F2/Skr =  .191838",
    "         2T/S2kr =  .3500986                F3/Skr =  .2678509",
    "         Ta      =  1",
    "",
    "",
    "Enter any key to continue",
};

TEST(FactorsScreen, WorkedExampleOnRequest) {
  ReportSession s(workedExample());
  s.calculate({"y", "x", "n"});
  ASSERT_EQ(s.screens().size(), 3u);
  EXPECT_SCREEN(factorQuestion, s.screens()[0]);
  EXPECT_SCREEN(workedExampleFactors, s.screens()[1]);
  EXPECT_EQ(s.scripted.backend.pendingKeys(), 0u);
}

// Only "Y" and "y" show the factors; any other key goes on to the results.
TEST(FactorsScreen, FactorQuestionTakesOnlyYAsYes) {
  struct Case {
    std::string key;
    bool shown;
  };
  for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false},
                        Case{keys::enter, false}, Case{keys::escape, false}}) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    ReportSession s(workedExample());
    if (c.shown) {
      s.calculate({c.key, "x", "n"});
    } else {
      s.calculate({c.key, "n"});
    }
    ASSERT_EQ(s.screens().size(), c.shown ? 3u : 2u);
    EXPECT_EQ(s.screens()[1] == screenOf(workedExampleFactors), c.shown);
    EXPECT_EQ(s.scripted.backend.pendingKeys(), 0u);
  }
}

// A front-lever unit inside the charts' range sees the conventional-unit
// values on the factors screen; the factors scale the results afterwards
// (peak torque 0.65, peak load 0.9, minimum load 1.07, counterbalance 0.85,
// motors 0.8).
TEST(FactorsScreen, FrontLeverUnitShowsTheConventionalValuesBeforeItsFactors) {
  ReportSession s(workedExample(15, 2));
  s.calculate({"y", "x", "n"});
  ASSERT_EQ(s.screens().size(), 3u);
  EXPECT_SCREEN(factorQuestion, s.screens()[0]);
  EXPECT_SCREEN(workedExampleFactors, s.screens()[1]);
  const std::vector<std::string> rows = splitRows(s.screens()[2]);
  EXPECT_EQ(rows[2], "Front Lever");
  EXPECT_EQ(rows[11], "              Maximum Stress    = 22214");
  EXPECT_EQ(rows[12], "              Allowable stress  = 33371         10/8 =  0");
  EXPECT_EQ(rows[13], "              Peak Load         = 13351          9/8 =  0");
  EXPECT_EQ(rows[14], "              Minumum Load      = 5283           8/8 =  0");
  EXPECT_EQ(rows[15], "              Peak Torque       = 115933         7/8 =  1689");
  EXPECT_EQ(rows[16], "              Rod HP            = 10             6/8 =  3310");
  EXPECT_EQ(rows[17], "              Production @ 80%  = 179            5/8 =  0");
  EXPECT_EQ(rows[18], "              Counterbalance Eq.= 8751           4/8 =  0");
  EXPECT_EQ(rows[19], "              M/C or Nema C HP  = 20");
  EXPECT_EQ(rows[20], "              S/C or Nema D HP  = 16");
}

// Out of range the factors are never offered: the notice comes instead.
TEST(FactorsScreen, NeverOfferedOutsideTheChartsRange) {
  for (float unitType : {1.0f, 2.0f}) {
    SCOPED_TRACE(unitType);
    ReportSession s(workedExample(25, unitType));
    s.calculate({"y", "y"});
    ASSERT_EQ(s.screens().size(), 2u);
    EXPECT_NE(s.screens()[0].find("out of range for RP11-L"), std::string::npos);
    EXPECT_NE(s.screens()[1].find("Is print out desired"), std::string::npos);
  }
}

}  // namespace

}  // namespace rodpump
