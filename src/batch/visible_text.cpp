#include "batch/visible_text.h"

#include <algorithm>

namespace rodpump {

namespace {

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

bool isContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the well-formed UTF-8 sequence of two or more bytes at `i`, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
  const unsigned char lead = byteAt(text, i);
  std::size_t length;
  unsigned char low = 0x80;   // the range of the second byte, narrowed for
  unsigned char high = 0xBF;  // overlong forms, surrogates and beyond U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  const unsigned char second = byteAt(text, i + 1);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (!isContinuation(byteAt(text, i + k))) return 0;
  return length;
}

void appendEscape(std::string& out, unsigned char c) {
  constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 0xF];
}

}  // namespace

void appendVisible(std::string& out, std::string_view text) {
  const bool cut = text.size() > visibleTextLimit;
  if (cut) text = text.substr(0, visibleTextLimit);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = byteAt(text, i);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = c >= 0x80 ? sequenceLength(text, i) : 0;
    const std::string_view sequence = text.substr(i, length);
    // U+0080 to U+009F are the C1 controls; U+FEFF is the byte order mark.
    const bool control = length == 2 && c == 0xC2 && byteAt(text, i + 1) <= 0x9F;
    if (length == 0 || control || sequence == "\xEF\xBB\xBF") {
      for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k)
        appendEscape(out, byteAt(text, i + k));
      i += std::max<std::size_t>(length, 1);
      continue;
    }
    out += sequence;
    i += length;
  }
  if (cut) out += "...";
}

std::string visible(std::string_view text) {
  std::string out;
  appendVisible(out, text);
  return out;
}

}  // namespace rodpump
