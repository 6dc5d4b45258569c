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
  explicit FileDescriptorSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw InputReadError(std::strerror(errno));
    }
  }
  bool waitForInput(std::chrono::milliseconds timeout) override {
    pollfd descriptor{fd_, POLLIN, 0};
    // A failure of poll itself is for read() to report.
    return ::poll(&descriptor, 1, static_cast<int>(timeout.count())) != 0;
  }

 private:
  int fd_;
};

}  // namespace

int runOnInputFile(std::string_view path, std::ostream& diagnostics, int cannotOpenStatus,
                   const std::function<int(ByteSource& input, std::string_view inputName)>& run) {
  if (path == "-") {
    FileDescriptorSource standardInput(STDIN_FILENO);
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
  FileDescriptorSource file(fd);
  return run(file, name);
}

}  // namespace rodpump
