#include "screens/message_screens.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "console/stream_console.h"
#include "design/case_calculation.h"
#include "golden_screen.h"
#include "report_session.h"
#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"
#include "worked_example.h"

namespace rodpump {

namespace {

// Cases the calculation cannot carry through, from a new run, and the items
// of the settings menu that lead to the quantity each fault names.
TEST(FaultInputs, NameTheItemsBehindTheFailedQuantity) {
  struct Case {
    const char* name;
    void (*change)(WellCase&);
    std::vector<std::string_view> inputs;
  };
  const Case cases[] = {
      {"no stroke", [](WellCase& c) { c.strokeLength = 0; }, {"6-Stroke length"}},
      {"no pump depth",
       [](WellCase& c) {
         c.pumpDepth = 0;
         c.fluidLevel = 0;
       },
       {"3-Pump depth", "5-Plunger dia.", "7-API rod designation"}},
      {"a rod number the table does not list",
       [](WellCase& c) { c.rodNumber = 78; },
       {"3-Pump depth", "5-Plunger dia.", "7-API rod designation"}},
      {"a negative pumping speed",
       [](WellCase& c) { c.strokesPerMinute = -5; },
       {"3-Pump depth", "10-Strokes/min."}},
      {"a fluid load beyond the float range",
       [](WellCase& c) {
         c.plungerDiameter = 4;
         c.fluidLevel = 3e38f;
         c.pumpDepth = 3e38f;
       },
       {"4-Fluid level", "5-Plunger dia.", "9-Specific gravity"}},
      {"a stroke beyond the float range",
       [](WellCase& c) { c.strokeLength = 3e38f; },
       {"2-Anchored (y/n)", "3-Pump depth", "4-Fluid level", "5-Plunger dia.", "6-Stroke length",
        "7-API rod designation", "9-Specific gravity", "10-Strokes/min."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellCase wellCase = workedExample();
    c.change(wellCase);
    CaseRecords records{wellCase, {}, 0, {}};
    const CalculationFault fault = calculateCase(records, 0.5f).fault;
    ASSERT_TRUE(fault);
    SCOPED_TRACE(fault.message);
    EXPECT_EQ(inputsToCheck(fault), c.inputs);
  }
}

// The items follow the quantity and the kind of fault, never the wording:
// the fluid load is not the load ratio, Skr is named only as a zero divisor,
// and a reworded message names the same items.
TEST(FaultInputs, FollowTheQuantityNotTheMessage) {
  const std::vector<std::string_view> fluidLoad{"4-Fluid level", "5-Plunger dia.",
                                                "9-Specific gravity"};
  EXPECT_EQ(inputsToCheck({"any words", FaultKind::outOfRange, FaultQuantity::fo}), fluidLoad);
  EXPECT_EQ(inputsToCheck({"any words", FaultKind::outOfRange, FaultQuantity::foOverSkr}).size(),
            8u);
  EXPECT_EQ(inputsToCheck({"Fo", FaultKind::divisionByZero, FaultQuantity::skr}),
            (std::vector<std::string_view>{"6-Stroke length"}));
  EXPECT_EQ(inputsToCheck({"Skr is zero", FaultKind::outOfRange, FaultQuantity::skr}).size(), 8u);
}

// The line that tells a user kept waiting by the printer what is going on
// and for how long at most, on the blank screen the report leaves; the time
// is the delivery's own limit, in whole seconds.
TEST(PrinterWaitNotice, SaysWhatHappensAndForHowLong) {
  struct Case {
    std::chrono::milliseconds limit;
    const char* secondLine;
  };
  for (const Case& c : {Case{std::chrono::seconds(60), "     not finish within 60 seconds."},
                        Case{std::chrono::milliseconds(300), "     not finish within 1 second."}}) {
    SCOPED_TRACE(c.secondLine);
    ScriptedConsole scripted;
    showPrinterWaitNotice(scripted.console, c.limit);
    EXPECT_SCREEN((std::vector<std::string>{
                      "",
                      "",
                      "",
                      "",
                      "     Handing the page to the printer; it is saved to a file if that does",
                      c.secondLine,
                  }),
                  scripted.screenText());
    EXPECT_EQ(scripted.backend.screensAtWaits().size(), 0u);
  }
}

// The two screens that may come last before the program ends, shown at once
// on a plain stream, which otherwise writes a screen only when the program
// waits for input (none is given here: a read would end the test).
TEST(PrinterWaitNotice, NoticeAndPageLeftAtEndAreWrittenWithoutWaiting) {
  std::istringstream noInput;
  std::ostringstream out;
  StreamConsole streams(noInput, out);
  Console console(streams);
  showPrinterWaitNotice(console, std::chrono::seconds(60));
  EXPECT_NE(out.str().find("     Handing the page to the printer;"), std::string::npos)
      << out.str();
  out.str("");
  showPageLeftAtEndScreen(console, "the print spooler \"lp\" was stopped", "/tmp/p.txt");
  EXPECT_EQ(out.str(),
            "\n\n\n\n"
            "     The page was not printed:\n"
            "\n"
            "     The print spooler \"lp\" was stopped.\n"
            "\n"
            "     It was saved to the file\n"
            "     /tmp/p.txt\n" +
                std::string(80, '-') + "\n");
}

// Text from outside reaches the screen with its control characters shown as
// \xNN: an escape sequence in a spooler's message or in the name of the
// folder the page was saved in cannot act on the terminal.
TEST(UndeliveredPageScreen, ShowsOutsideTextWithItsControlCharactersVisible) {
  ScriptedConsole scripted;
  scripted.backend.typeKey("x");
  showUndeliveredPageScreen(scripted.console,
                            "the print spooler \"lp\" refused the page: \x1b[2J\x07",
                            "/tmp/a\x1b[31m/rodpump-page-20261220-030405.txt");
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "     The page was not printed:",
                    "",
                    "     The print spooler \"lp\" refused the page: \\x1b[2J\\x07.",
                    "",
                    "     It was saved to the file",
                    "     /tmp/a\\x1b[31m/rodpump-page-20261220-030405.txt",
                    "",
                    "",
                    "",
                    "     any key",
                }),
                scripted.backend.screensAtWaits().back());
}

}  // namespace

}  // namespace rodpump
