/*
 * Feeds scripted keyboard input to the settings menu and checks the screen it names next, the
 * stored well case and the text left on the console. One call of runSettingsMenu handles one
 * accepted selection, so after a change the caller has to call again to see the menu redrawn. The
 * table-driven tests list Selection rows for checkSelections, which starts each from typicalCase
 * in a fresh Program. Input must be queued before the call that reads it, because a prompt that
 * finds the script used up throws InputEnded. Other tests join the menu to the case entry and the
 * main menu through the shared session.
 */
#include "dialogue/settings_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/well_entry.h"
#include "golden_screen.h"
#include "scripted_console.h"

namespace rodpump {

namespace {

// The session is built from the console inside `scripted`, and members are initialised in the
// order they are declared, so `scripted` must stay above `session`.
struct Program {
  ScriptedConsole scripted;
  Session session{scripted.console};

  // Only queues the lines; they are read when a dialogue function runs. Answers to several prompts
  // can be typed at once, and what is left over shows up in pendingKeys().
  void type(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) scripted.backend.typeLine(line);
  }
  WellCase& wellCase() { return session.records.wellCase; }
};

// The three closing blanks belong to the prompt, so the typed selection starts in column 40. After
// an empty answer the expected row ends at the "n", because rows are read back without trailing
// blanks.
const std::string selectPrompt = "     Select parameter to change or n   ";

// A conventional unit on a 76 string of grade D rods in 2 7/8 in tubing.
WellCase typicalCase() {
  WellCase c;
  c.unitType = 1.0f;
  c.unitLabel = "Conventional";
  c.date = "12/20/26";
  c.operatorName = "  Smith, J.";
  c.wellName = "Well 7";
  c.pumpDepth = 5000.0f;
  c.fluidLevel = 4000.0f;
  c.plungerDiameter = 1.5f;
  c.strokeLength = 64.0f;
  c.rodNumber = 76.0f;
  c.rodType = "D";
  c.tensileStrength = 115000.0f;
  c.specificGravity = 0.9f;
  c.strokesPerMinute = 12.0f;
  c.tubingLabel = "Not anchored";
  c.tubingConstant = 2.21E-07f;
  return c;
}

// Every field, so that a comparison shows which one differs.
std::string describe(const WellCase& c) {
  std::ostringstream out;
  // Nine significant digits tell any two floats apart: 0.9f prints as 0.899999976. With the
  // default six, 2.000001f would print as 2 and pass for it. A field added to WellCase has to be
  // added here too, or a difference in it goes unnoticed.
  out << std::setprecision(9) << "unitType=" << c.unitType << " unitLabel=" << c.unitLabel
      << " date=" << c.date << " operatorName=" << c.operatorName << " wellName=" << c.wellName
      << " pumpDepth=" << c.pumpDepth << " fluidLevel=" << c.fluidLevel
      << " plungerDiameter=" << c.plungerDiameter << " strokeLength=" << c.strokeLength
      << " rodNumber=" << c.rodNumber << " rodType=" << c.rodType
      << " tensileStrength=" << c.tensileStrength << " specificGravity=" << c.specificGravity
      << " strokesPerMinute=" << c.strokesPerMinute << " tubingLabel=" << c.tubingLabel
      << " tubingConstant=" << c.tubingConstant;
  return out.str();
}

// The menu of the typical case, waiting with the selection typed.
std::vector<std::string> typicalMenuRows(const std::string& selection) {
  // Option k stands at index 8 + k and the title at index 5. Tests rely on these positions, such
  // as rows[11] for the pump depth, so a row added above the options shifts them.
  return {
      "",
      "",
      "",
      "",
      "",
      "                        Input parameter settings",
      "",
      "",
      "                   0-Main menu             12/20/26",
      "                   1-Type Unit              Conventional",
      "                   2-Anchored (y/n)         Not anchored",
      "                   3-Pump depth             5000",
      "                   4-Fluid level            4000",
      "                   5-Plunger dia.           1.5",
      "                   6-Stroke length          64",
      "                   7-API rod designation    76",
      "                   8-Rod type               D   TS  115000",
      "                   9-Specific gravity       .9",
      "                  10-Strokes/min.           12",
      "",
      selectPrompt + selection,
  };
}

// The rows from the selection prompt down to the cursor: what the user typed
// and every prompt that followed.
std::vector<std::string> dialogueRows(const TextScreen& screen) {
  // Starting from the cursor row makes the result empty when no prompt is found. The prompt is
  // looked up by its text because its row can move: with the tubing question the dialogue grows to
  // 27 rows and scrolls the 25-row screen.
  int first = screen.cursorRow;
  for (int r = 0; r < screen.cursorRow; ++r) {
    // Position 0 limits rfind to the start of the row. The text stops at the "n" so that a row
    // with an empty answer matches too, and the first match keeps a refused selection in the
    // result.
    if (screen.row(r).rfind("     Select parameter to change or n", 0) == 0) {
      first = r;
      break;
    }
  }
  std::vector<std::string> rows;
  // The cursor's own row is left out. After a finished run it lies below the last answer; when the
  // input ended early it holds the prompt still waiting.
  for (int r = first; r < screen.cursorRow; ++r) rows.push_back(screen.row(r));
  return rows;
}

// Ties typicalCase() to the real entry: thirteen answers, in the order of the prompts, must give
// the same case. Other tests can then assign typicalCase() instead of typing it.
TEST(SettingsMenu, ShowsTheCaseJustEntered) {
  Program p;
  p.type({"1", "12/20/26", "  Smith, J.", "Well 7", "5000", "4000", "1.5", "64", "76", "D", ".9",
          "12", "2.875"});
  ASSERT_EQ(enterWellCase(p.session), Screen::settingsMenu);
  EXPECT_EQ(describe(p.wellCase()), describe(typicalCase()));

  p.type({"n"});
  EXPECT_EQ(runSettingsMenu(p.session), Screen::calculation);
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
  // Numbers have a blank for the sign and one after; labels of 43 and 44
  // characters put every value in column 45.
  EXPECT_SCREEN(typicalMenuRows("n"), p.scripted.screenText());
}

// Starts from a default WellCase, so the numbers left unset, such as the fluid level, print as 0.
TEST(SettingsMenu, WritesTextsAsTheyAreAndNumbersWithTheirSign) {
  Program p;
  WellCase& c = p.wellCase();
  c.unitLabel = "Front Lever";
  c.tubingLabel = "Anchored";
  // The menu writes the date from column 44 with no blank of its own; the leading blank in this
  // text is what moves the "1" to column 45.
  c.date = " 1 Jan, 2027";
  c.pumpDepth = -10.0f;
  c.plungerDiameter = 0.0000005f;
  c.strokeLength = 10000000.0f;
  // An empty text takes no room, so the "TS" behind it stands one column further left than with a
  // one-letter grade.
  c.rodType = "";
  c.specificGravity = 1.05f;
  p.type({"0"});
  EXPECT_EQ(runSettingsMenu(p.session), Screen::mainMenu);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "",
                    "                        Input parameter settings",
                    "",
                    "",
                    "                   0-Main menu              1 Jan, 2027",
                    "                   1-Type Unit              Front Lever",
                    "                   2-Anchored (y/n)         Anchored",
                    "                   3-Pump depth            -10",
                    "                   4-Fluid level            0",
                    "                   5-Plunger dia.           .0000005",
                    "                   6-Stroke length          1E+07",
                    "                   7-API rod designation    0",
                    "                   8-Rod type                  TS  0",
                    "                   9-Specific gravity       1.05",
                    "                  10-Strokes/min.           0",
                    "",
                    selectPrompt + "0",
                }),
                p.scripted.screenText());
}

using CaseEdit = void (*)(WellCase&);

// One visit of the menu: from the typical case changed by `before`, the typed
// lines lead to `next`, leave the case changed by `after`, and leave the
// dialogue below the menu.  After a change the menu is shown again, with
// `redrawnRow` among its rows.
struct Selection {
  // The first line is the selection itself and also names the row in failure messages, so the list
  // must not be empty.
  std::vector<std::string> lines;
  // A plain function pointer, so the lambdas in the tables cannot capture variables. `after` is
  // applied on top of `before` and states only what the visit itself changes.
  CaseEdit before;
  Screen next;
  CaseEdit after;
  std::vector<std::string> dialogue;
  std::string redrawnRow;
};

void unchanged(WellCase&) {}

// Each row gets its own Program, so nothing carries over to the next. The checks are EXPECTs that
// print the selection, so one failing row does not hide the rows after it.
void checkSelections(const std::vector<Selection>& selections) {
  for (const Selection& s : selections) {
    const std::string name = "selection \"" + s.lines.front() + '"';
    Program p;
    p.wellCase() = typicalCase();
    s.before(p.wellCase());
    WellCase expected = p.wellCase();
    s.after(expected);

    p.type(s.lines);
    EXPECT_EQ(runSettingsMenu(p.session), s.next) << name;
    EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u) << name;
    EXPECT_EQ(describe(p.wellCase()), describe(expected)) << name;
    EXPECT_EQ(dialogueRows(p.scripted.console.screen()), s.dialogue) << name;

    if (s.next == Screen::settingsMenu) {
      // Typed only now: queued with the other lines, this "0" would fail the pendingKeys() check,
      // and the second visit would clear away the dialogue rows compared above.
      p.type({"0"});
      EXPECT_EQ(runSettingsMenu(p.session), Screen::mainMenu) << name;
      const std::vector<std::string> rows = splitRows(p.scripted.screenText());
      // Row 5 is the title's place on a cleared screen; a menu drawn below the old dialogue would
      // have it elsewhere.
      EXPECT_EQ(rows[5], "                        Input parameter settings") << name;
      EXPECT_NE(std::find(rows.begin(), rows.end(), s.redrawnRow), rows.end())
          << name << " should show\n"
          << s.redrawnRow << "\nin\n"
          << p.scripted.screenText();
    }
  }
}

// Selections 3 to 7, 9 and 10 each replace one number. The menu has its own prompts: "Enter pump
// depth" here is "Enter Depth of Pump" in the entry. A bad number such as "64 in" repeats that
// prompt alone, without going back to the selection.
TEST(SettingsMenu, ChangesOneNumberPerSelection) {
  const std::vector<Selection> selections = {
      {{"3", "6000"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.pumpDepth = 6000.0f; },
       {selectPrompt + "3", "", "Enter pump depth 6000"},
       "                   3-Pump depth             6000"},
      // Unlike the entry of a new case, a pump depth of 0 is just stored.
      {{"3", ""},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.pumpDepth = 0.0f; },
       {selectPrompt + "3", "", "Enter pump depth"},
       "                   3-Pump depth             0"},
      {{"4", "3500"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.fluidLevel = 3500.0f; },
       {selectPrompt + "4", "", "Enter fluid level 3500"},
       "                   4-Fluid level            3500"},
      {{" 5 ", "1.75"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.plungerDiameter = 1.75f; },
       {selectPrompt + " 5", "", "Enter plunger dia. 1.75"},
       "                   5-Plunger dia.           1.75"},
      {{"6", "64 in", "74"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.strokeLength = 74.0f; },
       {selectPrompt + "6", "", "Enter stroke length 64 in", "Redo from start",
        "Enter stroke length 74"},
       "                   6-Stroke length          74"},
      {{"7", "86"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.rodNumber = 86.0f; },
       {selectPrompt + "7", "", "Enter API rod desg. 86"},
       "                   7-API rod designation    86"},
      {{"9", "1.05"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.specificGravity = 1.05f; },
       {selectPrompt + "9", "", "Enter specific gravity 1.05"},
       "                   9-Specific gravity       1.05"},
      {{"10", "9.5"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.strokesPerMinute = 9.5f; },
       {selectPrompt + "10", "", "Enter strokes/min. 9.5"},
       "                  10-Strokes/min.           9.5"},
  };
  checkSelections(selections);
}

// The entry repeats its question for a type above 2, but the menu stores 5 as it is. The label has
// two cases: exactly 1 is "Conventional", any other number "Front Lever".
TEST(SettingsMenu, UnitTypeIsStoredAsTypedAndRelabelled) {
  const std::vector<Selection> selections = {
      {{"1", "5"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) {
         c.unitType = 5.0f;
         c.unitLabel = "Front Lever";
       },
       {selectPrompt + "1", "", "Enter type unit (1-Conventional, 2-Front Lever) 5"},
       "                   1-Type Unit              Front Lever"},
      {{"1", "1"},
       [](WellCase& c) {
         c.unitType = 2.0f;
         c.unitLabel = "Front Lever";
       },
       Screen::settingsMenu,
       [](WellCase& c) {
         c.unitType = 1.0f;
         c.unitLabel = "Conventional";
       },
       {selectPrompt + "1", "", "Enter type unit (1-Conventional, 2-Front Lever) 1"},
       "                   1-Type Unit              Conventional"},
      // Every change brings the label in line with the unit type.
      {{"4", "4100"},
       [](WellCase& c) { c.unitType = 0.0f; },
       Screen::settingsMenu,
       [](WellCase& c) {
         // The typical case brings the label "Conventional", which does not fit unit type 0.
         // Changing just the fluid level to 4100 is enough to have it rewritten.
         c.fluidLevel = 4100.0f;
         c.unitLabel = "Front Lever";
       },
       {selectPrompt + "4", "", "Enter fluid level 4100"},
       "                   1-Type Unit              Front Lever"},
  };
  checkSelections(selections);
}

TEST(SettingsMenu, TubingIsAskedAsInTheEntry) {
  const std::vector<std::string> tubingQuestion = {"If the tubing is anchored enter y",
                                                   "Else enter tubing size below", "",
                                                   "1.9, 2.375, 2.875, 3.5, 4.0, 4.5"};
  auto dialogue = [&](const std::string& answer) {
    std::vector<std::string> rows = {selectPrompt + "2", ""};
    rows.insert(rows.end(), tubingQuestion.begin(), tubingQuestion.end());
    rows.push_back(std::string(33, ' ') + answer);
    return rows;
  };
  const std::vector<Selection> selections = {
      {{"2", "y"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) {
         c.tubingLabel = "Anchored";
         c.tubingConstant = 0.0f;
       },
       dialogue("y"),
       "                   2-Anchored (y/n)         Anchored"},
      {{"2", "3.5"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) { c.tubingConstant = 1.54E-07f; },
       dialogue("3.5"),
       "                   2-Anchored (y/n)         Not anchored"},
      {{"2", "4"},
       [](WellCase& c) {
         // "4" is not the listed text "4.0", so it ends the anchoring but sets no constant.
         // Starting from 0, the case ends as "Not anchored" with the constant still 0.
         c.tubingLabel = "Anchored";
         c.tubingConstant = 0.0f;
       },
       Screen::settingsMenu,
       [](WellCase& c) { c.tubingLabel = "Not anchored"; },
       dialogue("4"),
       "                   2-Anchored (y/n)         Not anchored"},
  };
  checkSelections(selections);
}

TEST(SettingsMenu, RodTypeSetsTheStrengthOrGoesOnToTheCalculation) {
  const std::vector<Selection> selections = {
      {{"8", "d"},
       [](WellCase& c) {
         c.rodType = "K";
         c.tensileStrength = 82000.0f;
       },
       Screen::settingsMenu,
       [](WellCase& c) {
         // The letter is stored as typed; upper and lower case give the same strength.
         c.rodType = "d";
         c.tensileStrength = 115000.0f;
       },
       {selectPrompt + "8", "", "Enter rod type d"},
       "                   8-Rod type               d   TS  115000"},
      {{"8", " k "},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) {
         c.rodType = "k";
         c.tensileStrength = 82000.0f;
       },
       {selectPrompt + "8", "", "Enter rod type  k"},
       "                   8-Rod type               k   TS  82000"},
      {{"8", "S", "95000"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) {
         c.rodType = "S";
         c.tensileStrength = 95000.0f;
       },
       {selectPrompt + "8", "", "Enter rod type S", "", "Enter tensile strength 95000"},
       "                   8-Rod type               S   TS  95000"},
      {{"8", "s", "x9", "125000"},
       unchanged,
       Screen::settingsMenu,
       [](WellCase& c) {
         c.rodType = "s";
         c.tensileStrength = 125000.0f;
       },
       {selectPrompt + "8", "", "Enter rod type s", "", "Enter tensile strength x9",
        "Redo from start", "Enter tensile strength 125000"},
       "                   8-Rod type               s   TS  125000"},
      // An unlisted grade is calculated at once with the strength it had.
      {{"8", "x"},
       unchanged,
       Screen::calculation,
       [](WellCase& c) { c.rodType = "x"; },
       {selectPrompt + "8", "", "Enter rod type x"},
       ""},
      {{"8", "DD"},
       unchanged,
       Screen::calculation,
       [](WellCase& c) { c.rodType = "DD"; },
       {selectPrompt + "8", "", "Enter rod type DD"},
       ""},
  };
  checkSelections(selections);
}

// The selection is matched as text once its blanks are trimmed, so "05" is not option 5. Such a
// line asks for nothing further, even with grade S, where selection 8 would ask for the strength.
TEST(SettingsMenu, AnyOtherSelectionReappliesTheRodType) {
  // A grade with a fixed strength puts it back and shows the menu; grade S
  // or an unlisted grade goes on to the calculation without asking.
  const std::vector<Selection> selections = {
      {{""},
       [](WellCase& c) {
         c.rodType = "K";
         c.tensileStrength = 95000.0f;
       },
       Screen::settingsMenu,
       [](WellCase& c) { c.tensileStrength = 82000.0f; },
       {"     Select parameter to change or n"},
       "                   8-Rod type               K   TS  82000"},
      {{"11"},
       [](WellCase& c) {
         c.rodType = "c";
         c.tensileStrength = 60000.0f;
       },
       Screen::settingsMenu,
       [](WellCase& c) { c.tensileStrength = 90000.0f; },
       {selectPrompt + "11"},
       "                   8-Rod type               c   TS  90000"},
      {{""},
       [](WellCase& c) {
         // Grade S has no fixed strength to put back, so the 95000 must reach the calculation
         // untouched.
         c.rodType = "S";
         c.tensileStrength = 95000.0f;
       },
       Screen::calculation,
       unchanged,
       {"     Select parameter to change or n"},
       ""},
      {{""},
       [](WellCase& c) { c.rodType = "s"; },
       Screen::calculation,
       unchanged,
       {"     Select parameter to change or n"},
       ""},
      {{""},
       [](WellCase& c) { c.rodType = "E"; },
       Screen::calculation,
       unchanged,
       {"     Select parameter to change or n"},
       ""},
      {{"05"},
       [](WellCase& c) { c.rodType = "x"; },
       Screen::calculation,
       unchanged,
       {selectPrompt + "05"},
       ""},
      {{"y"},
       [](WellCase& c) { c.rodType = "S"; },
       Screen::calculation,
       unchanged,
       {selectPrompt + "y"},
       ""},
  };
  checkSelections(selections);
}

// "0, n" holds two items where one is expected, so it is refused and the prompt shown again; the "
// 0 " after it is trimmed and accepted.
TEST(SettingsMenu, LeavesForTheMainMenuOrTheCalculation) {
  const std::vector<Selection> selections = {
      {{"0"}, unchanged, Screen::mainMenu, unchanged, {selectPrompt + "0"}, ""},
      {{"n"}, unchanged, Screen::calculation, unchanged, {selectPrompt + "n"}, ""},
      {{"N"}, unchanged, Screen::calculation, unchanged, {selectPrompt + "N"}, ""},
      // "n" computes the case as it stands, whatever its rod type.
      {{"n"},
       [](WellCase& c) {
         // Grade d stands for 115000. If "n" reapplied the rod type, this 1 would be overwritten.
         c.rodType = "d";
         c.tensileStrength = 1.0f;
       },
       Screen::calculation,
       unchanged,
       {selectPrompt + "n"},
       ""},
      {{"0, n", " 0 "},
       unchanged,
       Screen::mainMenu,
       unchanged,
       {selectPrompt + "0, n", "Redo from start", selectPrompt + " 0"},
       ""},
  };
  checkSelections(selections);
}

TEST(SettingsMenu, IsRedrawnFromAClearedScreenAfterAChange) {
  Program p;
  p.wellCase() = typicalCase();
  p.type({"3", "6000", "n"});
  int visits = 0;
  Screen next = Screen::settingsMenu;
  // Repeats the call as a caller has to after each change: the first visit takes "3" and "6000",
  // the second "n". The limit ends the test should the menu keep returning Screen::settingsMenu.
  while (next == Screen::settingsMenu && visits < 10) {
    next = runSettingsMenu(p.session);
    ++visits;
  }
  EXPECT_EQ(next, Screen::calculation);
  EXPECT_EQ(visits, 2);
  std::vector<std::string> rows = typicalMenuRows("n");
  rows[11] = "                   3-Pump depth             6000";
  EXPECT_SCREEN(rows, p.scripted.screenText());
}

TEST(SettingsMenu, AFieldKeepsItsValueUntilAValidLineIsTyped) {
  struct Case {
    std::vector<std::string> lines;
  };
  // Each script ends on a line that does not parse, so the prompt is left
  // waiting and the field must still hold the typical case's value.
  const Case cases[] = {
      {{"3", "6,000"}},  {{"9", "1.o5"}},      {{"1", "two"}},
      {{"10", "12 13"}}, {{"8", "S", "lots"}}, {{"7", "&HZZ"}},
  };
  for (const Case& c : cases) {
    Program p;
    p.wellCase() = typicalCase();
    // A grade other than S, so that the "S" stored by selection 8 can be seen. The strength stays
    // at the 115000 of the typical case.
    p.wellCase().rodType = "K";
    WellCase expected = p.wellCase();
    p.type(c.lines);
    EXPECT_THROW(runSettingsMenu(p.session), InputEnded) << c.lines.back();
    // The grade is stored before its strength is asked, so "S" remains although no valid strength
    // followed, and the old 115000 remains beside it.
    if (c.lines.front() == "8") expected.rodType = "S";
    EXPECT_EQ(describe(p.wellCase()), describe(expected)) << c.lines.back();
    const std::vector<std::string> rows = dialogueRows(p.scripted.console.screen());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back(), "Redo from start") << c.lines.back();
  }
}

TEST(SettingsMenu, MainMenuKeysLeadThroughEntryAndSettings) {
  Program p;
  // "2": a case with grade D rods; "0" back to the main menu; "3": a second
  // case on an unlisted grade and tubing size; "0", "0": the end.
  p.scripted.backend.typeKey("2");
  // The main menu is driven by single keys, the entry and the settings menu by whole lines.
  // Thirteen lines complete the entry; the last "0" answers the settings menu that follows it.
  p.type({"1", "12/20/26", "Smith", "Well 7", "5000", "4000", "1.5", "64", "76", "D", ".9", "12",
          "2.875", "0"});
  p.scripted.backend.typeKey("3");
  p.type({"2", "12/21/26", "Jones", "Well 8", "7000", "6500", "1.25", "86", "86", "E", "1", "9",
          "4", "0"});
  p.scripted.backend.typeKey("0");
  EXPECT_EQ(runProgram(p.session, Screen::mainMenu), 0);
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
  // The entry by itself leaves this limit at 0, so the 0.6 was set on the way through the main
  // menu.
  EXPECT_EQ(p.session.foSkrLimit, 0.6f);

  // Both cases are written into the one record of the session, so whatever the second does not set
  // is left from the first.
  WellCase expected;
  expected.unitType = 2.0f;
  expected.unitLabel = "Front Lever";
  expected.date = "12/21/26";
  expected.operatorName = "Jones";
  expected.wellName = "Well 8";
  expected.pumpDepth = 7000.0f;
  expected.fluidLevel = 6500.0f;
  expected.plungerDiameter = 1.25f;
  expected.strokeLength = 86.0f;
  expected.rodNumber = 86.0f;
  expected.rodType = "E";
  expected.tensileStrength = 115000.0f;  // kept from the first case
  expected.specificGravity = 1.0f;
  expected.strokesPerMinute = 9.0f;
  expected.tubingLabel = "Not anchored";
  expected.tubingConstant = 2.21E-07f;  // kept from the first case
  EXPECT_EQ(describe(p.wellCase()), describe(expected));

  // The second case's menu, as it waited for the "0".
  const std::vector<std::string>& waits = p.scripted.backend.screensAtWaits();
  const std::vector<std::string> secondMenu = {
      "",
      "",
      "",
      "",
      "",
      "                        Input parameter settings",
      "",
      "",
      "                   0-Main menu             12/21/26",
      "                   1-Type Unit              Front Lever",
      "                   2-Anchored (y/n)         Not anchored",
      "                   3-Pump depth             7000",
      "                   4-Fluid level            6500",
      "                   5-Plunger dia.           1.25",
      "                   6-Stroke length          86",
      "                   7-API rod designation    86",
      "                   8-Rod type               E   TS  115000",
      "                   9-Specific gravity       1",
      "                  10-Strokes/min.           9",
      "",
      selectPrompt + "0",
  };
  EXPECT_NE(std::find(waits.begin(), waits.end(), screenOf(secondMenu)), waits.end());
}

}  // namespace

}  // namespace rodpump
