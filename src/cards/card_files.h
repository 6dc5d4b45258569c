#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rodpump {

// A card file written under a temporary name in the folder, waiting to be
// renamed over its own name.
struct StagedCard {
  std::uint64_t row = 0;  // the input row whose card it is
  std::string temporaryName;
  std::string name;
};

// The folder that a batch run writes its card files into, opened once.
// Every file is reached relative to the open folder, under a name that holds
// no '/' and does not start with a dot (safeFileName's), so nothing outside
// the folder is ever written, whatever a case's id and even if the folder is
// moved meanwhile.  A card is written to a new temporary file of the folder,
// created exclusively (never a file or symbolic link already there), then
// renamed over its name: a file or a symbolic link already under that name
// is replaced, never written through, and no reader sees half a card.
class CardFolder {
 public:
  CardFolder() = default;
  ~CardFolder();
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;

  // Opens the folder at `path`, which must exist and be writable; false with
  // the reason otherwise.
  bool open(const std::string& path, std::string& problem);
  bool isOpen() const { return fd_ >= 0; }

  // Writes `content` to a new temporary file for the card `name` of input
  // row `row`; false with the reason (naming the file) when it cannot be
  // written, in which case no temporary file is left.
  bool stage(std::string_view name, std::string_view content, std::uint64_t row, StagedCard& staged,
             std::string& problem) const;
  // Renames a staged card over its name; false with the reason, the
  // temporary file removed, when that fails.
  bool commit(const StagedCard& staged, std::string& problem) const;
  // Removes a staged card that is not to be kept.
  void discard(const StagedCard& staged) const;

 private:
  void describe(std::string& problem, std::string_view name, int error) const;

  int fd_ = -1;
  std::string shownPath_;  // the folder as messages show it
};

}  // namespace rodpump
