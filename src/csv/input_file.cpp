#include "csv/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "text/visible_text.h"

namespace rodpump {

namespace {

// Bytes straight from a file descriptor, without a second buffer in between.
class FileDescriptorSource : public ByteSource {
 public:
  FileDescriptorSource(int fd, int interruption) : fd_(fd), interruption_(interruption) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    if (interruption_ >= 0) waitFor(-1);
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw InputReadError(std::strerror(errno));
    }
  }
  bool waitForInput(std::chrono::milliseconds timeout) override {
    return waitFor(static_cast<int>(timeout.count()));
  }

 private:
  // Waits for the input, or for the interruption, which throws.
  bool waitFor(int timeout) {
    pollfd descriptors[2] = {{fd_, POLLIN, 0}, {interruption_, POLLIN, 0}};
    // A failure of poll itself is for read() to report.
    const int ready = ::poll(descriptors, interruption_ >= 0 ? 2 : 1, timeout);
    if (ready > 0 && descriptors[1].revents != 0) throw InputInterrupted();
    return ready != 0;
  }

  int fd_;
  int interruption_;
};

}  // namespace

int runOnInputFile(std::string_view path, std::ostream& diagnostics, int cannotOpenStatus,
                   const std::function<int(ByteSource& input, std::string_view inputName)>& run,
                   int interruption) {
  if (path == "-") {
    FileDescriptorSource standardInput(STDIN_FILENO, interruption);
    return run(standardInput, "standard input");
  }
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    diagnostics << "rodpump: cannot read " << visible(name) << ": " << std::strerror(errno) << '\n';
    return cannotOpenStatus;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  FileDescriptorSource file(fd, interruption);
  return run(file, name);
}

}  // namespace rodpump
