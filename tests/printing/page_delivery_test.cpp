#include "printing/page_delivery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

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

// An environment variable set for the length of a scope, then put back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* before = std::getenv(name);
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

// The spooler's own name is looked up on PATH and gets the fixed arguments
// that ask for plain text, never a raw job; the page reaches its standard
// input byte for byte less its final form feed, and the environment that
// chooses lp's queue reaches it unchanged.
TEST(SystemPrinter, SpoolerGetsThePageOnItsStandardInput) {
  TemporaryDirectory dir;
  writeSpooler(dir, "lp",
               "printf '%s\\n' \"$@\" > \"" + (dir / "arguments") + "\"\n" +
                   "printf '%s\\n' \"$LPDEST\" \"$PRINTER\" > \"" + (dir / "queue") + "\"\n" +
                   "cat > \"" + (dir / "received") + "\"");
  const ScopedVariable path("PATH", dir.path().string() + ":" + std::getenv("PATH"));
  const ScopedVariable lpdest("LPDEST", "plotter-2");
  const ScopedVariable printer("PRINTER", "office");
  SystemPrinterSetup setup;
  setup.saveDirectory = dir / "saves";
  const PageDelivery delivery = SystemPrinter("", setup).deliver(page);

  EXPECT_TRUE(delivery.delivered) << delivery.problem;
  EXPECT_EQ(delivery.problem, "");
  EXPECT_EQ(delivery.savedTo, "");
  EXPECT_EQ(delivery.interruptedBy, 0);
  EXPECT_EQ(fileContent(dir / "arguments"), "-s\n-o\ndocument-format=text/plain\n");
  EXPECT_EQ(fileContent(dir / "received"), "\r\n        Smith, J.      12/20/26\r\n\r\n");
  EXPECT_EQ(fileContent(dir / "queue"), "plotter-2\noffice\n");
}

// Only the form feed that ends the page is left out; one inside the page,
// or a page without any, goes to the spooler as it is.
TEST(SystemPrinter, SpoolerGetsThePageWithoutItsFinalFormFeedOnly) {
  struct Case {
    const char* name;
    std::string page;
    std::string spooled;
  };
  const Case cases[] = {
      {"form feed, CR, LF at the end", "a\r\n\f\r\n", "a\r\n\r\n"},
      {"form feed as the last byte", "a\r\n\f", "a\r\n"},
      {"two pages in one", "a\r\n\f\r\nb\r\n\f\r\n", "a\r\n\f\r\nb\r\n\r\n"},
      {"form feed inside a line", "a\fb\r\n", "a\fb\r\n"},
      {"no form feed", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"nothing but a form feed", "\f", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    SystemPrinterSetup setup;
    setup.spoolerProgram = writeSpooler(dir, "spooler", "cat > \"" + (dir / "received") + "\"");
    setup.saveDirectory = dir / "saves";
    const PageDelivery delivery = SystemPrinter("", setup).deliver(c.page);
    EXPECT_TRUE(delivery.delivered) << delivery.problem;
    EXPECT_EQ(fileContent(dir / "received"), c.spooled);
  }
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

// Nothing at the other end of the printer file: the problem names what the
// file is, a device with no device behind it (a printer unplugged, a port
// without its driver) or a named pipe without a reader, and the page is
// saved.  The device is a node of a character-device number no driver takes
// (240 is set aside for local use), which needs the right to make device
// nodes.
TEST(SystemPrinter, PrinterFileWithNothingBehindItIsNamedForWhatItIs) {
  TemporaryDirectory dir;
  struct Case {
    const char* name;
    std::function<int(const std::string&)> make;  // 0, or the errno of a failure
    std::string problem;                          // after the path
  };
  const Case cases[] = {
      {"device",
       [](const std::string& path) {
         return mknod(path.c_str(), S_IFCHR | 0600, makedev(240, 7)) == 0 ? 0 : errno;
       },
       " is not there (No such device or address)"},
      {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0 ? 0 : errno; },
       " is a named pipe that nothing is reading"},
      {"socket",
       [](const std::string& path) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
         const int error = bound == 0 ? 0 : errno;
         close(s);
         return error;
       },
       " could not be opened (No such device or address)"},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    if (const int error = c.make(path)) {
      if (error == EPERM && std::string(c.name) == "device") {
        std::cout << "no right to make a device node; the device case is not run\n";
        continue;
      }
      FAIL() << c.name << ": " << std::strerror(error);
    }
    const std::string what = std::string(c.name) == "device" ? "device " : "file ";
    const PageDelivery delivery =
        SystemPrinter(path, {"lp", dir.path().string(), std::chrono::seconds(1)}).deliver(page);
    EXPECT_FALSE(delivery.delivered) << c.name;
    EXPECT_EQ(delivery.problem, "the printer " + what + path + c.problem) << c.name;
    EXPECT_EQ(fileContent(delivery.savedTo), page) << c.name;
  }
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

// A reader of the printer pipe that takes the first bytes and goes away, as
// a printer program that crashes would: the write that follows breaks the
// pipe.  That is a failed delivery with the page saved; the program goes on,
// with no SIGPIPE left pending and its signal mask as it was.
TEST(SystemPrinter, PrinterPipeWhoseReaderGoesAwayMidPageSavesThePage) {
  TemporaryDirectory dir;
  const std::string pipePath = dir / "printer-pipe";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  const int reader = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::thread readFewBytes([reader] {
    pollfd readable{reader, POLLIN, 0};
    poll(&readable, 1, 5000);
    char first[16];
    EXPECT_GT(read(reader, first, sizeof first), 0);
    close(reader);
  });
  sigset_t maskBefore;
  pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore);

  const std::string longPage(1 << 20, 'x');
  const PageDelivery delivery =
      SystemPrinter(pipePath, {"lp", dir.path().string(), std::chrono::seconds(5)})
          .deliver(longPage);
  readFewBytes.join();

  EXPECT_FALSE(delivery.delivered);
  EXPECT_EQ(delivery.problem,
            "the page could not be written to the printer file " + pipePath + " (Broken pipe)");
  EXPECT_EQ(fileContent(delivery.savedTo), longPage);
  sigset_t pending, maskAfter;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    EXPECT_EQ(sigismember(&maskAfter, s), sigismember(&maskBefore, s)) << "signal " << s;
  }
}

// Counts what a delivery says about its progress.
struct RecordedProgress : DeliveryProgress {
  void stillWaiting(std::chrono::milliseconds timeLimit) override {
    ++calls;
    limit = timeLimit;
  }
  int calls = 0;
  std::chrono::milliseconds limit{0};
};

// A delivery that keeps going past the notice delay says so once, with its
// time limit, whichever way it ends; a quick one says nothing.
TEST(SystemPrinter, SlowDeliveryTellsItsProgressOnce) {
  struct Case {
    const char* name;
    const char* spooler;  // the stand-in's script; empty: a printer pipe nobody reads
    bool delivered;
    int calls;
  };
  const Case cases[] = {
      {"a spooler that takes its time", "sleep 1\ncat > /dev/null", true, 1},
      {"a spooler that hangs", "exec sleep 30", false, 1},
      {"a printer pipe that takes nothing", "", false, 1},
      {"a quick spooler", "cat > /dev/null", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    SystemPrinterSetup setup;
    setup.spoolerProgram = writeSpooler(dir, "spooler", c.spooler);
    setup.saveDirectory = dir.path().string();
    setup.deliveryTimeout = std::chrono::milliseconds(1500);
    setup.waitNoticeDelay = std::chrono::milliseconds(400);
    std::string printerSetting;
    int reader = -1;
    if (*c.spooler == '\0') {
      printerSetting = dir / "printer-pipe";
      ASSERT_EQ(mkfifo(printerSetting.c_str(), 0600), 0);
      reader = open(printerSetting.c_str(), O_RDONLY | O_NONBLOCK);
    }
    RecordedProgress progress;
    const std::string longPage(1 << 20, 'x');
    const PageDelivery delivery = SystemPrinter(printerSetting, setup).deliver(longPage, &progress);
    if (reader >= 0) close(reader);
    EXPECT_EQ(delivery.delivered, c.delivered) << delivery.problem;
    EXPECT_EQ(progress.calls, c.calls);
    if (c.calls > 0) {
      EXPECT_EQ(progress.limit, std::chrono::milliseconds(1500));
    }
  }
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

pid_t pidIn(const std::string& path) {
  const std::string text = fileContent(path);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// Sends a signal to this process from outside after a short while, as a
// user or a shell would, and is reaped when it goes out of scope.
class LaterSignal {
 public:
  explicit LaterSignal(int signalNumber) {
    const std::string command =
        "sleep 0.3; kill -" + std::to_string(signalNumber) + " " + std::to_string(getpid());
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    posix_spawnp(&pid_, "sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  }
  ~LaterSignal() {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LaterSignal(const LaterSignal&) = delete;
  LaterSignal& operator=(const LaterSignal&) = delete;

 private:
  pid_t pid_ = -1;
};

// A signal to end the program during the wait stops the wait at once: the
// spooler is ended and reaped (also one that shrugs off SIGTERM), the page
// is saved, and the signal is taken and handed back for the caller to raise
// once it has said where the page is.
TEST(SystemPrinter, SignalToEndDuringTheWaitStopsTheSpoolerAndSavesThePage) {
  struct Case {
    const char* name;
    int signalNumber;
    const char* spooler;  // empty: a printer pipe nobody reads, signalled from outside
    const char* problem;
  };
  const Case cases[] = {
      {"Ctrl-C while lp waits for the server", SIGINT,
       "echo $$ > \"$SPOOLER_PID\"\nkill -INT $PPID\nexec sleep 30",
       "the print spooler \"*\" was stopped because the program was ended by SIGINT (Ctrl-C)"},
      {"SIGTERM to a spooler that ignores it", SIGTERM,
       "trap '' TERM\necho $$ > \"$SPOOLER_PID\"\nkill -TERM $PPID\nwhile :; do sleep 0.1; done",
       "the print spooler \"*\" was stopped because the program was ended by SIGTERM"},
      {"the terminal closed while a printer pipe is full", SIGHUP, "",
       "the page was not written to the printer *: the program was ended by SIGHUP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    SystemPrinterSetup setup;
    setup.spoolerProgram = writeSpooler(dir, "spooler", c.spooler);
    setup.saveDirectory = dir.path().string();
    setup.deliveryTimeout = std::chrono::seconds(20);
    const ScopedVariable pidFile("SPOOLER_PID", dir / "spooler-pid");
    std::string printerSetting;
    int reader = -1;
    std::optional<LaterSignal> later;
    if (*c.spooler == '\0') {
      printerSetting = dir / "printer-pipe";
      ASSERT_EQ(mkfifo(printerSetting.c_str(), 0600), 0);
      reader = open(printerSetting.c_str(), O_RDONLY | O_NONBLOCK);
      later.emplace(c.signalNumber);
    }
    const std::string longPage = page + std::string(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    const PageDelivery delivery = SystemPrinter(printerSetting, setup).deliver(longPage);
    const auto took = std::chrono::steady_clock::now() - start;
    if (reader >= 0) close(reader);
    later.reset();

    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(delivery.interruptedBy, c.signalNumber);
    EXPECT_FALSE(delivery.delivered);
    std::string expected = c.problem;
    expected.replace(expected.find('*'), 1, *c.spooler ? setup.spoolerProgram : printerSetting);
    EXPECT_EQ(delivery.problem, expected);
    EXPECT_EQ(fileContent(delivery.savedTo), longPage);
    if (*c.spooler) {
      const pid_t spooler = pidIn(dir / "spooler-pid");
      ASSERT_GT(spooler, 0);
      EXPECT_FALSE(processExists(spooler)) << "the spooler " << spooler << " is still there";
    }
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, c.signalNumber));
  }
}

// A signal the program ignores, or holds back itself, is none of the
// delivery's business: the page is printed and the signal is left as it was.
TEST(SystemPrinter, IgnoredOrHeldBackSignalsDoNotStopTheDelivery) {
  TemporaryDirectory dir;
  SystemPrinterSetup setup;
  setup.spoolerProgram =
      writeSpooler(dir, "spooler", "kill -INT $PPID\nkill -HUP $PPID\ncat > /dev/null");
  setup.saveDirectory = dir.path().string();

  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &before);
  sigset_t hup, maskBefore;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hup, &maskBefore);

  const PageDelivery delivery = SystemPrinter("", setup).deliver(page);
  sigset_t pending;
  sigpending(&pending);
  const bool hupPending = sigismember(&pending, SIGHUP);
  const timespec noWait{0, 0};
  sigtimedwait(&hup, nullptr, &noWait);
  pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
  sigaction(SIGINT, &before, nullptr);

  EXPECT_TRUE(delivery.delivered) << delivery.problem;
  EXPECT_EQ(delivery.interruptedBy, 0);
  EXPECT_TRUE(hupPending) << "the held-back SIGHUP was taken";
}

// Whatever the spooler writes, escape sequences, NUL bytes and all, the
// problem holds only characters that show as themselves, and an endless
// message is cut to what a screen can hold.  A printer name from outside is
// shown the same way.
TEST(SystemPrinter, ProblemsShowOutsideTextWithItsControlCharactersVisible) {
  struct Case {
    const char* name;
    const char* spooler;   // empty: the printer setting below
    const char* printer;   // relative to the test's directory
    std::string expected;  // with * for the spooler's path or the directory
  };
  const Case cases[] = {
      {"escape sequences and NUL bytes from the spooler",
       "printf 'lp: \\033[2J\\033]0;owned\\007 \\000queue\\r\\nsecond line\\n' >&2\nexit 1", "",
       "the print spooler \"*\" refused the page (exit status 1): "
       "lp: \\x1b[2J\\x1b]0;owned\\x07 \\x00queue"},
      {"an endless message", "head -c 3000 /dev/zero | tr '\\000' 'y' >&2\nexit 2", "",
       "the print spooler \"*\" refused the page (exit status 2): " + std::string(160, 'y') +
           "..."},
      {"a printer name with an escape sequence", "", "missing\x1b[31m/lpt1",
       "the printer file */missing\\x1b[31m/lpt1 could not be opened (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory dir;
    SystemPrinterSetup setup;
    setup.spoolerProgram = writeSpooler(dir, "spooler", c.spooler);
    setup.saveDirectory = dir.path().string();
    const std::string printerSetting = *c.printer ? dir / c.printer : "";
    const PageDelivery delivery = SystemPrinter(printerSetting, setup).deliver(page);
    std::string expected = c.expected;
    expected.replace(expected.find('*'), 1,
                     *c.printer ? dir.path().string() : setup.spoolerProgram);
    EXPECT_FALSE(delivery.delivered);
    EXPECT_EQ(delivery.problem, expected);
    for (char ch : delivery.problem) {
      EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "byte " << int(static_cast<unsigned char>(ch));
    }
    EXPECT_EQ(fileContent(delivery.savedTo), page);
  }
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
