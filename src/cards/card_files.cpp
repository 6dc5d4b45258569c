#include "cards/card_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/visible_text.h"

namespace rodpump {

namespace {

// Tries at new temporary names when a name is taken (a file left by a run that was killed).
constexpr int temporaryNameAttempts = 100;

bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

CardFolder::~CardFolder() {
  if (fd_ >= 0) ::close(fd_);
}

bool CardFolder::open(const std::string& path, std::string& problem) {
  shownPath_ = visible(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    problem.assign("cannot write the cards into ").append(shownPath_).append(": ");
    problem.append(std::strerror(error));
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

void CardFolder::describe(std::string& problem, std::string_view name, int error) const {
  problem.assign("cannot write the card file ").append(shownPath_).append("/");
  appendVisible(problem, name);
  problem.append(": ").append(std::strerror(error));
}

bool CardFolder::stage(std::string_view name, std::string_view content, std::uint64_t row,
                       StagedCard& staged, std::string& problem) const {
  // Only a plain name in the folder itself: the callers' names come from safeFileName.
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    describe(problem, name, EINVAL);
    return false;
  }
  staged.row = row;
  staged.name.assign(name);
  // A leading dot keeps the temporary names apart from every card name; the process and the
  // row keep them apart from each other, even for two rows of the same id.
  const std::string stem =
      "." + staged.name + "." + std::to_string(::getpid()) + "-" + std::to_string(row);
  int fd = -1;
  for (int attempt = 0; attempt < temporaryNameAttempts && fd < 0; ++attempt) {
    staged.temporaryName = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
    fd = ::openat(fd_, staged.temporaryName.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    describe(problem, name, errno);
    return false;
  }
  bool written = writeAll(fd, content);
  int error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return true;
  ::unlinkat(fd_, staged.temporaryName.c_str(), 0);
  describe(problem, name, error);
  return false;
}

bool CardFolder::commit(const StagedCard& staged, std::string& problem) const {
  if (::renameat(fd_, staged.temporaryName.c_str(), fd_, staged.name.c_str()) == 0) return true;
  const int error = errno;
  discard(staged);
  describe(problem, staged.name, error);
  return false;
}

void CardFolder::discard(const StagedCard& staged) const {
  ::unlinkat(fd_, staged.temporaryName.c_str(), 0);
}

}  // namespace rodpump
