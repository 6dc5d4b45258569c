/*
 * Checks how curses key codes turn into the program's key texts and when a terminal counts as
 * large enough for the 80 by 25 screen. The key tests feed codes to keyTextOfCursesKey and look at
 * the optional text that comes back: nothing, one byte, or a zero byte followed by a scan code.
 * The size tests pass plain numbers, so no curses screen is opened, and the tests share no state.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/terminal_console.h"

namespace rodpump {

namespace {

// Writes each byte as a decimal number, so zero and control bytes stay readable in a failure: F1
// shows as <0><59>. An empty text gives an empty string, which stays distinct from "(nothing)".
std::string shown(const std::optional<std::string>& text) {
  if (!text) return "(nothing)";
  std::string out;
  // The unsigned type makes byte 0xff print as 255, not as -1 where char is signed.
  for (unsigned char c : *text) out += "<" + std::to_string(c) + ">";
  return out;
}

struct KeyCase {
  const char* name;
  int code;
  std::optional<std::string> expected;
};

TEST(TerminalKeys, CursesKeysGiveThePcKeyTexts) {
  // Two-byte texts are built with an explicit length, because a string made from a bare literal
  // would end at its leading zero byte.
  const KeyCase cases[] = {
      {"letter", 'a', "a"},
      {"capital", 'Y', "Y"},
      {"digit", '0', "0"},
      {"blank", ' ', " "},
      {"carriage return", 13, keys::enter},
      {"line feed", 10, keys::enter},
      {"keypad Enter", KEY_ENTER, keys::enter},
      {"Escape", 27, keys::escape},
      {"Tab", 9, keys::tab},
      {"Ctrl-H", 8, keys::backspace},
      {"DEL byte", 127, keys::backspace},
      {"Backspace key", KEY_BACKSPACE, keys::backspace},
      {"top byte", 255, std::string(1, '\xff')},
      {"Ctrl-@", 0, keys::extended(3)},
      {"Up", KEY_UP, keys::up},
      {"Down", KEY_DOWN, keys::down},
      {"Left", KEY_LEFT, keys::left},
      {"Right", KEY_RIGHT, keys::right},
      {"Home", KEY_HOME, keys::home},
      {"End", KEY_END, keys::end},
      {"Page Up", KEY_PPAGE, keys::pageUp},
      {"Page Down", KEY_NPAGE, keys::pageDown},
      {"Insert", KEY_IC, keys::insert},
      {"Delete", KEY_DC, keys::del},
      {"keypad upper left", KEY_A1, keys::home},
      {"keypad upper right", KEY_A3, keys::pageUp},
      {"keypad lower left", KEY_C1, keys::end},
      {"keypad lower right", KEY_C3, keys::pageDown},
      {"Shift-Tab", KEY_BTAB, std::string("\0\x0f", 2)},
      {"F1", KEY_F(1), std::string("\0\x3b", 2)},
      {"F2", KEY_F(2), std::string("\0\x3c", 2)},
      {"F10", KEY_F(10), std::string("\0\x44", 2)},
      {"F11", KEY_F(11), std::string("\0\x85", 2)},
      {"F12", KEY_F(12), std::string("\0\x86", 2)},
      {"F13 has no PC key", KEY_F(13), std::nullopt},
      {"resize event", KEY_RESIZE, std::nullopt},
      {"mouse event", KEY_MOUSE, std::nullopt},
      {"keypad centre", KEY_B2, std::nullopt},
      {"Help key", KEY_HELP, std::nullopt},
      {"no key", ERR, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(shown(keyTextOfCursesKey(c.code)), shown(c.expected)) << c.name;
  }
}

TEST(TerminalKeys, FunctionKeysRunThroughScanCodes59To68) {
  for (int n = 1; n <= 10; ++n) {
    // F1 gives 58 + 1 = 59 and F10 gives 68; F11 and F12 lie outside this run, at 0x85 and 0x86 in
    // the table above.
    EXPECT_EQ(shown(keyTextOfCursesKey(KEY_F(n))), shown(std::string(1, '\0') + char(58 + n)))
        << "F" << n;
  }
}

TEST(TerminalKeys, EveryOtherByteIsItsOwnKeyText) {
  for (int code = 1; code < 256; ++code) {
    // These three become Enter or Backspace. Bytes 8, 9 and 27 stay in the loop, so Backspace, Tab
    // and Escape must equal their own bytes.
    if (code == 10 || code == 13 || code == 127) continue;
    EXPECT_EQ(shown(keyTextOfCursesKey(code)), shown(std::string(1, static_cast<char>(code))))
        << "byte " << code;
  }
}

// Whatever curses reports beyond plain bytes, the program sees nothing, Enter,
// Backspace, or an extended key text: code 0 and a scan code.
TEST(TerminalKeys, NoCursesCodeGivesAMalformedKeyText) {
  for (int code = KEY_MIN; code <= KEY_MAX + 64; ++code) {
    std::optional<std::string> text = keyTextOfCursesKey(code);
    if (!text || *text == keys::enter || *text == keys::backspace) continue;
    // Stops the test here on a wrong length, since the checks below index both bytes.
    ASSERT_EQ(text->size(), 2u) << "curses code " << code;
    EXPECT_EQ((*text)[0], '\0') << "curses code " << code;
    EXPECT_NE((*text)[1], '\0') << "curses code " << code;
  }
}

TEST(TerminalSize, TheWholeVirtualScreenMustFit) {
  struct SizeCase {
    int columns, lines;
    bool largeEnough;
  };
  // Each dimension must suffice by itself: 300 by 10 has more cells than 80 by 25 and still fails.
  const SizeCase cases[] = {
      {80, 25, true},  {81, 26, true},  {200, 60, true}, {79, 25, false},
      {80, 24, false}, {79, 24, false}, {0, 0, false},   {300, 10, false},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(terminalIsLargeEnough(c.columns, c.lines), c.largeEnough)
        << c.columns << "x" << c.lines;
  }
}

TEST(TerminalSize, TheNoticeSaysWhatIsNeededAndWhatThereIs) {
  const std::string notice = terminalTooSmallNotice(60, 20);
  for (const char* part : {"at least 80 columns by 25 lines", "this one is 60 columns by 20 lines",
                           "Enlarge it to continue"}) {
    EXPECT_NE(notice.find(part), std::string::npos) << part << " missing from: " << notice;
  }
  const std::string shortOne = terminalTooSmallNotice(80, 7);
  EXPECT_NE(shortOne.find("this one is 80 columns by 7 lines"), std::string::npos) << shortOne;
}

}  // namespace

}  // namespace rodpump
