#include "printing/page_delivery.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// Appends the page to a file or device: a printer port, a named pipe or an
// ordinary file that collects pages.  The descriptor is non-blocking and the
// writing has the delivery time limit, so a named pipe nobody reads or a
// printer that is off line cannot hold the program.
std::string appendToPrinterFile(const std::string& path, std::string_view page,
                                std::chrono::milliseconds timeLimit) {
  FileDescriptor fd(::open(
      path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!fd.open()) {
    if (errno == ENXIO) {
      return "the printer file " + path + " is a named pipe that nothing is reading";
    }
    return "the printer file " + path + " could not be opened (" + errorText(errno) + ")";
  }
  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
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
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      const long long seconds = (timeLimit.count() + 999) / 1000;
      return "the printer " + path + " did not take the page within " + std::to_string(seconds) +
             (seconds == 1 ? " second" : " seconds");
    }
    pollfd watched{fd.get(), POLLOUT, 0};
    poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
  }
  if (error == 0) error = fd.close();
  if (error != 0) {
    return "the page could not be written to the printer file " + path + " (" + errorText(error) +
           ")";
  }
  return {};
}

// SIGPIPE stays blocked while the page is written to the spooler, so a
// spooler that ends before reading it gives EPIPE instead of ending this
// program; a SIGPIPE raised meanwhile is taken off the pending set.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pendingBefore_);
    sigprocmask(SIG_BLOCK, &pipeOnly, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&pendingBefore_, SIGPIPE)) {
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      const timespec noWait{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &noWait);
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t previous_;
  sigset_t pendingBefore_;
};

// The first line of what the spooler wrote to its standard error.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

constexpr std::size_t maxSpoolerMessage = 4096;

// Runs the spooler with the page on its standard input and waits for it.
// Its standard output (the job number) is discarded and its standard error
// is kept for the report, so neither reaches the screen.
std::string sendToSpooler(const SystemPrinterSetup& setup, std::string_view page) {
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

  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("-s"),
                             const_cast<char*>("-o"), const_cast<char*>("raw"), nullptr};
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
  // program.
  fcntl(inputWrite.get(), F_SETFL, fcntl(inputWrite.get(), F_GETFL) | O_NONBLOCK);
  fcntl(errorsRead.get(), F_SETFL, fcntl(errorsRead.get(), F_GETFL) | O_NONBLOCK);
  std::string messages;
  std::string_view unsent = page;
  int writeError = 0;
  int status = 0;
  bool ended = false;
  bool statusKnown = true;
  const auto deadline = std::chrono::steady_clock::now() + setup.deliveryTimeout;
  {
    SigpipeBlock sigpipeBlocked;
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
      if (std::chrono::steady_clock::now() >= deadline) break;
      pollfd watched[2];
      nfds_t count = 0;
      if (errorsRead.open()) watched[count++] = {errorsRead.get(), POLLIN, 0};
      if (inputWrite.open()) watched[count++] = {inputWrite.get(), POLLOUT, 0};
      poll(watched, count, 50);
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
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    const long long seconds = (setup.deliveryTimeout.count() + 999) / 1000;
    return "the print spooler \"" + program + "\" did not finish within " +
           std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") + " and was stopped";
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

PageDelivery SystemPrinter::deliver(std::string_view page) {
  PageDelivery result;
  result.problem = printerSetting_.empty()
                       ? sendToSpooler(setup_, page)
                       : appendToPrinterFile(printerSetting_, page, setup_.deliveryTimeout);
  if (result.problem.empty()) {
    result.delivered = true;
    return result;
  }
  const SavedPage saved = savePageToNewFile(page, setup_.saveDirectory, std::time(nullptr));
  result.savedTo = saved.path;
  if (saved.path.empty()) result.problem += "; " + saved.problem;
  return result;
}

}  // namespace rodpump
