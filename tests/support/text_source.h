#pragma once

#include <cstddef>
#include <string>

#include "csv/csv_reader.h"

namespace rodpump {

// Text held in memory, handed over at most `chunk` bytes per read (a small
// chunk lets a test meet the end of a read in every state of the reader).
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string text, std::size_t chunk = std::string::npos)
      : text_(std::move(text)), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t capacity) override;

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

}  // namespace rodpump
