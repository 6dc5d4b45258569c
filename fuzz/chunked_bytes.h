#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "csv/csv_reader.h"

namespace rodpump {

// The fuzzer's input as a byte source, handed over at most `chunk` bytes per
// read, so that a law about how the input is cut into reads can be checked.
class ChunkedBytes : public ByteSource {
 public:
  ChunkedBytes(std::string_view text, std::size_t chunk) : text_(text), chunk_(chunk) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, chunk_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view text_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

}  // namespace rodpump
