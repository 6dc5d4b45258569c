#pragma once

#include <atomic>
#include <chrono>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rodpump {

// A file by its identity, the device and inode it is on: the same file under
// every name, hard link or symbolic link that leads to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
// The identity of an open file, of the file a path leads to (symbolic links
// followed), or of standard input or output; none when there is no such file
// or it is no regular file (a pipe, a terminal: nothing a card could replace).
std::optional<FileIdentity> identityOfOpenFile(int fd);
std::optional<FileIdentity> identityOfPath(const std::string& path);

// A file the run reads (or writes its rows to), with how messages name it:
// "the wells' file wells.csv".
struct ProtectedFile {
  FileIdentity identity;
  std::string description;
};
// The files a CSV mode's run on `path` ("-": standard input) reads and
// writes besides its cards: the input, and standard output when it is a file.
std::vector<ProtectedFile> runFilesOf(std::string_view path);
// The same for a file of pumping units the run reads ("-": standard input);
// nothing when `path` is empty.
std::vector<ProtectedFile> unitFilesOf(std::string_view path);

// A card file written in the folder, waiting to be put under its own name.
// Where the filesystem allows, the file has no name at all until then: it is
// held by an open descriptor, so a run that ends by a signal or an error
// leaves nothing behind.  Elsewhere it is a file under a temporary name.
// Moving it hands the file on; destroying a card that was not committed
// closes it, which removes an unnamed one.  A held card has no file yet, only
// its content, to be written by whichever thread settles it.
class StagedCard {
 public:
  StagedCard() = default;
  ~StagedCard();
  StagedCard(StagedCard&& other) noexcept;
  StagedCard& operator=(StagedCard&& other) noexcept;
  StagedCard(const StagedCard&) = delete;
  StagedCard& operator=(const StagedCard&) = delete;

  std::uint64_t row = 0;  // the input row whose card it is
  std::string name;
  // The named temporary file on the folder; empty for an unnamed one.
  std::string temporaryName;
  bool isUnnamed() const { return unnamed_ >= 0; }
  // Whether the card is only held, its file not written until it is committed.
  bool isHeld() const { return held_; }

 private:
  friend class CardFolder;
  int unnamed_ = -1;  // the unnamed file's descriptor
  bool held_ = false;
  std::string content_;                   // a held card's content
  std::function<std::string()> compose_;  // or what makes it, when it is written
};

// The folder that a batch run writes its card files into, opened once.
// Every file is reached relative to the open folder, under a name that holds
// no '/' and does not start with a dot (safeFileName's), so nothing outside
// the folder is ever written, whatever a case's id and even if the folder is
// moved meanwhile.  A card is written to a new file of the folder that no
// name leads to (O_TMPFILE), or, where the filesystem refuses that, to a new
// temporary name created exclusively (never a file or symbolic link already
// there).  An unnamed card is linked in under its name when that is free;
// otherwise, and for a named one, it is renamed from a new temporary name
// over its name: a file or a symbolic link already under that name is
// replaced, never written through, and no reader sees half a card.  The methods may be
// called from several threads at once.
class CardFolder {
 public:
  CardFolder() = default;
  // Removes the named temporary files of cards neither committed nor
  // discarded.
  ~CardFolder();
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;

  // Opens the folder at `path`, which must exist and be writable; false with
  // the reason otherwise.  One run at a time writes into a folder: the open
  // folder holds an exclusive advisory lock (flock) until it is closed, so
  // that two runs never leave a sheet of one beside the points of the other.
  // A folder another run holds is waited for up to `lockWait`, then refused.
  // A filesystem without such locks (some network ones) is written unlocked.
  bool open(const std::string& path, std::string& problem,
            std::chrono::milliseconds lockWait = defaultLockWait);
  static constexpr std::chrono::milliseconds defaultLockWait{2000};
  bool isOpen() const { return fd_ >= 0; }

  // Writes `content` to a new file for the card `name` of input row `row`;
  // false with the reason (naming the file) when it cannot be written, in
  // which case no file is left.
  bool stage(std::string_view name, std::string_view content, std::uint64_t row, StagedCard& staged,
             std::string& problem) const;
  // Takes `content` for the card `name` of input row `row` as stage() does
  // (the same names and the same files refused) but writes nothing yet: a
  // thread that calculates hands the file work to the one that settles the
  // cards this way.  writeHeld() or commit() writes the file.
  bool hold(std::string_view name, std::string content, std::uint64_t row, StagedCard& staged,
            std::string& problem) const;
  // The same with the content made by `compose` only when the file is
  // written, on the thread that writes it; running out of memory there is a
  // file that cannot be written.
  bool hold(std::string_view name, std::function<std::string()> compose, std::uint64_t row,
            StagedCard& staged, std::string& problem) const;
  // Writes a held card's file (made first, for one held with what makes it)
  // as stage() would have, after which the card is staged, to be committed
  // or discarded; false with the reason when it cannot be written, in which
  // case no file is left and the card is neither held nor staged any more
  // (nothing to commit).  A card that is not held is left as it is.
  bool writeHeld(StagedCard& card, std::string& problem) const;

  // Puts a staged card under its name; false with the reason, the file
  // removed, when that fails.  A held card is written first; false with the
  // reason, and no file left, when that fails.
  bool commit(const StagedCard& staged, std::string& problem) const;
  // Removes a staged card that is not to be kept (an unnamed one goes when
  // the StagedCard is destroyed), or lets a held one go.
  void discard(const StagedCard& staged) const;

  // A card never replaces a file the run reads: once `file` is protected, a
  // name of the folder that leads to it (as the file itself, a hard link or a
  // symbolic link) takes no card.  stage(), hold() and commit() refuse such
  // a name with the file's description.
  void protect(const ProtectedFile& file) const;
  // Why the card `name` may not be written, or false when it may: the name
  // leads to a protected file.
  bool refusal(std::string_view name, std::string& problem) const;
  // Whether `file` is a card this run has put in the folder.
  bool wrote(const FileIdentity& file) const;

  // Whether new cards are staged unnamed; off, they take the named way, as
  // on a filesystem without O_TMPFILE.
  void allowUnnamed(bool allowed) { unnamedAllowed_ = allowed; }

 private:
  void describe(std::string& problem, std::string_view name, int error) const;
  bool takes(std::string_view name, std::string& problem) const;
  bool stageUnnamed(std::string_view content, StagedCard& staged, int& error) const;
  bool stageNamed(std::string_view content, StagedCard& staged, int& error) const;
  bool linkUnnamed(const StagedCard& staged, const std::string& to) const;
  bool write(std::string_view content, StagedCard& staged, std::string& problem) const;
  bool compose(const StagedCard& card, std::string& content, std::string& problem) const;
  bool putInPlace(const StagedCard& staged, std::string& problem) const;
  bool settle(const StagedCard& staged, std::string& problem) const;
  bool commitHeld(const StagedCard& held, std::string& problem) const;
  std::string temporaryStem(const StagedCard& staged) const;
  void forget(const std::string& temporaryName) const;

  int fd_ = -1;
  bool unnamedAllowed_ = true;
  // Whether an unnamed card may still be linked by its descriptor: false once
  // the kernel has refused this user that way.
  mutable std::atomic<bool> linkByDescriptor_{true};
  std::string shownPath_;  // the folder as messages show it
  // The named temporary files on the folder now, removed if the run ends
  // before they are settled.
  mutable std::mutex pendingMutex_;
  mutable std::set<std::string> pending_;
  // The files the run reads, and the cards it has written.
  mutable std::mutex filesMutex_;
  mutable std::map<FileIdentity, std::string> protected_;
  mutable std::set<FileIdentity> written_;
};

}  // namespace rodpump
