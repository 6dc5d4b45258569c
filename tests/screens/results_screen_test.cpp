#include "screens/results_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_screen.h"
#include "report_session.h"

namespace rodpump {

namespace {

// The worked example after "n" to the factor question: the figures of the
// hand calculation, the footages of the 7/8 and 3/4 in rods, no warning.
const std::vector<std::string> workedExampleResults = {
    "",
    "Data Input:      Smith, J.     Well 7     12/20/26",
    "Conventional",
    "",
    "Pump depth  5000            Fluid level  4500           Plunger size  1.5",
    "Stroke length  64           Strokes/min.  15            API rod desg.  76",
    "Spec. gravity: 1            Anchored                    Rod type D TS 115000",
    "",
    "",
    "              Results:                           Rod footage",
    "",
    "              Maximum Stress    = 24682",
    "              Allowable stress  = 33371         10/8 =  0",
    "              Peak Load         = 14834          9/8 =  0",
    "              Minumum Load      = 4937           8/8 =  0",
    "              Peak Torque       = 178358         7/8 =  1689",
    "              Rod HP            = 10             6/8 =  3310",
    "              Production @ 80%  = 179            5/8 =  0",
    "              Counterbalance Eq.= 10295          4/8 =  0",
    "              M/C or Nema C HP  = 25",
    "              S/C or Nema D HP  = 20",
    "",
    "Is print out desired (y/n)",
};

TEST(ResultsScreen, WorkedExampleWithGradeDRods) {
  ReportSession s(workedExample());
  EXPECT_EQ(s.calculate({"n", "n"}), Screen::settingsMenu);
  EXPECT_SCREEN(workedExampleResults, s.lastScreen());
  EXPECT_EQ(s.scripted.backend.bellCount(), 0);
  // Any answer but "Y" or "y" leaves a cleared screen and prints nothing.
  EXPECT_EQ(s.scripted.screenText(), screenOf({}));
  EXPECT_EQ(s.scripted.console.printerOutput(), "");
}

// Beyond the charts (N/No above 0.5) the Mills figures replace the RP 11L
// loads, torque, power and motor sizes; the allowable stress still comes from
// the RP 11L minimum stress (3125.694 psi at 25 strokes/min).
TEST(ResultsScreen, MillsCalculationOfAConventionalUnit) {
  ReportSession s(workedExample(25));
  s.calculate({"x", "n"});
  ASSERT_EQ(s.screens().size(), 2u);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "     This combination is out of range for RP11-L. An alternative Mills",
                    "     calculation is made.  The results should be verified by other methods.",
                    "",
                    "",
                    "",
                    "     Enter any key to continue",
                }),
                s.screens()[0]);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "Data Input:      Smith, J.     Well 7     12/20/26",
                    "Conventional",
                    "",
                    "Pump depth  5000            Fluid level  4500           Plunger size  1.5",
                    "Stroke length  64           Strokes/min.  25            API rod desg.  76",
                    "Spec. gravity: 1            Anchored                    Rod type D TS 115000",
                    "",
                    "",
                    "              Results:                           Rod footage",
                    "",
                    "              Maximum Stress    = 29629",
                    "              Allowable stress  = 30508         10/8 =  0",
                    "              Peak Load         = 17807          9/8 =  0",
                    "              Minumum Load      = 1765           8/8 =  0",
                    "              Peak Torque       = 256673         7/8 =  1689",
                    "              Rod HP            = 34             6/8 =  3310",
                    "              Production @ 80%  = 407            5/8 =  0",
                    "              Counterbalance Eq.= 10295          4/8 =  0",
                    "              M/C or Nema C HP  = 57",
                    "              S/C or Nema D HP  = 46",
                    "",
                    "Is print out desired (y/n)",
                }),
                s.screens()[1]);
}

// A front-lever unit beyond the charts: the Mills figures, then the
// front-lever factors (counterbalance 0.85 of 10295.92).
TEST(ResultsScreen, FrontLeverUnitAfterTheMillsCalculation) {
  ReportSession s(workedExample(25, 2));
  s.calculate({"x", "n"});
  ASSERT_EQ(s.screens().size(), 2u);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "Data Input:      Smith, J.     Well 7     12/20/26",
                    "Front Lever",
                    "",
                    "Pump depth  5000            Fluid level  4500           Plunger size  1.5",
                    "Stroke length  64           Strokes/min.  25            API rod desg.  76",
                    "Spec. gravity: 1            Anchored                    Rod type D TS 115000",
                    "",
                    "",
                    "              Results:                           Rod footage",
                    "",
                    "              Maximum Stress    = 26666",
                    "              Allowable stress  = 30508         10/8 =  0",
                    "              Peak Load         = 16026          9/8 =  0",
                    "              Minumum Load      = 1888           8/8 =  0",
                    "              Peak Torque       = 166837         7/8 =  1689",
                    "              Rod HP            = 30             6/8 =  3310",
                    "              Production @ 80%  = 407            5/8 =  0",
                    "              Counterbalance Eq.= 8751           4/8 =  0",
                    "              M/C or Nema C HP  = 46",
                    "              S/C or Nema D HP  = 37",
                    "",
                    "Is print out desired (y/n)",
                }),
                s.screens()[1]);
}

// The rows of the worked example's screen from `first` (1-based) to `last`.
std::vector<std::string> workedRows(int first, int last) {
  return {workedExampleResults.begin() + (first - 1), workedExampleResults.begin() + last};
}

// The worked example is calculated once; the second case changes only what
// the row gives.
struct SecondCase {
  const char* name;
  float rodNumber;
  float plungerDiameter;
  bool inTable;
  float footage78;  // 7/8 in footage shown
};

// Whether the rod number and plunger are a row of the table decides the
// incorrect-entry line; a combination that is not zeroes every footage and
// keeps the rod data of the last case that matched.
TEST(ResultsScreen, IncorrectEntryLineForACombinationNotInTheTable) {
  const SecondCase cases[] = {
      {"tapered 76 with a plunger it has no row for", 76, 1.6f, false, 0},
      {"a rod number the table does not list", 78, 1.5f, false, 0},
      {"straight 77 takes any plunger", 77, 1.6f, true, 5000},
  };
  const std::string incorrect = "        Incorrect entry, check tables for correct combinations.";
  for (const SecondCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSession s(workedExample());
    s.calculate({"n", "n"});
    s.session.records.wellCase.rodNumber = c.rodNumber;
    s.session.records.wellCase.plungerDiameter = c.plungerDiameter;
    s.calculate({"n", "n"});
    const std::vector<std::string> rows = splitRows(s.lastScreen());
    EXPECT_EQ(rows[22], c.inTable ? "Is print out desired (y/n)" : incorrect);
    EXPECT_NE(rows[15].find("7/8 =  " + formatNumber(c.footage78).substr(1)), std::string::npos)
        << rows[15];
  }
}

// Rod 78 is no row of the table and no rod of the top-rod table, so every
// figure is the worked example's: only the footages and the extra line differ.
TEST(ResultsScreen, UnknownRodNumberShowsZeroFootagesAndTheIncorrectEntryLine) {
  ReportSession s(workedExample());
  s.calculate({"n", "n"});
  s.session.records.wellCase.rodNumber = 78;
  s.calculate({"n", "n"});
  std::vector<std::string> expected = workedRows(1, 21);
  expected[5] = "Stroke length  64           Strokes/min.  15            API rod desg.  78";
  expected[15] = "              Peak Torque       = 178358         7/8 =  0";
  expected[16] = "              Rod HP            = 10             6/8 =  0";
  expected.push_back("");
  expected.push_back("        Incorrect entry, check tables for correct combinations.");
  expected.push_back("Is print out desired (y/n)");
  EXPECT_SCREEN(expected, s.lastScreen());
}

// floor(Smax) = 24682 against floor(T/4 + 0.5625 x 8215.879): a grade S rod
// of 80244 psi allows exactly 24682, of 80240 psi one psi less.
TEST(ResultsScreen, RodStressWarningWithTwoBellsOnlyAboveTheAllowableStress) {
  struct Case {
    float tensileStrength;
    const char* allowable;
    bool warning;
  };
  for (const Case& c :
       {Case{80244, "24682", false}, Case{80240, "24681", true}, Case{115000, "33371", false}}) {
    SCOPED_TRACE(c.tensileStrength);
    WellCase wellCase = workedExample();
    wellCase.rodType = "S";
    wellCase.tensileStrength = c.tensileStrength;
    ReportSession s(wellCase);
    s.calculate({"n", "n"});
    std::vector<std::string> expected = workedRows(1, 22);
    expected[6] = "Spec. gravity: 1            Anchored                    Rod type S TS " +
                  formatNumber(c.tensileStrength).substr(1);
    expected[12] =
        "              Allowable stress  = " + std::string(c.allowable) + "         10/8 =  0";
    if (c.warning) expected.push_back("                         **ROD STRESS WARNING**");
    expected.push_back("Is print out desired (y/n)");
    EXPECT_SCREEN(expected, s.lastScreen());
    EXPECT_EQ(s.scripted.backend.bellCount(), c.warning ? 2 : 0);
  }
}

// With both lines the question is written on the 25th line; ending that line
// scrolls the screen by one, so the empty first line leaves the top.
TEST(ResultsScreen, BothConditionalLinesPutTheQuestionOnTheLastLine) {
  ReportSession s(workedExample());
  s.calculate({"n", "n"});
  s.session.records.wellCase.rodNumber = 78;
  s.session.records.wellCase.rodType = "S";
  s.session.records.wellCase.tensileStrength = 80240;
  s.calculate({"n", "n"});
  std::vector<std::string> expected = workedRows(2, 21);
  expected[4] = "Stroke length  64           Strokes/min.  15            API rod desg.  78";
  expected[5] = "Spec. gravity: 1            Anchored                    Rod type S TS 80240";
  expected[11] = "              Allowable stress  = 24681         10/8 =  0";
  expected[14] = "              Peak Torque       = 178358         7/8 =  0";
  expected[15] = "              Rod HP            = 10             6/8 =  0";
  expected.push_back("");
  expected.push_back("        Incorrect entry, check tables for correct combinations.");
  expected.push_back("                         **ROD STRESS WARNING**");
  expected.push_back("Is print out desired (y/n)");
  ASSERT_EQ(expected.size(), 24u);
  EXPECT_SCREEN(expected, s.lastScreen());
  EXPECT_EQ(s.scripted.backend.bellCount(), 2);
}

// Only "Y" and "y" print; every other key skips the page.
TEST(ResultsScreen, PrintQuestionTakesOnlyYAsYes) {
  struct Case {
    std::string key;
    bool prints;
  };
  for (const Case& c : {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false},
                        Case{keys::enter, false}, Case{keys::escape, false},
                        Case{keys::function(1), false}, Case{" ", false}}) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    ReportSession s(workedExample());
    s.calculate({"n", c.key});
    EXPECT_EQ(s.scripted.backend.pendingKeys(), 0u);
    EXPECT_EQ(s.scripted.console.printerOutput().empty(), !c.prints);
    EXPECT_EQ(s.scripted.screenText(), screenOf({}));
  }
}

// The same case twice without a change gives the same screen twice.
TEST(ResultsScreen, RecalculationWithoutAChangeShowsTheSameResults) {
  ReportSession s(workedExample());
  s.calculate({"n", "n"});
  const std::string first = s.lastScreen();
  s.calculate({"n", "n"});
  EXPECT_SCREEN(workedExampleResults, first);
  EXPECT_EQ(s.lastScreen(), first);
}

}  // namespace

}  // namespace rodpump
