/*
 * Types answers into the dialogue that enters a well case and checks the stored fields, the
 * screens shown and where the program goes next. The full sequence runs through enterWellCase,
 * from the unit type over date, operator and well to the numbers, the rod type and the tubing. The
 * steps with rules of their own are also called directly, on a session or a bare WellCase. Fields
 * are written into the session's record as the answers come in, so many tests start from values an
 * earlier case left and check which of them survive.
 */
#include "dialogue/well_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "golden_screen.h"
#include "scripted_console.h"

namespace rodpump {

namespace {

// Declared in this order because the session takes the console that `scripted` owns.
struct Program {
  ScriptedConsole scripted;
  Session session{scripted.console};

  void type(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) scripted.backend.typeLine(line);
  }
  WellCase& wellCase() { return session.records.wellCase; }
};

const std::string unitQuestion =
    "     Enter 1 for Conventional (RP11-L) or 2 for (Alt.) Front Lever unit";
// The unit and tubing answers are typed behind a prompt of blanks alone: 34 of them put the unit
// type in column 35, and 33 put the tubing size in column 34.
const std::string unitPrompt(34, ' ');
const std::string tubingPrompt(33, ' ');

// A conventional unit on a 76 string of grade D rods in 2 7/8 in tubing.
const std::vector<std::string> typicalCase = {
    "1",  "12/20/26", "  Smith, J.", "Well 7", "5000", "4000",  "1.5",
    "64", "76",       "D",           ".9",     "12",   "2.875",
};

TEST(WellEntry, TypicalCaseFillsEveryFieldAndGoesToTheSettingsMenu) {
  Program p;
  p.type(typicalCase);
  EXPECT_EQ(enterWellCase(p.session), Screen::settingsMenu);
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);

  const WellCase& c = p.wellCase();
  EXPECT_EQ(c.unitType, 1.0f);
  EXPECT_EQ(c.unitLabel, "Conventional");
  EXPECT_EQ(c.date, "12/20/26");
  EXPECT_EQ(c.operatorName, "  Smith, J.");  // the whole line, blanks and commas kept
  EXPECT_EQ(c.wellName, "Well 7");
  EXPECT_EQ(c.pumpDepth, 5000.0f);
  EXPECT_EQ(c.fluidLevel, 4000.0f);
  EXPECT_EQ(c.plungerDiameter, 1.5f);
  EXPECT_EQ(c.strokeLength, 64.0f);
  EXPECT_EQ(c.rodNumber, 76.0f);
  EXPECT_EQ(c.rodType, "D");
  EXPECT_EQ(c.tensileStrength, 115000.0f);
  EXPECT_EQ(c.specificGravity, 0.9f);
  EXPECT_EQ(c.strokesPerMinute, 12.0f);
  EXPECT_EQ(c.tubingLabel, "Not anchored");
  EXPECT_EQ(c.tubingConstant, 2.21E-07f);
  EXPECT_EQ(p.session.foSkrLimit, 0.0f);  // the mode belongs to the main menu

  // The unit-type question as the user answers it.
  const std::vector<std::string>& waits = p.scripted.backend.screensAtWaits();
  // The unit question is cleared away before the date is asked, so it has to be looked for among
  // the screens kept at each wait.
  const std::string unitScreen = screenOf({"", "", "", unitQuestion, "", unitPrompt + "1"});
  EXPECT_NE(std::find(waits.begin(), waits.end(), unitScreen), waits.end());

  // The sequence is 29 lines long; while the tubing answer is typed the
  // screen has scrolled so that the operator line is on top.
  const std::vector<std::string> lastRows = {
      "Enter Operators Name   Smith, J.",
      "",
      "Enter Well Name Well 7",
      "",
      "Enter Depth of Pump 5000",
      "",
      "Enter Pumping Fluid Level 4000",
      "",
      "Enter Plunger Size 1.5",
      "",
      "Enter Stroke Length 64",
      "",
      "Enter API Rod Designation 76",
      "",
      "Enter Rod Type- K,C,D,S D",
      "",
      "Enter Spec. Grav. of Fluid .9",
      "",
      "Enter strokes per min. 12",
      "",
      "If the tubing is anchored enter y",
      "Else enter tubing size below",
      "",
      "1.9, 2.375, 2.875, 3.5, 4.0, 4.5",
      tubingPrompt + "2.875",
  };
  ASSERT_FALSE(waits.empty());
  // Of the 29 lines, the first 4 have left the 25-row screen. In the top row the operator's two
  // typed blanks follow the prompt's own, which makes three.
  EXPECT_TRUE(sameScreen(screenOf(lastRows), waits.back()));
  // Enter then moves the cursor below the answer, one more line up.
  std::vector<std::string> afterEnter(lastRows.begin() + 1, lastRows.end());
  // The operator row has gone and an empty cursor row has come, so the picture keeps its 25 rows.
  afterEnter.push_back("");
  EXPECT_SCREEN(afterEnter, p.scripted.screenText());
}

TEST(WellEntry, OpensWithTheDateOperatorAndWellOnAClearedScreen) {
  Program p;
  // Unit type, date, operator and well. The last three are taken as whole lines, so a leading
  // blank, a comma, quotes and an empty answer are kept as typed, whereas a rod type of "K,D" is
  // refused as two items.
  p.type({"2", " 1 Jan, 2027", "", "A-12 \"north\""});
  EXPECT_THROW(enterWellCase(p.session), InputEnded);  // stops at the pump-depth prompt
  // No row of the unit question is left, which shows that the screen was cleared between that
  // answer and the date.
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "Enter Date  1 Jan, 2027",
                    "",
                    "Enter Operators Name",
                    "",
                    "Enter Well Name A-12 \"north\"",
                    "",
                    "Enter Depth of Pump",
                }),
                p.scripted.screenText());
  EXPECT_EQ(p.wellCase().date, " 1 Jan, 2027");
  EXPECT_EQ(p.wellCase().operatorName, "");
  EXPECT_EQ(p.wellCase().wellName, "A-12 \"north\"");
}

// Only a number above 2 is refused; zero, negative and fractional values are stored as they come.
TEST(UnitType, IsAskedAgainBelowTheAnswerWhileAboveTwo) {
  struct Case {
    std::vector<std::string> answers;
    float unitType;
  };
  // 2.000001 is still above 2 when held as a float, so the last script goes through the question
  // three times before its "2" is accepted.
  const Case cases[] = {
      {{"1"}, 1.0f},   {{"2"}, 2.0f},      {{"0"}, 0.0f},
      {{"-1"}, -1.0f}, {{""}, 0.0f},  // an empty answer is 0
      {{"1.5"}, 1.5f}, {{"3", "1"}, 1.0f}, {{"2.000001", "9", "2"}, 2.0f},
  };
  for (const Case& c : cases) {
    Program p;
    // None of the scripts ends in 7, so a field that was never written would fail.
    p.wellCase().unitType = 7.0f;
    p.type(c.answers);
    askUnitType(p.session);
    EXPECT_EQ(p.wellCase().unitType, c.unitType) << c.answers.front();
    EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u) << c.answers.front();

    // Every answer stays on the screen under its own copy of the question.
    std::vector<std::string> rows = {"", "", ""};
    // Each answer adds three rows below the three blank ones: "3" and then "1" give 3 + 2 * 3 = 9.
    for (const std::string& answer : c.answers) {
      rows.insert(rows.end(), {unitQuestion, "", unitPrompt + answer});
    }
    EXPECT_SCREEN(rows, p.scripted.screenText()) << c.answers.front();
  }
}

// The two refusals look different. A line that is not a number repeats just the blank prompt under
// "Redo from start"; a number above 2 repeats the whole question without a message.
TEST(UnitType, ABadNumberIsAskedAgainWithoutRepeatingTheQuestion) {
  Program p;
  p.type({"one", "3x", "2"});
  askUnitType(p.session);
  EXPECT_EQ(p.wellCase().unitType, 2.0f);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    unitQuestion,
                    "",
                    unitPrompt + "one",
                    "Redo from start",
                    unitPrompt + "3x",
                    "Redo from start",
                    unitPrompt + "2",
                }),
                p.scripted.screenText());
}

// The label depends on one comparison with 1. setUnitLabel works on the bare case, so no console
// is needed, and each row starts from the wrong label to show that it is rewritten.
TEST(UnitLabel, FollowsTheUnitType) {
  struct Case {
    float unitType;
    const char* label;
  };
  const Case cases[] = {{1.0f, "Conventional"},
                        {2.0f, "Front Lever"},
                        {0.0f, "Front Lever"},
                        {-1.0f, "Front Lever"},
                        {5.0f, "Front Lever"}};
  for (const Case& c : cases) {
    WellCase wellCase;
    wellCase.unitLabel = c.unitType == 1.0f ? "Front Lever" : "Conventional";  // the other one
    wellCase.unitType = c.unitType;
    setUnitLabel(wellCase);
    EXPECT_EQ(wellCase.unitLabel, c.label) << c.unitType;
  }
}

// The rod grade prompt, starting from the strength an earlier case left.
TEST(RodGrade, SetsTheTensileStrengthFromTheLetter) {
  struct Case {
    std::vector<std::string> lines;
    std::string rodType;
    float tensileStrength;
    std::vector<std::string> rows;  // the screen, from a cleared one
  };
  const std::string prompt = "Enter Rod Type- K,C,D,S ";
  // The grade is compared as one trimmed item: "  c  " gives 90000, while "KK" is no grade. S
  // brings a second prompt, where an empty line counts as 0. "K,D" is two items, so the grade is
  // asked again.
  const Case cases[] = {
      {{"K"}, "K", 82000.0f, {"", prompt + "K"}},
      {{"k"}, "k", 82000.0f, {"", prompt + "k"}},
      {{"C"}, "C", 90000.0f, {"", prompt + "C"}},
      {{"c"}, "c", 90000.0f, {"", prompt + "c"}},
      {{"D"}, "D", 115000.0f, {"", prompt + "D"}},
      {{"d"}, "d", 115000.0f, {"", prompt + "d"}},
      {{"  c  "}, "c", 90000.0f, {"", prompt + "  c"}},
      {{"S", "95000"}, "S", 95000.0f, {"", prompt + "S", "", "Enter tensile strength 95000"}},
      {{"s", ""}, "s", 0.0f, {"", prompt + "s", "", "Enter tensile strength"}},
      {{"s", "high", "120000"},
       "s",
       120000.0f,
       {"", prompt + "s", "", "Enter tensile strength high", "Redo from start",
        "Enter tensile strength 120000"}},
      // Nothing else is a grade: no prompt, the earlier strength stays.
      {{"KK"}, "KK", 50000.0f, {"", prompt + "KK"}},
      {{"SS"}, "SS", 50000.0f, {"", prompt + "SS"}},
      {{"x"}, "x", 50000.0f, {"", prompt + "x"}},
      {{""}, "", 50000.0f, {"", prompt}},
      {{"K,D", "D"}, "D", 115000.0f, {"", prompt + "K,D", "Redo from start", prompt + "D"}},
  };
  for (const Case& c : cases) {
    Program p;
    p.wellCase().rodType = "K";
    // No grade has a fixed strength of 50000, so finding it afterwards proves that the strength
    // was left alone.
    p.wellCase().tensileStrength = 50000.0f;
    p.type(c.lines);
    askRodGrade(p.session);
    EXPECT_EQ(p.wellCase().rodType, c.rodType) << c.lines.front();
    EXPECT_EQ(p.wellCase().tensileStrength, c.tensileStrength) << c.lines.front();
    EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u) << c.lines.front();
    EXPECT_SCREEN(c.rows, p.scripted.screenText()) << c.lines.front();
  }
}

// True means that the strength was set from the letter. False leaves the case untouched, for S as
// well as for an unknown grade, so a caller that has to tell those two apart must look at the rod
// type itself.
TEST(RodGrade, ApplyingReportsWhetherTheGradeHasAFixedStrength) {
  struct Case {
    const char* rodType;
    bool applied;
    float tensileStrength;
  };
  const Case cases[] = {{"k", true, 82000.0f},  {"C", true, 90000.0f},  {"D", true, 115000.0f},
                        {"S", false, 60000.0f}, {"s", false, 60000.0f}, {"dd", false, 60000.0f},
                        {"", false, 60000.0f}};
  for (const Case& c : cases) {
    WellCase wellCase;
    wellCase.rodType = c.rodType;
    wellCase.tensileStrength = 60000.0f;
    EXPECT_EQ(applyRodGrade(wellCase), c.applied) << c.rodType;
    EXPECT_EQ(wellCase.tensileStrength, c.tensileStrength) << c.rodType;
    // The type is not normalised: "k" gets its strength but is not turned into "K".
    EXPECT_EQ(wellCase.rodType, c.rodType);
  }
}

// The tubing question, starting from what an earlier case left.
TEST(Tubing, AnswerSetsTheLabelAndTheElasticConstant) {
  struct Case {
    const char* answer;
    const char* label;
    float constant;
  };
  const float earlier = 1.54E-07f;
  // The size is matched as text, not as a number: "4.0" gives 1.3E-07, but "4" keeps the earlier
  // constant. Likewise "yes" is not "y" and makes the tubing unanchored.
  const Case cases[] = {
      {"y", "Anchored", 0.0f},
      {"Y", "Anchored", 0.0f},
      {"1.9", "Not anchored", 5E-07f},
      {"2.375", "Not anchored", 3.07E-07f},
      {"2.875", "Not anchored", 2.21E-07f},
      {"3.5", "Not anchored", 1.54E-07f},
      {"4.0", "Not anchored", 1.3E-07f},
      {"4.5", "Not anchored", 1.11E-07f},
      {"  1.9  ", "Not anchored", 5E-07f},  // one item, blanks trimmed
      // Not as listed: unanchored, and the constant stays what it was.
      {"4", "Not anchored", earlier},
      {"2.38", "Not anchored", earlier},
      {"n", "Not anchored", earlier},
      {"yes", "Not anchored", earlier},
      {"", "Not anchored", earlier},
  };
  for (const Case& c : cases) {
    Program p;
    // Starting anchored but with a nonzero constant makes both changes visible: a size has to
    // rewrite the label, and "y" has to bring the constant down to 0.
    p.wellCase().tubingLabel = "Anchored";
    p.wellCase().tubingConstant = earlier;
    p.type({c.answer});
    askTubing(p.session);
    EXPECT_EQ(p.wellCase().tubingLabel, c.label) << c.answer;
    EXPECT_EQ(p.wellCase().tubingConstant, c.constant) << c.answer;
    EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u) << c.answer;
  }
}

TEST(Tubing, AsksWithTheListOfSizes) {
  Program p;
  // The first line holds two items and is refused. Just the prompt of 33 blanks is repeated, not
  // the list of sizes.
  p.type({"2.375, 2.875", "4.5"});
  askTubing(p.session);
  EXPECT_EQ(p.wellCase().tubingConstant, 1.11E-07f);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "If the tubing is anchored enter y",
                    "Else enter tubing size below",
                    "",
                    "1.9, 2.375, 2.875, 3.5, 4.0, 4.5",
                    tubingPrompt + "2.375, 2.875",
                    "Redo from start",
                    tubingPrompt + "4.5",
                }),
                p.scripted.screenText());
}

TEST(WellEntry, APumpDepthOfZeroAbandonsTheCaseKeepingWhatWasTyped) {
  // Four ways to type zero: an empty line counts as 0, blanks around a number are ignored, and -0
  // compares equal to 0.
  for (const char* depth : {"", "0", " 0.0 ", "-0"}) {
    Program p;
    p.type(typicalCase);
    ASSERT_EQ(enterWellCase(p.session), Screen::settingsMenu);
    // A copy, because the second entry writes into the same record.
    const WellCase first = p.wellCase();

    p.type({"2", "12/21/26", "Jones", "Well 8", depth});
    EXPECT_EQ(enterWellCase(p.session), Screen::mainMenu) << '"' << depth << '"';
    EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
    const WellCase& c = p.wellCase();
    // Answers are stored one by one and nothing is rolled back, so the record now mixes the head
    // of the second case with the remaining values of the first.
    EXPECT_EQ(c.unitType, 2.0f);
    EXPECT_EQ(c.date, "12/21/26");
    EXPECT_EQ(c.operatorName, "Jones");
    EXPECT_EQ(c.wellName, "Well 8");
    EXPECT_EQ(c.pumpDepth, 0.0f);
    // Nothing after the pump depth was asked; the label is set only at the end.
    EXPECT_EQ(c.unitLabel, first.unitLabel);
    EXPECT_EQ(c.fluidLevel, first.fluidLevel);
    EXPECT_EQ(c.rodType, first.rodType);
    EXPECT_EQ(c.tensileStrength, first.tensileStrength);
    EXPECT_EQ(c.tubingConstant, first.tubingConstant);
    EXPECT_EQ(c.strokesPerMinute, first.strokesPerMinute);
  }
}

TEST(WellEntry, ASecondCaseKeepsWhatItDoesNotSet) {
  Program p;
  p.type(typicalCase);
  ASSERT_EQ(enterWellCase(p.session), Screen::settingsMenu);

  // An unlisted rod type and tubing size set nothing.
  p.type(
      {"2", "12/21/26", "Jones", "Well 8", "7000", "6500", "1.25", "86", "86", "E", "1", "9", "4"});
  // An unlisted rod type does not divert the entry, which still ends in the settings menu; typed
  // under selection 8 of that menu, it leads straight to the calculation.
  EXPECT_EQ(enterWellCase(p.session), Screen::settingsMenu);
  const WellCase& c = p.wellCase();
  EXPECT_EQ(c.unitLabel, "Front Lever");
  EXPECT_EQ(c.pumpDepth, 7000.0f);
  EXPECT_EQ(c.rodNumber, 86.0f);
  EXPECT_EQ(c.rodType, "E");
  EXPECT_EQ(c.tensileStrength, 115000.0f);  // from the grade D rods of the first case
  EXPECT_EQ(c.tubingLabel, "Not anchored");
  EXPECT_EQ(c.tubingConstant, 2.21E-07f);  // from the 2 7/8 in tubing of the first case
}

TEST(WellEntry, EveryNumericPromptAsksAgainAfterABadLine) {
  Program p;
  // Each bad line stands in front of the good one for the same prompt. A prompt that accepted the
  // bad line, or asked once too often, would shift the answers after it and show up in the fields
  // or in pendingKeys(). "1e5" is a valid number, "1e5 psi" is not.
  p.type({"1x",     "1",       "d",   "o", "w",  // unit type, then the three text lines
          "5000'",  "5000",                      // pump depth
          "4,000",  "4000",                      // fluid level
          "1 1/2",  "1.5",                       // plunger
          "64in",   "64",                        // stroke
          "#76",    "76",                        // rod number
          "S",      "1e5 psi", "1e5",            // rod type S and its strength
          ".9.",    ".9",                        // specific gravity
          "--12",   "12",                        // strokes per minute
          "\"y\"x", "y"});                       // tubing
  EXPECT_EQ(enterWellCase(p.session), Screen::settingsMenu);
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
  const WellCase& c = p.wellCase();
  EXPECT_EQ(c.unitType, 1.0f);
  EXPECT_EQ(c.pumpDepth, 5000.0f);
  EXPECT_EQ(c.fluidLevel, 4000.0f);
  EXPECT_EQ(c.plungerDiameter, 1.5f);
  EXPECT_EQ(c.strokeLength, 64.0f);
  EXPECT_EQ(c.rodNumber, 76.0f);
  EXPECT_EQ(c.rodType, "S");
  EXPECT_EQ(c.tensileStrength, 100000.0f);
  EXPECT_EQ(c.specificGravity, 0.9f);
  EXPECT_EQ(c.strokesPerMinute, 12.0f);
  EXPECT_EQ(c.tubingLabel, "Anchored");
}

TEST(WellEntry, AFieldKeepsItsValueUntilAValidLineIsTyped) {
  Program p;
  p.wellCase().pumpDepth = 3000.0f;
  p.wellCase().fluidLevel = 2500.0f;
  // "40OO" ends in two letters, not zeros. It is refused, and the script runs out at the repeated
  // prompt.
  p.type({"1", "d", "o", "w", "5000", "40OO"});
  EXPECT_THROW(enterWellCase(p.session), InputEnded);
  // The pump depth was stored before the fluid level was asked, so the early end does not undo it.
  EXPECT_EQ(p.wellCase().pumpDepth, 5000.0f);
  EXPECT_EQ(p.wellCase().fluidLevel, 2500.0f);
  const std::string screen = p.scripted.screenText();
  // Searching for the three lines as one text also shows that the prompt comes back directly under
  // the message, with no blank row between.
  EXPECT_NE(
      screen.find("Enter Pumping Fluid Level 40OO\nRedo from start\nEnter Pumping Fluid Level\n"),
      std::string::npos)
      << screen;
}

}  // namespace

}  // namespace rodpump
