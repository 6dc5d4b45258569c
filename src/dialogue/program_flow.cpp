/*
 * Drives the program as a chain of screens: runProgram passes the current Screen and the Session
 * to runScreen, whose result is the next one to run, until Screen::exit ends the loop. The title,
 * range and notice screens follow one another to the main menu, the hub for the tables, a new case
 * or leaving. What must outlast one screen lives in the Session, such as the Fo/Skr limit that the
 * main menu sets and runCalculation later hands to the calculation.
 */
#include "dialogue/program_flow.h"

#include <chrono>
#include <string>

#include "design/range_handling.h"
#include "dialogue/calculation_sequence.h"
#include "dialogue/settings_menu.h"
#include "dialogue/well_entry.h"
#include "screens/rod_percentage_pages.h"

namespace rodpump {

namespace {

// The banner: B, P and S for beam pumping system, block letters eleven
// columns wide and nine lines high.  Each line of a letter is a horizontal
// stroke ('-': six asterisks with a blank between each two), a vertical
// stroke in its first column ('<'), its last column ('>'), both ('|'), or
// nothing (' ').
struct BannerLetter {
  // Columns must rise from letter to letter by at least bannerLetterWidth, because bannerLine
  // builds the line from left to right. B covers columns 15 to 25, P 35 to 45 and S 54 to 64.
  int firstColumn;  // 1-based
  // One character for each banner line, so all three texts need the nine characters that
  // showTitleScreen indexes, the closing blank of P included.
  std::string_view strokes;
};
constexpr BannerLetter bannerLetters[3] = {
    {15, "-|||-|||-"},
    {35, "-|||-<<< "},
    {54, "-<<<->>>-"},
};
// Must equal the length of the asterisk row in bannerLine, which replaces the blank cells whole.
constexpr int bannerLetterWidth = 11;

// Takes a lineIndex from 0 to 8 and puts together that line of all three letters, side by side.
std::string bannerLine(int lineIndex) {
  std::string text;
  for (const BannerLetter& letter : bannerLetters) {
    std::string cells(bannerLetterWidth, ' ');
    switch (letter.strokes[lineIndex]) {
      case '-':
        cells = "* * * * * *";
        break;
      case '<':
        cells.front() = '*';
        break;
      case '>':
        cells.back() = '*';
        break;
      case '|':
        cells.front() = cells.back() = '*';
        break;
    }
    // Pads with blanks up to the column before the letter. After B the text is 25 long, so P, at
    // column 35, first widens it to 34. A letter that started further left would make resize cut
    // off cells already drawn.
    text.resize(letter.firstColumn - 1, ' ');
    text += cells;
  }
  // Drops trailing blanks. On the second line S has only its left stroke, so the text ends at
  // column 54 instead of 64.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Long enough to read the title, short enough not to be in the way.  Keys
// typed meanwhile stay in the keyboard buffer.
constexpr std::chrono::milliseconds titlePause{1000};

}  // namespace

// Moves on by itself after the pause, unlike the two screens after it, which wait for a key.
Screen showTitleScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.emptyLines(5);
  for (int i = 0; i < 9; ++i) console.writeLine(bannerLine(i));
  console.emptyLines(3);
  console.writeLine("                             Computer software");
  console.writeLine("                   for the design of beam pumping systems");
  console.pause(titlePause);
  return Screen::programRange;
}

Screen showProgramRangeScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.emptyLines(4);
  console.writeLine("     This program runs for Valid API rod strings of 44 54 55 64 65 66");
  console.writeLine("     75 76 77 85 86 87 88 96 97 98 99 107 108 109 1010 and plunger diameters");
  console.writeLine("     recommended in the table of rod percentages included in the program.");
  console.endLine();
  console.writeLine("     Minimum  trapping is provided in the program; therefore, any");
  console.writeLine("     data entry that is out of range will results in an overflow");
  console.writeLine("     in the displayed results. If this happens you must start over");
  console.writeLine("     with data that is within the range of the program.");
  console.emptyLines(2);
  console.writeLine("     rodpump: sucker-rod string and pumping unit design by API RP 11L,");
  console.endLine();
  console.writeLine("     with the Mills method for cases beyond the range of its charts.");
  console.endLine();
  console.writeLine("     Written and maintained by the rodpump developers.");
  console.writeLine("     any key");
  console.waitForKey();
  return Screen::notice;
}

Screen showNoticeScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.endLine();
  console.writeLine("                               ***NOTICE***");
  console.emptyLines(2);
  console.writeLine("              We cannot and we do not guarantee the accuracy or");
  console.writeLine("              correctness of any interpretations and we shall not");
  console.writeLine("              be liable or responsible for any loss, cost, damages");
  console.writeLine("              or expense incurred or sustained by anyone resulting");
  console.writeLine("              from the use of this program.");
  console.endLine();
  // The option numbers in this text and the next paragraph must stay in step with the keys that
  // runMainMenu tests.
  console.writeLine("              Absolute compatibility with RP11-L can be assured");
  console.writeLine("              by selecting option 2 from the main menu.");
  console.endLine();
  console.writeLine("              The range of RP11-L will be extended slightly by");
  console.writeLine("              extrapolating Fo/Skr from a maximum of 0.5 to 0.6");
  console.writeLine("              by selecting option 3 from the main menu.");
  console.emptyLines(3);
  console.writeLine("              any key");
  console.waitForKey();
  return Screen::mainMenu;
}

Screen runMainMenu(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.emptyLines(4);
  console.writeLine("                                Main menu");
  console.emptyLines(4);
  console.writeLine("                  0-Exit program");
  console.writeLine("                  1-Display tables of plungers and rod percentages");
  console.writeLine("                  2-Calculate with absolute RP11-L compatibility");
  console.writeLine("                  3-Calculate with extended depth capability");
  console.emptyLines(4);
  console.writeLine("Select");

  // Keys are texts compared by character code: "4" and above (letters
  // included) show the menu again, while keys below "0" (Enter, Escape,
  // extended keys, punctuation) start a case in the mode already chosen.
  const std::string key = console.waitForKey();
  if (key == "0") {
    console.clearScreen();
    return Screen::exit;
  }
  if (key == "1") return Screen::rodPercentageTables;
  // Choosing a mode only stores the limit and then falls through to the well entry below. The
  // limit stays in the session, so recalculating from the settings menu uses it until 2 or 3 is
  // chosen here again.
  if (key == "2") session.foSkrLimit = strictFoSkrLimit;
  if (key == "3") session.foSkrLimit = extendedFoSkrLimit;
  if (key > "3") return Screen::mainMenu;
  return Screen::wellEntry;
}

// Maps each Screen to its function. The switch has no default, so a compiler that checks enum
// switches can point out a new Screen left without a case.
Screen runScreen(Screen screen, Session& session) {
  switch (screen) {
    case Screen::title:
      return showTitleScreen(session);
    case Screen::programRange:
      return showProgramRangeScreen(session);
    case Screen::notice:
      return showNoticeScreen(session);
    case Screen::mainMenu:
      return runMainMenu(session);
    case Screen::rodPercentageTables:
      showRodPercentageTables(session.console);
      // The tables page does not choose a successor itself, so the way back to the main menu is
      // set here.
      return Screen::mainMenu;
    case Screen::wellEntry:
      return enterWellCase(session);
    case Screen::settingsMenu:
      return runSettingsMenu(session);
    case Screen::calculation:
      return runCalculation(session);
    case Screen::exit:
      break;
  }
  return Screen::exit;
}

// The condition is tested before each screen, so starting with Screen::exit shows nothing. The
// status is 0 however the screens were left.
int runProgram(Session& session, Screen first) {
  for (Screen screen = first; screen != Screen::exit;) screen = runScreen(screen, session);
  return 0;
}

}  // namespace rodpump
