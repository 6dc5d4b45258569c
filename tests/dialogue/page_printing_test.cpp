#include "dialogue/page_printing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <sstream>
#include <string>

#include "console/stream_console.h"
#include "golden_screen.h"
#include "printing/page_delivery.h"
#include "report_session.h"
#include "temporary_directory.h"

namespace rodpump {

namespace {

const std::string page = "        Smith, J.\r\n\f\r\n";

void putPageOnPrinterChannel(Console& console) {
  console.writeText(Channel::printer, "        Smith, J.");
  console.endLine(Channel::printer);
  console.writeText(Channel::printer, "\f");
  console.endLine(Channel::printer);
}

// An outlet that keeps the page a while: it reports that it is still
// waiting, notes the screen at that moment, and answers as told.
class SlowOutlet : public PageOutlet {
 public:
  explicit SlowOutlet(const Console& console) : console_(console) {}
  PageDelivery deliver(std::string_view delivered, DeliveryProgress* progress) override {
    pages.emplace_back(delivered);
    if (progress != nullptr) progress->stillWaiting(std::chrono::seconds(60));
    screenWhileWaiting = console_.screen().text();
    return answer;
  }
  std::vector<std::string> pages;
  std::string screenWhileWaiting;
  PageDelivery answer{true, {}, {}};

 private:
  const Console& console_;
};

const std::vector<std::string> waitNotice = {
    "",
    "",
    "",
    "",
    "     Handing the page to the printer; it is saved to a file if that does",
    "     not finish within 60 seconds.",
};

// While the printer keeps the page, the blank screen says so; once the page
// is taken the screen is blank again for the settings menu, and no key was
// asked for.
TEST(PagePrinting, PrinterThatKeepsThePageAWhileIsShownAndThenCleared) {
  ScriptedConsole scripted;
  Session session(scripted.console);
  SlowOutlet outlet(scripted.console);
  session.printer = &outlet;
  putPageOnPrinterChannel(scripted.console);
  sendPageToPrinter(session);

  EXPECT_EQ(outlet.pages, std::vector<std::string>{page});
  EXPECT_SCREEN(waitNotice, outlet.screenWhileWaiting);
  EXPECT_EQ(scripted.screenText(), screenOf({}));
  EXPECT_EQ(scripted.backend.screensAtWaits().size(), 0u);
}

// The real printer with a spooler that takes its time: the notice is on the
// plain stream while the spooler still has the page.
TEST(PagePrinting, SlowSpoolerShowsTheNoticeOnAPlainStream) {
  TemporaryDirectory dir;
  const std::string spooler = dir / "spooler";
  writeFile(spooler, "#!/bin/sh\nsleep 0.5\ncat > \"" + (dir / "received") + "\"\n");
  chmod(spooler.c_str(), 0755);
  SystemPrinterSetup setup;
  setup.spoolerProgram = spooler;
  setup.saveDirectory = dir.path().string();
  setup.waitNoticeDelay = std::chrono::milliseconds(100);
  SystemPrinter printer("", setup);

  std::istringstream noInput;
  std::ostringstream out;
  StreamConsole streams(noInput, out);
  Console console(streams);
  Session session(console);
  session.printer = &printer;
  putPageOnPrinterChannel(console);
  sendPageToPrinter(session);

  EXPECT_EQ(fileContent(dir / "received"), "        Smith, J.\r\n\r\n");
  EXPECT_EQ(out.str(),
            "\n\n\n\n" + waitNotice[4] + "\n" + waitNotice[5] + "\n" + std::string(80, '-') + "\n");
  EXPECT_EQ(console.screen().text(), screenOf({}));
}

const PageDelivery interruptedPage{
    false, "the print spooler \"lp\" was stopped because the program was ended by SIGINT (Ctrl-C)",
    "/tmp/rodpump-page-20261220-030405.txt", SIGINT};

// The outlet returns a signal to end the program: the screen says where the
// undelivered page is, written at once, and the signal then ends the program
// as it would have without the printer.  A page that was printed needs no
// screen.
TEST(PagePrintingDeathTest, SignalDuringTheDeliveryEndsTheProgramAfterSayingWhereThePageIs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto printWith = [](const PageDelivery& answer) {
    StreamConsole streams(std::cin, std::cerr);
    Console console(streams);
    Session session(console);
    RecordingOutlet outlet;
    outlet.answer = answer;
    session.printer = &outlet;
    putPageOnPrinterChannel(console);
    sendPageToPrinter(session);
  };
  EXPECT_EXIT(printWith(interruptedPage), ::testing::KilledBySignal(SIGINT),
              "The page was not printed:.*ended by[[:space:]]+SIGINT \\(Ctrl-C\\)\\..*"
              "It was saved to the file\n     /tmp/rodpump-page-20261220-030405.txt\n-{80}\n$");
  PageDelivery printed{true, {}, {}, SIGTERM};
  EXPECT_EXIT(printWith(printed), ::testing::KilledBySignal(SIGTERM), "^$");
}

int signalsCaught = 0;
void countSignal(int) { ++signalsCaught; }

// A handler that lets the program go on after the signal: the session goes
// on as after any undelivered page, with the screen that waits for a key.
TEST(PagePrinting, SignalWhoseHandlerReturnsLeadsToTheUsualScreen) {
  struct sigaction counting {
  }, before{};
  counting.sa_handler = countSignal;
  sigemptyset(&counting.sa_mask);
  sigaction(SIGTERM, &counting, &before);
  ScriptedConsole scripted;
  Session session(scripted.console);
  RecordingOutlet outlet;
  outlet.answer = interruptedPage;
  outlet.answer.interruptedBy = SIGTERM;
  session.printer = &outlet;
  putPageOnPrinterChannel(scripted.console);
  scripted.backend.typeKey("x");
  sendPageToPrinter(session);
  sigaction(SIGTERM, &before, nullptr);

  EXPECT_EQ(signalsCaught, 1);
  EXPECT_EQ(scripted.backend.pendingKeys(), 0u);
  ASSERT_EQ(scripted.backend.screensAtWaits().size(), 1u);
  EXPECT_NE(scripted.backend.screensAtWaits()[0].find("     any key"), std::string::npos);
  EXPECT_EQ(scripted.screenText(), screenOf({}));
}

}  // namespace

}  // namespace rodpump
