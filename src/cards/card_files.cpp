#include "cards/card_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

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

// Writes the content and closes the file, keeping the first error.
bool writeAndClose(int fd, std::string_view content, int& error) {
  bool written = writeAll(fd, content);
  error = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  return written;
}

// Takes the folder's lock, trying again now and then for `wait`: a run that
// is just ending lets go in a moment.  False only when another holder keeps
// it; a filesystem that has no such locks leaves the folder unlocked.
bool lockFolder(int fd, std::chrono::milliseconds wait) {
  constexpr std::chrono::milliseconds retry{50};
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(retry);
  }
}

std::optional<FileIdentity> identityOf(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identityOfOpenFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityOf(status);
}

std::vector<ProtectedFile> runFilesOf(std::string_view path) {
  std::vector<ProtectedFile> files;
  const std::optional<FileIdentity> input =
      path == "-" ? identityOfOpenFile(STDIN_FILENO) : identityOfPath(std::string(path));
  if (input)
    files.push_back({*input, path == "-"
                                 ? std::string("the standard input, which this run reads")
                                 : "the input " + visible(path) + ", which this run reads"});
  if (const std::optional<FileIdentity> output = identityOfOpenFile(STDOUT_FILENO))
    files.push_back({*output, "the standard output, which this run writes its rows to"});
  return files;
}

std::vector<ProtectedFile> unitFilesOf(std::string_view path) {
  std::vector<ProtectedFile> files;
  if (path.empty()) return files;
  const std::optional<FileIdentity> units =
      path == "-" ? identityOfOpenFile(STDIN_FILENO) : identityOfPath(std::string(path));
  if (units)
    files.push_back(
        {*units, path == "-" ? std::string("the standard input, which this run reads units from")
                             : "the unit file " + visible(path) + ", which this run reads"});
  return files;
}

StagedCard::~StagedCard() {
  if (unnamed_ >= 0) ::close(unnamed_);
}

StagedCard::StagedCard(StagedCard&& other) noexcept
    : row(other.row),
      name(std::move(other.name)),
      temporaryName(std::move(other.temporaryName)),
      unnamed_(std::exchange(other.unnamed_, -1)),
      held_(std::exchange(other.held_, false)),
      content_(std::move(other.content_)),
      compose_(std::move(other.compose_)) {}

StagedCard& StagedCard::operator=(StagedCard&& other) noexcept {
  if (this != &other) {
    if (unnamed_ >= 0) ::close(unnamed_);
    row = other.row;
    name = std::move(other.name);
    temporaryName = std::move(other.temporaryName);
    unnamed_ = std::exchange(other.unnamed_, -1);
    held_ = std::exchange(other.held_, false);
    content_ = std::move(other.content_);
    compose_ = std::move(other.compose_);
  }
  return *this;
}

CardFolder::~CardFolder() {
  if (fd_ < 0) return;
  for (const std::string& name : pending_) ::unlinkat(fd_, name.c_str(), 0);
  ::close(fd_);
}

bool CardFolder::open(const std::string& path, std::string& problem,
                      std::chrono::milliseconds lockWait) {
  shownPath_ = visible(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    problem.assign("cannot write the cards into ").append(shownPath_).append(": ");
    problem.append(std::strerror(error));
    return false;
  }
  if (!lockFolder(fd, lockWait)) {
    ::close(fd);
    problem.assign("cannot write the cards into ")
        .append(shownPath_)
        .append(
            ": another run is writing cards there (give another folder, or wait for that run "
            "to end)");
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

// A leading dot keeps the temporary names apart from every card name; the process and the row
// keep them apart from each other, even for two rows of the same id.
std::string CardFolder::temporaryStem(const StagedCard& staged) const {
  return "." + staged.name + "." + std::to_string(::getpid()) + "-" + std::to_string(staged.row);
}

void CardFolder::forget(const std::string& temporaryName) const {
  const std::lock_guard lock(pendingMutex_);
  pending_.erase(temporaryName);
}

// Whether the card `name` may be written: a plain name in the folder itself (the callers' names
// come from safeFileName) that leads to no protected file; false with the reason otherwise.
bool CardFolder::takes(std::string_view name, std::string& problem) const {
  if (name.empty() || name.front() == '.' || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    describe(problem, name, EINVAL);
    return false;
  }
  return !refusal(name, problem);
}

bool CardFolder::stage(std::string_view name, std::string_view content, std::uint64_t row,
                       StagedCard& staged, std::string& problem) const {
  if (!takes(name, problem)) return false;
  staged = StagedCard();
  staged.row = row;
  staged.name.assign(name);
  return write(content, staged, problem);
}

bool CardFolder::hold(std::string_view name, std::string content, std::uint64_t row,
                      StagedCard& staged, std::string& problem) const {
  if (!takes(name, problem)) return false;
  staged = StagedCard();
  staged.row = row;
  staged.name.assign(name);
  staged.held_ = true;
  staged.content_ = std::move(content);
  return true;
}

bool CardFolder::hold(std::string_view name, std::function<std::string()> compose,
                      std::uint64_t row, StagedCard& staged, std::string& problem) const {
  if (!hold(name, std::string(), row, staged, problem)) return false;
  staged.compose_ = std::move(compose);
  return true;
}

// The content a held card makes when it is written; false when there is no memory for it.
bool CardFolder::compose(const StagedCard& card, std::string& content, std::string& problem) const {
  try {
    content = card.compose_();
  } catch (const std::bad_alloc&) {
    describe(problem, card.name, ENOMEM);
    return false;
  }
  return true;
}

bool CardFolder::writeHeld(StagedCard& card, std::string& problem) const {
  if (!card.held_) return true;
  card.held_ = false;
  std::string content = std::move(card.content_);  // let go once written
  const bool made = !card.compose_ || compose(card, content, problem);
  card.compose_ = nullptr;
  return made && write(content, card, problem);
}

// Writes the card's file, unnamed where the filesystem allows, else under a
// temporary name; false with the reason, and no file left, when it cannot.
bool CardFolder::write(std::string_view content, StagedCard& staged, std::string& problem) const {
  int error = 0;
  if (stageUnnamed(content, staged, error) || (error == 0 && stageNamed(content, staged, error)))
    return true;
  describe(problem, staged.name, error);
  return false;
}

// False with error 0 when the filesystem (or the caller) will not have an
// unnamed file, so that the named way is taken instead.
bool CardFolder::stageUnnamed(std::string_view content, StagedCard& staged, int& error) const {
  error = 0;
  if (!unnamedAllowed_) return false;
  const int fd = ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!writeAll(fd, content)) {
    error = errno;
    ::close(fd);
    return false;
  }
  staged.unnamed_ = fd;
  return true;
}

bool CardFolder::stageNamed(std::string_view content, StagedCard& staged, int& error) const {
  const std::string stem = temporaryStem(staged);
  int fd = -1;
  for (int attempt = 0; attempt < temporaryNameAttempts && fd < 0; ++attempt) {
    staged.temporaryName = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
    fd = ::openat(fd_, staged.temporaryName.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = errno;
    staged.temporaryName.clear();
    return false;
  }
  {
    const std::lock_guard lock(pendingMutex_);
    pending_.insert(staged.temporaryName);
  }
  if (writeAndClose(fd, content, error)) return true;
  ::unlinkat(fd_, staged.temporaryName.c_str(), 0);
  forget(staged.temporaryName);
  staged.temporaryName.clear();
  return false;
}

// Links the unnamed file in under `to`.  Linking a descriptor itself
// (AT_EMPTY_PATH) takes a privilege that most users lack; its /proc path
// takes none.  Once the descriptor's way is refused, the run takes the /proc
// path straight away.
bool CardFolder::linkUnnamed(const StagedCard& staged, const std::string& to) const {
  if (linkByDescriptor_.load(std::memory_order_relaxed)) {
    if (::linkat(staged.unnamed_, "", fd_, to.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno == ENOENT || errno == EPERM)
      linkByDescriptor_.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(staged.unnamed_);
  return ::linkat(AT_FDCWD, self.c_str(), fd_, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool CardFolder::commit(const StagedCard& staged, std::string& problem) const {
  if (staged.isHeld()) return commitHeld(staged, problem);
  // Checked again as it is put in place: the run may have read the file
  // under that name since the card was staged.
  if (refusal(staged.name, problem)) {
    discard(staged);
    return false;
  }
  return settle(staged, problem);
}

// A held card is checked as it is written, which is as it is put in place:
// once is enough.
bool CardFolder::commitHeld(const StagedCard& held, std::string& problem) const {
  if (refusal(held.name, problem)) return false;
  StagedCard staged;
  staged.row = held.row;
  staged.name = held.name;
  std::string made;
  if (held.compose_ && !compose(held, made, problem)) return false;
  return write(held.compose_ ? made : held.content_, staged, problem) && settle(staged, problem);
}

// Puts a staged card under its name and notes it as the run's own.
bool CardFolder::settle(const StagedCard& staged, std::string& problem) const {
  if (!putInPlace(staged, problem)) return false;
  // An unnamed card is still open: the file now under its name is that one.
  struct stat status {};
  const bool known = staged.isUnnamed()
                         ? ::fstat(staged.unnamed_, &status) == 0
                         : ::fstatat(fd_, staged.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  if (known)
    if (const std::optional<FileIdentity> card = identityOf(status)) {
      const std::lock_guard lock(filesMutex_);
      written_.insert(*card);
    }
  return true;
}

void CardFolder::protect(const ProtectedFile& file) const {
  const std::lock_guard lock(filesMutex_);
  protected_.try_emplace(file.identity, file.description);
}

bool CardFolder::refusal(std::string_view name, std::string& problem) const {
  const std::string path(name);
  // The name itself (a file, or a hard link to one) and, through a symbolic
  // link, the file it leads to.  A name that is not there, or not a symbolic
  // link, leads nowhere else: one look at it is all.
  struct stat status {};
  if (::fstatat(fd_, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool followed = false;
  if (S_ISLNK(status.st_mode)) {
    if (::fstatat(fd_, path.c_str(), &status, 0) != 0) return false;
    followed = true;
  }
  const std::optional<FileIdentity> file = identityOf(status);
  if (!file) return false;
  const std::lock_guard lock(filesMutex_);
  const auto found = protected_.find(*file);
  if (found == protected_.end()) return false;
  problem.assign("not writing the card file ").append(shownPath_).append("/");
  appendVisible(problem, name);
  problem.append(followed ? ": it leads to " : ": it is ");
  problem.append(found->second);
  return true;
}

bool CardFolder::wrote(const FileIdentity& file) const {
  const std::lock_guard lock(filesMutex_);
  return written_.contains(file);
}

bool CardFolder::putInPlace(const StagedCard& staged, std::string& problem) const {
  std::string temporaryName = staged.temporaryName;
  if (staged.isUnnamed()) {
    // A free name takes the card at once, which leaves no moment at which it has a temporary
    // name; a name already taken is replaced by a rename, as a named card's is.
    if (linkUnnamed(staged, staged.name)) return true;
    for (int attempt = 0; errno == EEXIST && attempt < temporaryNameAttempts; ++attempt) {
      temporaryName =
          temporaryStem(staged) + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
      if (linkUnnamed(staged, temporaryName)) break;
      temporaryName.clear();
    }
    if (temporaryName.empty()) {
      describe(problem, staged.name, errno);
      return false;
    }
  }
  const bool renamed = ::renameat(fd_, temporaryName.c_str(), fd_, staged.name.c_str()) == 0;
  const int error = errno;
  if (!renamed) ::unlinkat(fd_, temporaryName.c_str(), 0);
  if (!staged.isUnnamed()) forget(temporaryName);
  if (renamed) return true;
  describe(problem, staged.name, error);
  return false;
}

void CardFolder::discard(const StagedCard& staged) const {
  if (staged.isHeld() || staged.isUnnamed() || staged.temporaryName.empty()) return;
  ::unlinkat(fd_, staged.temporaryName.c_str(), 0);
  forget(staged.temporaryName);
}

}  // namespace rodpump
