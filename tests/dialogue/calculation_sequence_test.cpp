#include "dialogue/calculation_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden_screen.h"
#include "report_session.h"

namespace rodpump {

namespace {

// From the settings menu: "n", the keys of the calculation's screens, then
// "0" to the main menu and "0" to end.  Returns the screens waited on.
std::vector<std::string> runFromSettingsMenu(ReportSession& s,
                                             std::initializer_list<std::string> keys) {
  s.scripted.backend.typeLine("n");
  s.scripted.backend.typeKeys(keys);
  s.scripted.backend.typeLine("0");
  s.scripted.backend.typeKey("0");
  EXPECT_EQ(runProgram(s.session, Screen::settingsMenu), 0);
  EXPECT_EQ(s.scripted.backend.pendingKeys(), 0u);
  return s.screens();
}

// The menu as it waits for a selection, before anything is typed.
bool isFreshSettingsMenu(const std::string& screen) {
  const std::vector<std::string> rows = splitRows(screen);
  return rows[5] == "                        Input parameter settings" &&
         rows[20] == "     Select parameter to change or n";
}

// The screens of one visit: the menu, the menu with "n" typed, the screens
// of the calculation, the menu again, the menu with "0" typed, the main menu.
std::vector<std::string> calculationScreens(const std::vector<std::string>& screens) {
  EXPECT_GE(screens.size(), 5u);
  if (screens.size() < 5) return {};
  return {screens.begin() + 2, screens.end() - 3};
}

TEST(CalculationSequence, PumpAboveTheFluidLevelStopsBeforeAnythingIsComputed) {
  WellCase c = workedExample();
  c.pumpDepth = 4000;
  ReportSession s(c);
  const std::vector<std::string> screens = runFromSettingsMenu(s, {"x"});
  const std::vector<std::string> calculation = calculationScreens(screens);
  ASSERT_EQ(calculation.size(), 1u);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "                 Your pump is set above the fluid level.",
                    "",
                    "",
                    "",
                    "any key",
                }),
                calculation[0]);
  EXPECT_TRUE(isFreshSettingsMenu(screens[0]));
  EXPECT_EQ(screens[screens.size() - 3], screens[0]);
  // No step ran: the rod data and the results are still those of a new run.
  EXPECT_EQ(s.session.records.rodString.Wr, 0.0f);
  EXPECT_EQ(s.session.records.topRodArea, 0.0f);
  EXPECT_EQ(s.session.records.results.fo, 0.0f);
}

TEST(CalculationSequence, PumpAtTheFluidLevelIsCalculated) {
  WellCase c = workedExample();
  c.pumpDepth = 4500;
  ReportSession s(c);
  EXPECT_EQ(s.calculate({"n", "n"}), Screen::settingsMenu);
  ASSERT_EQ(s.screens().size(), 2u);
  EXPECT_NE(s.screens()[1].find("Pump depth  4500 "), std::string::npos);
  EXPECT_NE(s.screens()[1].find("Is print out desired (y/n)"), std::string::npos);
}

// Which screens come between "n" and the settings menu, by the range test
// and the unit type.
TEST(CalculationSequence, RangeTestAndUnitTypeChooseTheScreens) {
  enum Kind { question, factors, notice, results };
  struct Case {
    const char* name;
    float strokesPerMinute;
    float unitType;
    float foSkrLimit;
    std::initializer_list<std::string> keys;
    std::vector<Kind> screens;
  };
  const Case cases[] = {
      {"conventional in range", 15, 1, 0.5f, {"y", "x", "n"}, {question, factors, results}},
      {"front lever in range", 15, 2, 0.5f, {"n", "n"}, {question, results}},
      {"extended mode in range", 15, 1, 0.6f, {"n", "n"}, {question, results}},
      {"conventional out of range", 25, 1, 0.5f, {"x", "n"}, {notice, results}},
      {"front lever out of range", 25, 2, 0.6f, {"x", "n"}, {notice, results}},
      {"no calculation mode chosen yet", 15, 1, 0, {"x", "n"}, {notice, results}},
      {"unit type 0, out of range", 25, 0, 0.5f, {"n"}, {results}},
      {"unit type 3, in range", 15, 3, 0.5f, {"n"}, {results}},
  };
  const auto kindOf = [](const std::string& screen) {
    if (screen.find("intermediate design factors, (y/n)?") != std::string::npos) return question;
    if (screen.find("Factors from RP11-L tables:") != std::string::npos) return factors;
    if (screen.find("out of range for RP11-L") != std::string::npos) return notice;
    return results;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellCase wellCase = workedExample(c.strokesPerMinute, c.unitType);
    ReportSession s(wellCase);
    s.session.foSkrLimit = c.foSkrLimit;
    const std::vector<std::string> calculation = calculationScreens(runFromSettingsMenu(s, c.keys));
    std::vector<Kind> kinds;
    for (const std::string& screen : calculation) kinds.push_back(kindOf(screen));
    EXPECT_EQ(kinds, c.screens);
    ASSERT_FALSE(calculation.empty());
    EXPECT_NE(calculation.back().find("Is print out desired (y/n)"), std::string::npos);
  }
}

// A case the calculation cannot carry through: a screen in plain words, a
// key, and the settings menu exactly as before.
TEST(CalculationSequence, FaultScreenThenTheUnchangedSettingsMenu) {
  struct Case {
    const char* name;
    void (*change)(WellCase&);
    std::vector<std::string> fault;
  };
  const Case cases[] = {
      {"no stroke",
       [](WellCase& c) { c.strokeLength = 0; },
       {
           "",
           "",
           "",
           "",
           "     The design could not be calculated:",
           "",
           "     Division by zero: Skr is zero (the stroke length is zero).",
           "",
           "     Check 6-Stroke length in the settings menu.",
           "",
           "",
           "",
           "     any key",
       }},
      {"a first case with a rod number the table does not list",
       [](WellCase& c) { c.rodNumber = 78; },
       {
           "",
           "",
           "",
           "",
           "     The design could not be calculated:",
           "",
           "     Division by zero: 1/kr is zero (the rod string is not in the rod",
           "     table, or the pump depth is zero).",
           "",
           "     Check 3-Pump depth, 5-Plunger dia. and 7-API rod designation in the",
           "     settings menu.",
           "",
           "",
           "",
           "     any key",
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellCase wellCase = workedExample();
    c.change(wellCase);
    ReportSession s(wellCase);
    const std::vector<std::string> screens = runFromSettingsMenu(s, {"x"});
    const std::vector<std::string> calculation = calculationScreens(screens);
    ASSERT_EQ(calculation.size(), 1u);
    EXPECT_SCREEN(c.fault, calculation[0]);
    EXPECT_TRUE(isFreshSettingsMenu(screens[0]));
    EXPECT_EQ(screens[screens.size() - 3], screens[0]);
    EXPECT_EQ(s.session.records.wellCase.strokeLength, wellCase.strokeLength);
    EXPECT_EQ(s.session.records.wellCase.rodNumber, wellCase.rodNumber);
  }
}

// After a fault the corrected case calculates normally.
TEST(CalculationSequence, CorrectedCaseCalculatesAfterAFault) {
  WellCase wellCase = workedExample();
  wellCase.strokeLength = 0;
  ReportSession s(wellCase);
  EXPECT_EQ(s.calculate({"x"}), Screen::settingsMenu);
  s.session.records.wellCase.strokeLength = 64;
  EXPECT_EQ(s.calculate({"n", "n"}), Screen::settingsMenu);
  const std::vector<std::string> rows = splitRows(s.lastScreen());
  EXPECT_EQ(rows[11], "              Maximum Stress    = 24682");
  EXPECT_EQ(rows[20], "              S/C or Nema D HP  = 20");
}

}  // namespace

}  // namespace rodpump
