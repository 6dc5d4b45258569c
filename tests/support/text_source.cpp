#include "text_source.h"

#include <algorithm>
#include <cstring>

namespace rodpump {

std::size_t TextSource::read(char* buffer, std::size_t capacity) {
  const std::size_t n = std::min({capacity, chunk_, text_.size() - at_});
  std::memcpy(buffer, text_.data() + at_, n);
  at_ += n;
  return n;
}

}  // namespace rodpump
