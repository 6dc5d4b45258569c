#include "printing/page_delivery.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "text/visible_text.h"

extern char** environ;  // the program's environment, handed to the spooler

namespace rodpump {

namespace {

std::string errorText(int error) { return std::strerror(error); }

// Writes every byte, going on after interruptions and short writes.  Returns
// 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Closes a descriptor once, whatever path leaves the scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  // Returns 0 or the errno of a failed close (a write that only now failed).
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The signals that ask the program to end: those the terminal backend
// restores the terminal for, and the ones a shell or a closed terminal sends.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string signalName(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "SIGINT (Ctrl-C)";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

// The signal mask of one delivery.  SIGPIPE is blocked, so a spooler or a
// pipe reader that goes away gives EPIPE instead of ending the program; a
// SIGPIPE raised meanwhile is taken off the pending set.  Blocking it only
// here, rather than ignoring it for good, leaves the program's own output as
// it was: a stream-mode run piped into a reader that quits still ends
// quietly.  The ending signals are blocked too, those the program does not
// ignore or hold back already: one that comes stays pending, the wait sees it
// (at once through a signalfd where one can be had) and the delivery ends
// the spooler and saves the page before the signal is taken and handed back.
class DeliverySignals {
 public:
  DeliverySignals() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_BLOCK, &none, &previous_);
    sigemptyset(&watched_);
    for (int s : endingSignals) {
      struct sigaction action {};
      if (sigaction(s, nullptr, &action) != 0) continue;
      const bool ignored = (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
      if (!ignored && !sigismember(&previous_, s)) sigaddset(&watched_, s);
    }
    sigset_t blocked = watched_;
    sigaddset(&blocked, SIGPIPE);
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    wake_.reset(signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC));
  }
  ~DeliverySignals() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&pendingBefore_, SIGPIPE)) {
      take(SIGPIPE);
    }
    wake_.close();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  DeliverySignals(const DeliverySignals&) = delete;
  DeliverySignals& operator=(const DeliverySignals&) = delete;

  // The first ending signal that is waiting, or 0; it stays pending.
  int pendingEnd() const {
    sigset_t pending;
    sigpending(&pending);
    for (int s : endingSignals) {
      if (sigismember(&watched_, s) && sigismember(&pending, s)) return s;
    }
    return 0;
  }
  // Takes the waiting ending signal off the pending set and returns it, or 0.
  int takeEnd() {
    const int s = pendingEnd();
    if (s != 0) take(s);
    return s;
  }
  // Readable while an ending signal is waiting; -1 where no signalfd could
  // be made, and the wait then looks at the pending set between its polls.
  int wakeDescriptor() const { return wake_.get(); }

 private:
  static void take(int signalNumber) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    const timespec noWait{0, 0};
    sigtimedwait(&only, nullptr, &noWait);
  }

  sigset_t previous_;
  sigset_t pendingBefore_;
  sigset_t watched_;
  FileDescriptor wake_;
};

// How often a wait without a signalfd looks at the pending signals.
constexpr std::chrono::milliseconds pendingCheckInterval{100};

// The clock of one delivery: its time limit, the moment its progress hears
// that it is still waiting, and the ending signals that cut it short.
class DeliveryWait {
 public:
  DeliveryWait(const SystemPrinterSetup& setup, DeliveryProgress* progress,
               const DeliverySignals& signals)
      : limit_(setup.deliveryTimeout),
        deadline_(std::chrono::steady_clock::now() + setup.deliveryTimeout),
        noticeAt_(std::chrono::steady_clock::now() + setup.waitNoticeDelay),
        progress_(progress),
        signals_(signals) {}

  std::chrono::milliseconds limit() const { return limit_; }
  bool timedOut() const { return std::chrono::steady_clock::now() >= deadline_; }
  // The ending signal that has come, or 0.
  int interruption() const { return signals_.pendingEnd(); }

  // Waits until one of the descriptors is ready, for at most `longest` and
  // never past the deadline or the notice; an ending signal wakes it at once.
  void poll(pollfd* watched, nfds_t count, std::chrono::milliseconds longest) {
    noteProgress();
    if (signals_.wakeDescriptor() < 0) longest = std::min(longest, pendingCheckInterval);
    const auto now = std::chrono::steady_clock::now();
    auto until = std::min(now + longest, deadline_);
    if (!noticed_) until = std::min(until, noticeAt_);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
    std::array<pollfd, 4> all{};
    const nfds_t own = std::min<nfds_t>(count, all.size() - 1);
    std::copy(watched, watched + own, all.begin());
    nfds_t total = own;
    if (signals_.wakeDescriptor() >= 0) all[total++] = {signals_.wakeDescriptor(), POLLIN, 0};
    ::poll(all.data(), total, static_cast<int>(std::max<long long>(wait.count(), 0)));
    for (nfds_t i = 0; i < own; ++i) watched[i].revents = all[i].revents;
    noteProgress();
  }

 private:
  void noteProgress() {
    if (noticed_ || std::chrono::steady_clock::now() < noticeAt_) return;
    noticed_ = true;
    if (progress_ != nullptr) progress_->stillWaiting(limit_);
  }

  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point noticeAt_;
  DeliveryProgress* progress_;
  const DeliverySignals& signals_;
  bool noticed_ = false;
};

std::string inSeconds(std::chrono::milliseconds limit) {
  const long long seconds = (limit.count() + 999) / 1000;
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// A printer file that cannot be opened, in the user's words.  ENXIO (and
// ENODEV) say that nothing is at the other end: for a named pipe, no reader
// (a non-blocking open for writing fails rather than wait for one); for a
// device node, no device behind it (a printer that is unplugged or switched
// off, a port whose driver is not loaded).
std::string whyPrinterFileDidNotOpen(const std::string& path, int error) {
  struct stat status {};
  const bool found = stat(path.c_str(), &status) == 0;
  if (found && (error == ENXIO || error == ENODEV)) {
    if (S_ISFIFO(status.st_mode)) {
      return "the printer file " + path + " is a named pipe that nothing is reading";
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
      return "the printer device " + path + " is not there (" + errorText(error) + ")";
    }
  }
  return "the printer file " + path + " could not be opened (" + errorText(error) + ")";
}

// Appends the page to a file or device: a printer port, a named pipe or an
// ordinary file that collects pages.  The descriptor is non-blocking and the
// writing has the delivery time limit, so a named pipe nobody reads or a
// printer that is off line cannot hold the program.
std::string appendToPrinterFile(const std::string& path, std::string_view page,
                                DeliveryWait& wait) {
  FileDescriptor fd(::open(
      path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!fd.open()) return whyPrinterFileDidNotOpen(path, errno);
  int error = 0;
  while (!page.empty() && error == 0) {
    const ssize_t n = write(fd.get(), page.data(), page.size());
    if (n >= 0) {
      page.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      break;
    }
    if (const int s = wait.interruption()) {
      return "the page was not written to the printer " + path + ": the program was ended by " +
             signalName(s);
    }
    if (wait.timedOut()) {
      return "the printer " + path + " did not take the page within " + inSeconds(wait.limit());
    }
    pollfd watched{fd.get(), POLLOUT, 0};
    wait.poll(&watched, 1, std::chrono::seconds(1));
  }
  if (error == 0) error = fd.close();
  if (error != 0) {
    return "the page could not be written to the printer file " + path + " (" + errorText(error) +
           ")";
  }
  return {};
}

// The first line of what the spooler wrote to its standard error, cut to a
// length a screen can show (at a character boundary of UTF-8 text).
std::string firstLine(const std::string& text) {
  constexpr std::size_t longest = 160;
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  if (line.size() > longest) {
    std::size_t cut = longest;
    while (cut > longest - 3 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line = line.substr(0, cut) + "...";
  }
  return line;
}

constexpr std::size_t maxSpoolerMessage = 4096;

// The page as the spooler gets it: without the form feed that ends it (the
// last one, when only line ends follow it).  Every job comes out on sheets
// of its own, and the CUPS text filter would turn that form feed into a
// blank second sheet.
std::string withoutFinalFormFeed(std::string_view page) {
  std::string text(page);
  const std::size_t last = text.find_last_not_of("\r\n");
  if (last != std::string::npos && text[last] == '\f') text.erase(last, 1);
  return text;
}

// Ends a spooler that is still running and reaps it: SIGTERM first, which lp
// answers by cancelling the job it was submitting, then SIGKILL if it has
// not ended within a second.
void stopChild(pid_t child, int& status) {
  kill(child, SIGTERM);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < giveUp) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs the spooler with the page on its standard input and waits for it.
// Its standard output (the job number) is discarded and its standard error
// is kept for the report, so neither reaches the screen.
std::string sendToSpooler(const SystemPrinterSetup& setup, std::string_view page,
                          DeliveryWait& wait) {
  const std::string& program = setup.spoolerProgram;
  int input[2], errors[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    return "the print spooler could not be started (" + errorText(errno) + ")";
  }
  FileDescriptor inputRead(input[0]), inputWrite(input[1]);
  if (pipe2(errors, O_CLOEXEC) != 0) {
    return "the print spooler could not be started (" + errorText(errno) + ")";
  }
  FileDescriptor errorsRead(errors[0]), errorsWrite(errors[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errorsWrite.get(), STDERR_FILENO);
  // The spooler starts with no blocked signals and default actions for the
  // ones this program handles.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // Plain text, so the spooler's filters render the page for whatever the
  // printer takes (PDF, PostScript, raster); a raw job would hand the bytes
  // unchanged to a printer that may not read text at all.  The queue is the
  // one lp itself chooses: the environment goes with it unchanged.
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-s"),
                             const_cast<char*>("-o"),
                             const_cast<char*>("document-format=text/plain"), nullptr};
  pid_t child = -1;
  const int spawnError =
      posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), ::environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  inputRead.close();
  errorsWrite.close();
  if (spawnError != 0) {
    return "the print spooler \"" + program + "\" could not be started (" + errorText(spawnError) +
           ")";
  }

  // Feed the page, collect the messages and wait for the end, within the
  // time limit: a spooler that hangs is stopped rather than holding the
  // program, and so is one that is still at work when the program is told
  // to end.
  fcntl(inputWrite.get(), F_SETFL, fcntl(inputWrite.get(), F_GETFL) | O_NONBLOCK);
  fcntl(errorsRead.get(), F_SETFL, fcntl(errorsRead.get(), F_GETFL) | O_NONBLOCK);
  const std::string spooled = withoutFinalFormFeed(page);
  std::string messages;
  std::string_view unsent = spooled;
  int writeError = 0;
  int status = 0;
  bool ended = false;
  bool statusKnown = true;
  int interruptedBy = 0;
  if (unsent.empty()) inputWrite.close();
  while (!ended) {
    const pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno == ECHILD)) {
      // Without its status (reaped elsewhere) the outcome is not known,
      // and a page is never reported printed on a guess.
      statusKnown = waited == child;
      ended = true;
      break;
    }
    interruptedBy = wait.interruption();
    if (interruptedBy != 0 || wait.timedOut()) break;
    pollfd watched[2];
    nfds_t count = 0;
    if (errorsRead.open()) watched[count++] = {errorsRead.get(), POLLIN, 0};
    if (inputWrite.open()) watched[count++] = {inputWrite.get(), POLLOUT, 0};
    wait.poll(watched, count, std::chrono::milliseconds(50));
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (watched[i].fd == errorsRead.get()) {
        char buffer[512];
        const ssize_t n = read(errorsRead.get(), buffer, sizeof buffer);
        if (n > 0 && messages.size() < maxSpoolerMessage) {
          messages.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
          errorsRead.close();
        }
      } else {
        const ssize_t n = write(inputWrite.get(), unsent.data(), unsent.size());
        if (n > 0) {
          unsent.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
          writeError = errno;
          unsent = {};
        }
        if (unsent.empty()) inputWrite.close();
      }
    }
  }
  if (!ended) {
    inputWrite.close();
    stopChild(child, status);
    if (interruptedBy != 0) {
      return "the print spooler \"" + program + "\" was stopped because the program was ended by " +
             signalName(interruptedBy);
    }
    return "the print spooler \"" + program + "\" did not finish within " +
           inSeconds(wait.limit()) + " and was stopped";
  }
  // Whatever the spooler wrote last is still in the pipe.
  while (errorsRead.open() && messages.size() < maxSpoolerMessage) {
    char buffer[512];
    const ssize_t n = read(errorsRead.get(), buffer, sizeof buffer);
    if (n <= 0) break;
    messages.append(buffer, static_cast<std::size_t>(n));
  }

  const std::string said = firstLine(messages);
  const std::string saying = said.empty() ? "" : ": " + said;
  if (!statusKnown) {
    return "the print spooler \"" + program + "\" ended without telling whether it took the page" +
           saying;
  }
  if (WIFSIGNALED(status)) {
    return "the print spooler \"" + program + "\" was stopped by signal " +
           std::to_string(WTERMSIG(status)) + saying;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the print spooler \"" + program + "\" refused the page (exit status " +
           std::to_string(WEXITSTATUS(status)) + ")" + saying;
  }
  if (writeError != 0) {
    return "the print spooler \"" + program + "\" did not take the whole page (" +
           errorText(writeError) + ")";
  }
  if (!unsent.empty()) {
    return "the print spooler \"" + program + "\" ended before it had read the whole page";
  }
  return {};
}

std::string timeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// A bound on the suffixes tried, so a directory full of pages of the same
// second cannot keep the program looking.
constexpr int maxSameSecondPages = 1000;

}  // namespace

SavedPage savePageToNewFile(std::string_view page, const std::string& directory, std::time_t when) {
  const std::string stem = "rodpump-page-" + timeStamp(when);
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(directory, ignored);
  if (folder.empty()) folder = directory;
  for (int n = 1; n <= maxSameSecondPages; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".txt";
    const std::string path = (folder / name).lexically_normal().string();
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644));
    if (!fd.open()) {
      if (errno == EEXIST) continue;
      return {{},
              "it could not be saved in " + folder.lexically_normal().string() + " (" +
                  errorText(errno) + ")"};
    }
    int error = writeAll(fd.get(), page);
    if (error == 0) error = fd.close();
    if (error != 0) {
      // A partial copy would pass for the page; take it away.
      unlink(path.c_str());
      return {{}, "it could not be written to " + path + " (" + errorText(error) + ")"};
    }
    return {path, {}};
  }
  return {
      {},
      "every file name for pages of this second is taken in " + folder.lexically_normal().string()};
}

SystemPrinter::SystemPrinter(std::string printerSetting, SystemPrinterSetup setup)
    : printerSetting_(std::move(printerSetting)), setup_(std::move(setup)) {}

PageDelivery SystemPrinter::deliver(std::string_view page, DeliveryProgress* progress) {
  DeliverySignals signals;
  DeliveryWait wait(setup_, progress, signals);
  std::string problem = printerSetting_.empty() ? sendToSpooler(setup_, page, wait)
                                                : appendToPrinterFile(printerSetting_, page, wait);
  PageDelivery result;
  if (problem.empty()) {
    result.delivered = true;
  } else {
    const SavedPage saved = savePageToNewFile(page, setup_.saveDirectory, std::time(nullptr));
    result.savedTo = saved.path;
    if (saved.path.empty()) problem += "; " + saved.problem;
    result.problem = visibleText(problem);
  }
  // Also a signal that came while the page was being saved, or just after
  // the spooler took it, is handed back.
  result.interruptedBy = signals.takeEnd();
  return result;
}

}  // namespace rodpump
