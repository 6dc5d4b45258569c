#include "dialogue/program_flow.h"

#include <chrono>
#include <string>

#include "dialogue/calculation_sequence.h"
#include "dialogue/settings_menu.h"
#include "dialogue/well_entry.h"
#include "roddata/rod_percentage_pages.h"

namespace {

void emptyLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.endLine();
}

void line(Console& console, std::string_view text) {
  console.writeText(text);
  console.endLine();
}

// The banner: B, P and S for beam pumping system, block letters eleven
// columns wide and nine lines high.  Each line of a letter is a horizontal
// stroke ('-': six asterisks with a blank between each two), a vertical
// stroke in its first column ('<'), its last column ('>'), both ('|'), or
// nothing (' ').
struct BannerLetter {
  int firstColumn;  // 1-based
  std::string_view strokes;
};
constexpr BannerLetter bannerLetters[3] = {
    {15, "-|||-|||-"},
    {35, "-|||-<<< "},
    {54, "-<<<->>>-"},
};
constexpr int bannerLetterWidth = 11;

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
    text.resize(letter.firstColumn - 1, ' ');
    text += cells;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Long enough to read the title, short enough not to be in the way.  Keys
// typed meanwhile stay in the keyboard buffer.
constexpr std::chrono::milliseconds titlePause{1000};

}  // namespace

Screen showTitleScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  emptyLines(console, 5);
  for (int i = 0; i < 9; ++i) line(console, bannerLine(i));
  emptyLines(console, 3);
  line(console, "                             Computer software");
  line(console, "                   for the design of beam pumping systems");
  console.pause(titlePause);
  return Screen::programRange;
}

Screen showProgramRangeScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  emptyLines(console, 4);
  line(console, "     This program runs for Valid API rod strings of 44 54 55 64 65 66");
  line(console, "     75 76 77 85 86 87 88 96 97 98 99 107 108 109 1010 and plunger diameters");
  line(console, "     recommended in the table of rod percentages included in the program.");
  console.endLine();
  line(console, "     Minimum  trapping is provided in the program; therefore, any");
  line(console, "     data entry that is out of range will results in an overflow");
  line(console, "     in the displayed results. If this happens you must start over");
  line(console, "     with data that is within the range of the program.");
  emptyLines(console, 2);
  line(console, "     rodpump: sucker-rod string and pumping unit design by API RP 11L,");
  console.endLine();
  line(console, "     with the Mills method for cases beyond the range of its charts.");
  console.endLine();
  line(console, "     Written and maintained by the rodpump developers.");
  line(console, "     any key");
  console.waitForKey();
  return Screen::notice;
}

Screen showNoticeScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.endLine();
  line(console, "                               ***NOTICE***");
  emptyLines(console, 2);
  line(console, "              We cannot and we do not guarantee the accuracy or");
  line(console, "              correctness of any interpretations and we shall not");
  line(console, "              be liable or responsible for any loss, cost, damages");
  line(console, "              or expense incurred or sustained by anyone resulting");
  line(console, "              from the use of this program.");
  console.endLine();
  line(console, "              Absolute compatibility with RP11-L can be assured");
  line(console, "              by selecting option 2 from the main menu.");
  console.endLine();
  line(console, "              The range of RP11-L will be extended slightly by");
  line(console, "              extrapolating Fo/Skr from a maximum of 0.5 to 0.6");
  line(console, "              by selecting option 3 from the main menu.");
  emptyLines(console, 3);
  line(console, "              any key");
  console.waitForKey();
  return Screen::mainMenu;
}

Screen runMainMenu(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  emptyLines(console, 4);
  line(console, "                                Main menu");
  emptyLines(console, 4);
  line(console, "                  0-Exit program");
  line(console, "                  1-Display tables of plungers and rod percentages");
  line(console, "                  2-Calculate with absolute RP11-L compatibility");
  line(console, "                  3-Calculate with extended depth capability");
  emptyLines(console, 4);
  line(console, "Select");

  // Keys are texts compared by character code: "4" and above (letters
  // included) show the menu again, while keys below "0" (Enter, Escape,
  // extended keys, punctuation) start a case in the mode already chosen.
  const std::string key = console.waitForKey();
  if (key == "0") {
    console.clearScreen();
    return Screen::exit;
  }
  if (key == "1") return Screen::rodPercentageTables;
  if (key == "2") session.foSkrLimit = 0.5f;
  if (key == "3") session.foSkrLimit = 0.6f;
  if (key > "3") return Screen::mainMenu;
  return Screen::wellEntry;
}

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

int runProgram(Session& session, Screen first) {
  for (Screen screen = first; screen != Screen::exit;) screen = runScreen(screen, session);
  return 0;
}
