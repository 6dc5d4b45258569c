#include "dialogue/program_flow.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "golden_screen.h"
#include "scripted_console.h"

namespace rodpump {

namespace {

struct Program {
  ScriptedConsole scripted;
  Session session{scripted.console};
};

const std::vector<std::string> mainMenuRows = {
    "",
    "",
    "",
    "",
    "                                Main menu",
    "",
    "",
    "",
    "",
    "                  0-Exit program",
    "                  1-Display tables of plungers and rod percentages",
    "                  2-Calculate with absolute RP11-L compatibility",
    "                  3-Calculate with extended depth capability",
    "",
    "",
    "",
    "",
    "Select",
};

TEST(TitleScreen, ShowsTheBannerAndPausesWithoutTakingAKey) {
  Program p;
  p.scripted.backend.typeKey("x");  // typed during the pause
  EXPECT_EQ(showTitleScreen(p.session), Screen::programRange);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "",
                    "              * * * * * *         * * * * * *        * * * * * *",
                    "              *         *         *         *        *",
                    "              *         *         *         *        *",
                    "              *         *         *         *        *",
                    "              * * * * * *         * * * * * *        * * * * * *",
                    "              *         *         *                            *",
                    "              *         *         *                            *",
                    "              *         *         *                            *",
                    "              * * * * * *                            * * * * * *",
                    "",
                    "",
                    "",
                    "                             Computer software",
                    "                   for the design of beam pumping systems",
                }),
                p.scripted.screenText());
  EXPECT_EQ(p.scripted.backend.totalPause(), std::chrono::milliseconds(1000));
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 1u);

  // The key typed during the pause answers the next screen at once.
  EXPECT_EQ(showProgramRangeScreen(p.session), Screen::notice);
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
}

TEST(ProgramRangeScreen, IsLaidOutLineByLine) {
  Program p;
  p.scripted.backend.typeKey(keys::enter);
  EXPECT_EQ(showProgramRangeScreen(p.session), Screen::notice);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "     This program runs for Valid API rod strings of 44 54 55 64 65 66",
                    "     75 76 77 85 86 87 88 96 97 98 99 107 108 109 1010 and plunger diameters",
                    "     recommended in the table of rod percentages included in the program.",
                    "",
                    "     Minimum  trapping is provided in the program; therefore, any",
                    "     data entry that is out of range will results in an overflow",
                    "     in the displayed results. If this happens you must start over",
                    "     with data that is within the range of the program.",
                    "",
                    "",
                    "     rodpump: sucker-rod string and pumping unit design by API RP 11L,",
                    "",
                    "     with the Mills method for cases beyond the range of its charts.",
                    "",
                    "     Written and maintained by the rodpump developers.",
                    "     any key",
                }),
                p.scripted.screenText());
}

TEST(NoticeScreen, IsLaidOutLineByLine) {
  Program p;
  p.scripted.backend.typeKey(keys::down);  // an extended key passes as well
  EXPECT_EQ(showNoticeScreen(p.session), Screen::mainMenu);
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "                               ***NOTICE***",
                    "",
                    "",
                    "              We cannot and we do not guarantee the accuracy or",
                    "              correctness of any interpretations and we shall not",
                    "              be liable or responsible for any loss, cost, damages",
                    "              or expense incurred or sustained by anyone resulting",
                    "              from the use of this program.",
                    "",
                    "              Absolute compatibility with RP11-L can be assured",
                    "              by selecting option 2 from the main menu.",
                    "",
                    "              The range of RP11-L will be extended slightly by",
                    "              extrapolating Fo/Skr from a maximum of 0.5 to 0.6",
                    "              by selecting option 3 from the main menu.",
                    "",
                    "",
                    "",
                    "              any key",
                }),
                p.scripted.screenText());
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
}

TEST(MainMenu, ShowsItsChoicesAndWaitsBelowSelect) {
  Program p;
  p.scripted.backend.typeKey("9");
  EXPECT_EQ(runMainMenu(p.session), Screen::mainMenu);
  EXPECT_SCREEN(mainMenuRows, p.scripted.screenText());
  EXPECT_EQ(p.scripted.console.screen().cursorRow, 18);
  EXPECT_EQ(p.scripted.console.column(Channel::screen), 0);
}

// Main-menu keys, the screen each leads to and the calculation mode after it,
// starting from a mode already set to `limitBefore`.
TEST(MainMenu, DispatchesOnTheKeyTextInOrder) {
  struct Case {
    std::string key;
    float limitBefore;
    Screen next;
    float limitAfter;
  };
  const Case cases[] = {
      {"1", 0.0f, Screen::rodPercentageTables, 0.0f},
      {"2", 0.0f, Screen::wellEntry, 0.5f},
      {"3", 0.5f, Screen::wellEntry, 0.6f},
      {"2", 0.6f, Screen::wellEntry, 0.5f},
      {"4", 0.5f, Screen::mainMenu, 0.5f},
      {"A", 0.0f, Screen::mainMenu, 0.0f},
      {"a", 0.6f, Screen::mainMenu, 0.6f},
      {":", 0.0f, Screen::mainMenu, 0.0f},
      {"\xe9", 0.0f, Screen::mainMenu, 0.0f},  // codes above 127 sort after "3" too
      {keys::enter, 0.0f, Screen::wellEntry, 0.0f},
      {" ", 0.5f, Screen::wellEntry, 0.5f},
      {keys::escape, 0.6f, Screen::wellEntry, 0.6f},
      {"/", 0.0f, Screen::wellEntry, 0.0f},
      {keys::up, 0.5f, Screen::wellEntry, 0.5f},
      {keys::function(10), 0.0f, Screen::wellEntry, 0.0f},
  };
  for (const Case& c : cases) {
    Program p;
    p.session.foSkrLimit = c.limitBefore;
    p.scripted.backend.typeKey(c.key);
    EXPECT_EQ(runMainMenu(p.session), c.next)
        << "key code " << int(static_cast<unsigned char>(c.key[0]));
    EXPECT_EQ(p.session.foSkrLimit, c.limitAfter)
        << "key code " << int(static_cast<unsigned char>(c.key[0]));
  }
}

TEST(Program, RunsFromTheTitleToExitAndClearsTheScreen) {
  Program p;
  p.scripted.backend.typeKeys({"x", "x", "7", "0"});
  EXPECT_EQ(runProgram(p.session), 0);
  EXPECT_SCREEN({}, p.scripted.screenText());
  EXPECT_EQ(p.scripted.backend.pendingKeys(), 0u);
  // range screen, notice, main menu: "7" shows the menu again, which "0" answers
  EXPECT_EQ(p.scripted.backend.screensAtWaits().size(), 3u);
  EXPECT_TRUE(sameScreen(screenOf(mainMenuRows), p.scripted.backend.screensAtWaits().back()));
}

TEST(Program, RunsALongSessionInConstantStack) {
  // Twenty thousand menu round trips on a thread with a small stack: screens
  // that called each other instead of returning would overflow it.
  struct Run {
    Program p;
    int status = -1;
  } run;
  for (int i = 0; i < 20000; ++i) run.p.scripted.backend.typeKey("5");
  run.p.scripted.backend.typeKey("0");
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* r) -> void* {
                  auto* state = static_cast<Run*>(r);
                  state->status = runProgram(state->p.session, Screen::mainMenu);
                  return nullptr;
                },
                &run),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.p.scripted.backend.pendingKeys(), 0u);
}

}  // namespace

}  // namespace rodpump
