#include "text/visible_text.h"

#include <cstdint>

namespace rodpump {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
  constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 0x0f];
}

// The length of the well-formed UTF-8 sequence of two or more bytes at the
// start of text, and the code point it encodes; 0 when there is none there
// (a lone continuation byte, an overlong form, a surrogate, a code point
// beyond U+10FFFF, or a sequence cut short).
std::size_t multibyteSequence(std::string_view text, std::uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    lowest = 0x80;
    codePoint = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    lowest = 0x800;
    codePoint = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    lowest = 0x10000;
    codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3fu);
  }
  if (codePoint < lowest || codePoint > 0x10ffff) return 0;
  if (codePoint >= 0xd800 && codePoint <= 0xdfff) return 0;
  return length;
}

// Code points beyond ASCII that still act on the terminal or on the layout
// of the line, or hide in it: the C1 controls, the line and paragraph
// separators, the bidirectional embeddings, overrides and isolates, and the
// invisible byte order mark (a second one in a file would else hide inside a
// column name).
bool isControlCodePoint(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    std::uint32_t codePoint = 0;
    const std::size_t length = byte >= 0x80 ? multibyteSequence(text, codePoint) : 0;
    if (length == 0) {
      appendEscaped(out, byte);
      text.remove_prefix(1);
      continue;
    }
    if (isControlCodePoint(codePoint)) {
      for (std::size_t i = 0; i < length; ++i) {
        appendEscaped(out, static_cast<unsigned char>(text[i]));
      }
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

void appendVisible(std::string& out, std::string_view text) {
  const bool cut = text.size() > visibleTextLimit;
  out += visibleText(cut ? text.substr(0, visibleTextLimit) : text);
  if (cut) out += "...";
}

std::string visible(std::string_view text) {
  std::string out;
  appendVisible(out, text);
  return out;
}

}  // namespace rodpump
