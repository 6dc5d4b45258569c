#include "console/console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/stream_console.h"
#include "golden_screen.h"
#include "scripted_console.h"

namespace rodpump {

namespace {

TEST(FormatNumber, WritesSignThenSevenSignificantDigitsRoundedHalfUp) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {82000.0f, " 82000"},
      {115000.0f, " 115000"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.75f, " .75"},
      {5E-07f, " .0000005"},
      {1.1E-07f, " 1.1E-07"},
      {1.11E-07f, " 1.11E-07"},
      {3.07E-07f, " 3.07E-07"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {0.1f, " .1"},
      {-1234.5f, "-1234.5"},
      {0.1234567f, " .1234567"},       // seven places after the point: still fixed
      {0.01234567f, " 1.234567E-02"},  // eight would be needed
      {1e-10f, " 1E-10"},
      {1e38f, " 1E+38"},  // stored just below 1E+38, rounds up to it
      {1.401298e-45f, " 1.401298E-45"},
      {-3.0e-5f, "-.00003"},
      // Ties at the eighth digit round up, away from zero, on the exact value.
      {1234568.5f, " 1234569"},
      {10000005.0f, " 1.000001E+07"},
      {-16777215.0f, "-1.677722E+07"},
      // The stored value just below a decimal counts, not the decimal.
      {0.338f, " .338"},
      {24682.95f, " 24682.95"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << "value " << c.value;
}

TEST(WriteNumber, AddsOneBlankAfterTheNumber) {
  ScriptedConsole s;
  s.console.writeText("Pump depth ");
  s.console.writeNumber(5000.0f);
  s.console.endLine();
  s.console.writeNumber(-0.25f);
  s.console.writeText("psi");
  EXPECT_EQ(s.console.screen().row(0), "Pump depth  5000");
  EXPECT_EQ(s.console.screen().row(1), "-.25 psi");
  EXPECT_EQ(s.console.column(Channel::screen), 8);
  // The trailing blank is part of the line.
  EXPECT_EQ(
      std::string(s.console.screen().cells[0].begin(), s.console.screen().cells[0].begin() + 17),
      "Pump depth  5000 ");
}

TEST(FitRule, StartsAnItemOnANewLineWhenItDoesNotFit) {
  struct Case {
    int startColumn;  // 0-based
    int length;
    int expectedRow;
    int expectedColumnAfter;
  };
  const Case cases[] = {
      {50, 40, 1, 40},  // 40 characters with 30 left: next line
      {40, 40, 0, 80},  // exactly fills the line
      {0, 85, 1, 5},    // longer than a line from column 1: runs on
      {79, 1, 0, 80},  {79, 2, 1, 2},
  };
  for (const Case& c : cases) {
    ScriptedConsole s;
    s.console.tabToColumn(c.startColumn + 1);
    s.console.writeText(std::string(c.length, 'x'));
    EXPECT_EQ(s.console.screen().cursorRow, c.expectedRow) << c.startColumn << "+" << c.length;
    EXPECT_EQ(s.console.column(Channel::screen), c.expectedColumnAfter)
        << c.startColumn << "+" << c.length;
  }
}

TEST(NextZone, MovesToTheNextFourteenColumnZoneOrEndsTheLine) {
  struct Case {
    int fromColumn;  // 1-based
    int toColumn;    // 1-based; 0 means the line was ended
  };
  const Case cases[] = {{1, 15},  {15, 29}, {29, 43}, {43, 57}, {2, 15},
                        {51, 57}, {56, 57}, {57, 0},  {58, 0},  {67, 0}};
  for (const Case& c : cases) {
    ScriptedConsole s;
    s.console.tabToColumn(c.fromColumn);
    s.console.nextZone();
    if (c.toColumn == 0) {
      EXPECT_EQ(s.console.screen().cursorRow, 1) << "from " << c.fromColumn;
      EXPECT_EQ(s.console.column(Channel::screen), 0) << "from " << c.fromColumn;
    } else {
      EXPECT_EQ(s.console.screen().cursorRow, 0) << "from " << c.fromColumn;
      EXPECT_EQ(s.console.column(Channel::screen) + 1, c.toColumn) << "from " << c.fromColumn;
    }
  }
}

TEST(TabToColumn, WritesBlanksUpToTheColumnOrStartsANewLine) {
  ScriptedConsole s;
  s.console.tabToColumn(20);
  s.console.writeText("A");
  EXPECT_EQ(s.console.screen().row(0), std::string(19, ' ') + "A");

  s.console.tabToColumn(21);  // already there: nothing written
  s.console.writeText("B");
  EXPECT_EQ(s.console.screen().row(0), std::string(19, ' ') + "AB");

  ScriptedConsole past;
  past.console.tabToColumn(60);
  past.console.tabToColumn(55);
  EXPECT_EQ(past.console.screen().cursorRow, 1);
  EXPECT_EQ(past.console.column(Channel::screen), 54);

  ScriptedConsole wrap;  // columns count modulo the line; below 1 counts as 1
  wrap.console.tabToColumn(85);
  EXPECT_EQ(wrap.console.column(Channel::screen), 4);
  wrap.console.tabToColumn(0);
  EXPECT_EQ(wrap.console.screen().cursorRow, 1);
  EXPECT_EQ(wrap.console.column(Channel::screen), 0);
}

TEST(Screen, ScrollsUpWhenWrittenPastTheLastLine) {
  ScriptedConsole s;
  for (int i = 1; i <= 26; ++i) {
    s.console.writeText("line " + std::to_string(i));
    s.console.endLine();
  }
  EXPECT_EQ(s.console.screen().row(0), "line 3");
  EXPECT_EQ(s.console.screen().row(23), "line 26");
  EXPECT_EQ(s.console.screen().row(24), "");
  EXPECT_EQ(s.console.screen().cursorRow, 24);

  s.console.clearScreen();
  EXPECT_SCREEN({}, s.screenText());
  EXPECT_EQ(s.console.screen().cursorRow, 0);
}

TEST(MoveCursorTo, PlacesTheNextItem) {
  ScriptedConsole s;
  s.console.moveCursorTo(3, 45);
  s.console.writeText("Er     = ");
  EXPECT_EQ(s.console.screen().row(2), std::string(44, ' ') + "Er     =");
  EXPECT_EQ(s.console.column(Channel::screen), 53);
}

TEST(Printer, IsAByteStreamWithItsOwnColumnAndCrLfLineEnds) {
  ScriptedConsole s;
  s.console.writeText("screen");
  s.console.tabToColumn(Channel::printer, 9);
  s.console.writeText(Channel::printer, "Pump depth ");
  s.console.writeNumber(Channel::printer, 5000.0f);
  s.console.nextZone(Channel::printer);
  s.console.writeText(Channel::printer, "x");
  s.console.endLine(Channel::printer);
  s.console.writeText(Channel::printer, "\f");
  s.console.endLine(Channel::printer);
  EXPECT_EQ(s.console.printerOutput(),
            "        Pump depth  5000 " + std::string(3, ' ') + "x\r\n\f\r\n");
  EXPECT_EQ(s.console.screen().row(0), "screen");  // the screen is not touched
  EXPECT_EQ(s.console.column(Channel::screen), 6);
  EXPECT_EQ(s.console.takePrinterOutput().size(), 34u);
  EXPECT_EQ(s.console.printerOutput(), "");
}

TEST(Keyboard, TypeAheadIsKeptAndTakenInOrder) {
  ScriptedConsole s;
  EXPECT_EQ(s.console.pollKey(), "");
  s.backend.typeKeys({"a", keys::up});
  EXPECT_EQ(s.console.waitForKey(), "a");
  EXPECT_EQ(s.console.pollKey(), std::string("\0H", 2));
  EXPECT_EQ(s.console.pollKey(), "");
  EXPECT_THROW(s.console.waitForKey(), InputEnded);
}

// Typed lines and what askNumber stores, with the "Redo from start" and
// "Overflow" answers they draw before a line passes.
TEST(AskNumber, AcceptsTheNumberGrammarAndAsksAgainOtherwise) {
  struct Case {
    std::vector<std::string> lines;
    float stored;
    int redos;
    int overflows;
  };
  const Case cases[] = {
      {{""}, 0.0f, 0, 0},
      {{"   "}, 0.0f, 0, 0},
      {{"  5000  "}, 5000.0f, 0, 0},
      {{"\t-2.5"}, -2.5f, 0, 0},
      {{"+.5"}, 0.5f, 0, 0},
      {{"5."}, 5.0f, 0, 0},
      {{"1.06"}, 1.06f, 0, 0},
      {{"0.1"}, 0.1f, 0, 0},
      {{"1.5E3"}, 1500.0f, 0, 0},
      {{"1.5d+3"}, 1500.0f, 0, 0},
      {{"25e-1"}, 2.5f, 0, 0},
      {{"1E"}, 1.0f, 0, 0},
      {{"&H1F"}, 31.0f, 0, 0},
      {{"&hff"}, 255.0f, 0, 0},
      {{"&O17"}, 15.0f, 0, 0},
      {{"&17"}, 15.0f, 0, 0},
      {{"1e-50"}, 0.0f, 0, 0},
      {{"3.4028235e38"}, 3.4028235e38f, 0, 0},
      {{"12abc", "7"}, 7.0f, 1, 0},
      {{"1,2", "3"}, 3.0f, 1, 0},
      {{"1 2", "4"}, 4.0f, 1, 0},
      {{"5\t", "6"}, 6.0f, 1, 0},
      {{"abc", ".", "--5", "&", "&H", "&8", ""}, 0.0f, 6, 0},
      {{"1e39", "2"}, 2.0f, 1, 1},
      {{"-1e39", "&H" + std::string(40, 'F'), "9"}, 9.0f, 2, 2},
  };
  for (const Case& c : cases) {
    ScriptedConsole s;
    for (const std::string& line : c.lines) s.backend.typeLine(line);
    float target = 42.0f;
    s.console.askNumber("? ", target);
    EXPECT_EQ(target, c.stored) << c.lines.front();
    EXPECT_EQ(s.backend.pendingKeys(), 0u) << c.lines.front();
    const std::string text = s.screenText();
    int redos = 0, overflows = 0;
    for (const std::string& row : splitRows(text)) {
      redos += row == "Redo from start";
      overflows += row == "Overflow";
    }
    EXPECT_EQ(redos, c.redos) << c.lines.front();
    EXPECT_EQ(overflows, c.overflows) << c.lines.front();
  }
}

TEST(AskNumber, KeepsTheTargetUntilALinePassesAndShowsTheDialogue) {
  ScriptedConsole s;
  s.backend.typeLine("12x");
  s.backend.typeLine("1e40");
  float target = 42.0f;
  EXPECT_THROW(s.console.askNumber("Enter Depth of Pump ", target), InputEnded);
  EXPECT_EQ(target, 42.0f);
  EXPECT_SCREEN((std::vector<std::string>{"Enter Depth of Pump 12x", "Redo from start",
                                          "Enter Depth of Pump 1e40", "Overflow", "Redo from start",
                                          "Enter Depth of Pump"}),
                s.screenText());
}

TEST(AskWord, ReadsOneItemAndAsksAgainWhenMoreFollows) {
  struct Case {
    std::vector<std::string> lines;
    std::string stored;
    int redos;
  };
  const Case cases[] = {
      {{" c "}, "c", 0},
      {{""}, "", 0},
      {{"  two words  "}, "two words", 0},
      {{"\"a,b\""}, "a,b", 0},
      {{"\"  quoted  \"  "}, "  quoted  ", 0},
      {{"\"open"}, "open", 0},
      {{"a,b", "K"}, "K", 1},
      {{"x,", "\"ab\"x", "D"}, "D", 2},
  };
  for (const Case& c : cases) {
    ScriptedConsole s;
    for (const std::string& line : c.lines) s.backend.typeLine(line);
    std::string target = "before";
    s.console.askWord("Enter Rod Type- K,C,D,S ", target);
    EXPECT_EQ(target, c.stored) << c.lines.front();
    int redos = 0;
    for (const std::string& row : splitRows(s.screenText())) redos += row == "Redo from start";
    EXPECT_EQ(redos, c.redos) << c.lines.front();
  }
}

TEST(AskLine, StoresTheWholeLineAsTyped) {
  ScriptedConsole s;
  s.backend.typeLine("  Smith, J. \"B\" , ");
  std::string target;
  s.console.askLine("Enter Operators Name ", target);
  EXPECT_EQ(target, "  Smith, J. \"B\" , ");
  EXPECT_EQ(s.console.screen().row(0), "Enter Operators Name   Smith, J. \"B\" ,");
  EXPECT_EQ(s.console.screen().cursorRow, 1);
  EXPECT_EQ(s.console.column(Channel::screen), 0);
}

// A text answer typed on standard input, where any byte can arrive: every
// control character is kept as the '?' a terminal shows for it, in the
// answer, on the screen and in what is written to standard output, so an
// escape sequence in a name can neither retitle a window nor clear a screen
// or split a printed page.
TEST(AskLine, KeepsEachControlCharacterOfATypedTextAsAQuestionMark) {
  struct Case {
    std::string typed;
    std::string stored;
    std::string echoed;  // the screen row after the prompt "> "
  };
  const Case cases[] = {
      {"Smith, J.", "Smith, J.", "> Smith, J."},
      {"\x1b]2;title\a", "?]2;title?", "> ?]2;title?"},
      {"\x1b[2JSmith", "?[2JSmith", "> ?[2JSmith"},
      {"Well\f7", "Well?7", "> Well?7"},
      {"bell\a\a", "bell??", "> bell??"},
      {"tab\there", "tab?here", "> tab here"},  // echoed as the line editor echoes a tab
      {std::string("nul\0end", 7), "nul?end", "> nul?end"},
      {"del\x7f", "del?", "> del?"},
      {"in\rside\x01\x1f", "in?side??", "> in?side??"},
      {"Pe\xc3\xb1"
       "a",
       "Pe\xc3\xb1"
       "a",
       "> Pe\xc3\xb1"
       "a"},  // UTF-8 text is not a control
  };
  for (const Case& c : cases) {
    std::istringstream in(c.typed + "\n");
    std::ostringstream out;
    StreamConsole streams(in, out);
    Console console(streams);
    std::string stored = "before";
    console.askLine("> ", stored);
    streams.writeScreenIfChanged();
    const std::string shown = testing::PrintToString(c.typed);
    EXPECT_EQ(stored, c.stored) << shown;
    EXPECT_EQ(console.screen().row(0), c.echoed) << shown;
    for (char byte : out.str()) {
      const auto code = static_cast<unsigned char>(byte);
      EXPECT_TRUE(byte == '\n' || (code >= 32 && code != 127))
          << shown << ": standard output carries byte " << int(code);
    }
  }
}

// The word grammar is read on the line as typed (tabs are blanks, quotes
// hold commas); only the word kept has its control characters replaced.
TEST(AskWord, KeepsEachControlCharacterOfTheWordAsAQuestionMark) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  const Case cases[] = {
      {" \tD\t ", "D"},
      {"\"\x1b[1mK\"", "?[1mK"},
      {"\a", "?"},
      {"y\x1b", "y?"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.typed + "\n");
    std::ostringstream out;
    StreamConsole streams(in, out);
    Console console(streams);
    std::string stored = "before";
    console.askWord("> ", stored);
    EXPECT_EQ(stored, c.stored) << testing::PrintToString(c.typed);
  }
}

TEST(LineEditor, EditsWithBackspaceIgnoresOtherKeysAndStopsAt255Characters) {
  ScriptedConsole s;
  s.backend.typeKeys({"1", "2", keys::backspace, "3", keys::up, keys::escape, keys::function(1),
                      "4", keys::enter});
  std::string line;
  s.console.askLine("> ", line);
  EXPECT_EQ(line, "134");
  EXPECT_EQ(s.console.screen().row(0), "> 134");

  ScriptedConsole empty;  // Backspace on an empty line takes nothing back, not even the prompt
  empty.backend.typeKeys({keys::backspace, keys::backspace, "k", keys::enter});
  empty.console.askLine("> ", line);
  EXPECT_EQ(line, "k");
  EXPECT_EQ(empty.console.screen().row(0), "> k");

  ScriptedConsole longLine;
  longLine.backend.typeLine(std::string(300, '7'));
  longLine.console.askLine("", line);
  EXPECT_EQ(line, std::string(255, '7'));
  EXPECT_EQ(longLine.console.screen().row(3), std::string(15, '7'));
  EXPECT_EQ(longLine.console.screen().cursorRow, 4);

  ScriptedConsole wrapped;  // Backspace across the end of a screen row
  for (int i = 0; i < 78; ++i) wrapped.backend.typeKey("a");
  wrapped.backend.typeKeys({"b", keys::backspace, "c", keys::enter});
  wrapped.console.askLine("> ", line);
  EXPECT_EQ(line, std::string(78, 'a') + "c");
  EXPECT_EQ(wrapped.console.screen().row(1), "c");
}

TEST(LineEditor, DoesNotTouchTheNumberAfterTooLongALine) {
  ScriptedConsole s;
  s.backend.typeLine("12" + std::string(300, ' ') + "x");  // the x is beyond the editor's limit
  float value = 0;
  s.console.askNumber("", value);
  EXPECT_EQ(value, 12.0f);
}

}  // namespace

}  // namespace rodpump
