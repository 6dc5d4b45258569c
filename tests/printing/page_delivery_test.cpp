#include "printing/page_delivery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "temporary_directory.h"

namespace rodpump {

namespace {

const std::string page = "\r\n        Smith, J.      12/20/26\r\n\f\r\n";

// A stand-in for the spooler: a shell script in the test's directory.
std::string writeSpooler(const TemporaryDirectory& dir, const std::string& name,
                         const std::string& body) {
  const std::string path = dir / name;
  writeFile(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

// The spooler's own name is looked up on PATH and gets the fixed arguments;
// the page reaches its standard input byte for byte.
TEST(SystemPrinter, SpoolerGetsThePageOnItsStandardInput) {
  TemporaryDirectory dir;
  writeSpooler(dir, "lp",
               "printf '%s\\n' \"$@\" > \"" + (dir / "arguments") + "\"\ncat > \"" +
                   (dir / "received") + "\"");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);
  SystemPrinterSetup setup;
  setup.saveDirectory = dir / "saves";
  const PageDelivery delivery = SystemPrinter("", setup).deliver(page);
  setenv("PATH", path.c_str(), 1);

  EXPECT_TRUE(delivery.delivered) << delivery.problem;
  EXPECT_EQ(delivery.problem, "");
  EXPECT_EQ(delivery.savedTo, "");
  EXPECT_EQ(fileContent(dir / "arguments"), "-s\n-o\nraw\n");
  EXPECT_EQ(fileContent(dir / "received"), page);
}

// Every way the spooler can fail leaves the page in a new file, and the
// problem names what happened.
TEST(SystemPrinter, SpoolerFailureSavesThePage) {
  struct Case {
    const char* name;
    const char* script;  // empty: no such program
    const char* problem;
  };
  const Case cases[] = {
      {"refuses the page",
       "cat > /dev/null\necho 'lp: Error - no default destination available.' >&2\nexit 1",
       "refused the page (exit status 1): lp: Error - no default destination available."},
      {"is missing", "", "could not be started (No such file or directory)"},
      {"is killed", "cat > /dev/null\nkill -9 $$", "was stopped by signal 9"},
      {"hangs", "exec sleep 30", "did not finish within 1 second and was stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    SystemPrinterSetup setup;
    setup.spoolerProgram = *c.script ? writeSpooler(dir, "spooler", c.script) : dir / "spooler";
    setup.saveDirectory = dir.path().string();
    setup.deliveryTimeout = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const PageDelivery delivery = SystemPrinter("", setup).deliver(page);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    EXPECT_FALSE(delivery.delivered);
    EXPECT_NE(delivery.problem.find(c.problem), std::string::npos) << delivery.problem;
    EXPECT_EQ(delivery.problem.rfind("the print spooler \"" + setup.spoolerProgram + "\"", 0), 0u)
        << delivery.problem;
    ASSERT_NE(delivery.savedTo, "");
    EXPECT_EQ(std::filesystem::path(delivery.savedTo).parent_path(), dir.path());
    EXPECT_EQ(fileContent(delivery.savedTo), page);
  }
}

// A spooler that ends without reading a page larger than the pipe holds: the
// broken pipe is a failure of delivery, not the end of this program.
TEST(SystemPrinter, SpoolerThatStopsReadingDoesNotEndTheProgram) {
  TemporaryDirectory dir;
  SystemPrinterSetup setup;
  setup.spoolerProgram = writeSpooler(dir, "spooler", "exit 0");
  setup.saveDirectory = dir.path().string();
  const std::string bigPage(4 << 20, 'x');
  const PageDelivery delivery = SystemPrinter("", setup).deliver(bigPage);
  EXPECT_FALSE(delivery.delivered);
  EXPECT_NE(delivery.problem.find("whole page"), std::string::npos) << delivery.problem;
  EXPECT_EQ(fileContent(delivery.savedTo), bigPage);
}

// A printer setting names a file or device that collects the pages in order.
TEST(SystemPrinter, PrinterFileCollectsPagesInOrder) {
  TemporaryDirectory dir;
  const std::string printerFile = dir / "printer";
  writeFile(printerFile, "earlier\f\r\n");
  SystemPrinter printer(printerFile, {"lp", dir / "saves", std::chrono::seconds(1)});
  const std::string second = "second page\f\r\n";
  EXPECT_TRUE(printer.deliver(page).delivered);
  EXPECT_TRUE(printer.deliver(second).delivered);
  EXPECT_EQ(fileContent(printerFile), "earlier\f\r\n" + page + second);
  EXPECT_FALSE(std::filesystem::exists(dir / "saves"));
}

TEST(SystemPrinter, UnwritablePrinterFileSavesThePage) {
  TemporaryDirectory dir;
  const std::string printerFile = dir / "missing-folder/printer";
  const PageDelivery delivery =
      SystemPrinter(printerFile, {"lp", dir.path().string(), std::chrono::seconds(1)})
          .deliver(page);
  EXPECT_FALSE(delivery.delivered);
  EXPECT_EQ(delivery.problem,
            "the printer file " + printerFile + " could not be opened (No such file or directory)");
  EXPECT_EQ(fileContent(delivery.savedTo), page);
}

// A named pipe as the printer: with nobody reading, or with a reader that
// never takes the page, the delivery fails within its time limit and the
// page is saved instead of holding the program.
TEST(SystemPrinter, PrinterPipeThatTakesNothingDoesNotHoldTheProgram) {
  TemporaryDirectory dir;
  const std::string pipePath = dir / "printer-pipe";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  const SystemPrinterSetup setup{"lp", dir.path().string(), std::chrono::milliseconds(300)};

  const PageDelivery unread = SystemPrinter(pipePath, setup).deliver(page);
  EXPECT_FALSE(unread.delivered);
  EXPECT_EQ(unread.problem,
            "the printer file " + pipePath + " is a named pipe that nothing is reading");
  EXPECT_EQ(fileContent(unread.savedTo), page);

  // A reader that holds the pipe open but reads nothing: the pipe fills up.
  const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string longPage(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const PageDelivery stuck = SystemPrinter(pipePath, setup).deliver(longPage);
  const auto took = std::chrono::steady_clock::now() - start;
  close(reader);
  EXPECT_FALSE(stuck.delivered);
  EXPECT_EQ(stuck.problem, "the printer " + pipePath + " did not take the page within 1 second");
  EXPECT_EQ(fileContent(stuck.savedTo), longPage);
  EXPECT_LT(took, std::chrono::seconds(5));
}

// Neither the printer nor a file: the problem says both, and no file is named.
TEST(SystemPrinter, PageThatCannotBeSavedIsReportedLost) {
  TemporaryDirectory dir;
  const std::string saves = dir / "missing-folder";
  const PageDelivery delivery =
      SystemPrinter(dir / "missing-folder/printer", {"lp", saves, std::chrono::seconds(1)})
          .deliver(page);
  EXPECT_FALSE(delivery.delivered);
  EXPECT_EQ(delivery.savedTo, "");
  EXPECT_NE(delivery.problem.find("could not be opened"), std::string::npos);
  EXPECT_NE(
      delivery.problem.find("; it could not be saved in " + saves + " (No such file or directory)"),
      std::string::npos)
      << delivery.problem;
}

// Saved pages are named by the local time, and never overwrite each other.
TEST(SavePageToNewFile, NamesByTheTimeAndNumbersPagesOfTheSameSecond) {
  const char* zone = std::getenv("TZ");
  const std::string oldZone = zone ? zone : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  TemporaryDirectory dir;
  const std::time_t when = 1797724800 + 3 * 3600 + 4 * 60 + 5;  // 2026-12-20 03:04:05 UTC
  writeFile(dir / "rodpump-page-20261220-030405-3.txt", "someone else's");
  struct Expected {
    const char* name;
    const char* content;
  };
  for (const Expected& e : {Expected{"rodpump-page-20261220-030405.txt", "one"},
                            Expected{"rodpump-page-20261220-030405-2.txt", "two"},
                            Expected{"rodpump-page-20261220-030405-4.txt", "three"}}) {
    const SavedPage saved = savePageToNewFile(e.content, dir.path().string(), when);
    EXPECT_EQ(saved.path, dir / e.name);
    EXPECT_EQ(saved.problem, "");
    EXPECT_EQ(fileContent(saved.path), e.content);
  }
  EXPECT_EQ(fileContent(dir / "rodpump-page-20261220-030405-3.txt"), "someone else's");
  if (zone) {
    setenv("TZ", oldZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// A relative directory (the current one, by default) gives an absolute path,
// so the screen can say exactly where the page is.
TEST(SavePageToNewFile, RelativeDirectoryGivesAnAbsolutePath) {
  TemporaryDirectory dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const SavedPage saved = savePageToNewFile(page, ".", 0);
  std::filesystem::current_path(before);
  ASSERT_EQ(saved.problem, "");
  EXPECT_EQ(std::filesystem::path(saved.path).parent_path(), dir.path());
  EXPECT_EQ(fileContent(saved.path), page);
}

}  // namespace

}  // namespace rodpump
