#include "console/typed_input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "text/decimal_number.h"

namespace rodpump {

namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// strtof rounds a hexadecimal text to the nearest float and reports a
// magnitude beyond the float range through ERANGE with HUGE_VALF.
TypedNumber nearestFloat(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (errno == ERANGE && std::isinf(value)) return {TypedNumberOutcome::overflow, 0};
  return {TypedNumberOutcome::accepted, value};
}

// Only blanks (not tabs) may follow a typed number.
bool onlySpacesFrom(std::string_view line, std::size_t i) {
  for (; i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

// Octal digits as the hexadecimal digits of the same integer.
std::string octalToHex(std::string_view octal) {
  std::string bits;
  for (char c : octal) {
    const int d = c - '0';
    bits += (d & 4) ? '1' : '0';
    bits += (d & 2) ? '1' : '0';
    bits += (d & 1) ? '1' : '0';
  }
  while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                       (bits[i + 3] - '0');
    hex += "0123456789abcdef"[nibble];
  }
  return hex;
}

}  // namespace

TypedNumber parseTypedNumber(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isBlankOrTab(line[i])) ++i;
  if (i == line.size()) return {TypedNumberOutcome::accepted, 0};

  const std::size_t start = i;
  std::string text;
  if (line[i] == '+' || line[i] == '-') text += line[i++];

  if (i < line.size() && line[i] == '&') {
    ++i;
    std::string digits;
    if (i < line.size() && (line[i] == 'H' || line[i] == 'h')) {
      ++i;
      while (i < line.size() && isHexDigit(line[i])) digits += line[i++];
    } else {
      if (i < line.size() && (line[i] == 'O' || line[i] == 'o')) ++i;
      std::string octal;
      while (i < line.size() && isOctalDigit(line[i])) octal += line[i++];
      if (!octal.empty()) digits = octalToHex(octal);
    }
    if (digits.empty()) return {};
    text += "0x" + digits + "p0";
    if (!onlySpacesFrom(line, i)) return {};
    return nearestFloat(text);
  }

  // The decimal grammar is the one batch mode reads too.
  const DecimalNumber number = readDecimalNumber(line.substr(start));
  if (number.outcome == DecimalOutcome::notANumber) return {};
  if (!onlySpacesFrom(line, start + number.length)) return {};
  if (number.outcome == DecimalOutcome::overflow) return {TypedNumberOutcome::overflow, 0};
  return {TypedNumberOutcome::accepted, number.value};
}

std::optional<std::string> parseTypedWord(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isBlankOrTab(line[i])) ++i;
  if (i == line.size()) return std::string();

  std::string item;
  std::size_t rest;
  if (line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    item = std::string(line.substr(i + 1, close - i - 1));
    rest = close + 1;
  } else {
    const std::size_t comma = line.find(',', i);
    std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    while (end > i && isBlankOrTab(line[end - 1])) --end;
    item = std::string(line.substr(i, end - i));
    if (comma != std::string_view::npos) return std::nullopt;
    rest = line.size();
  }
  for (; rest < line.size(); ++rest) {
    if (!isBlankOrTab(line[rest])) return std::nullopt;
  }
  return item;
}

std::string typedTextAsKept(std::string_view text) {
  std::string kept(text);
  std::replace_if(kept.begin(), kept.end(), isControl, '?');
  return kept;
}

char typedCharacterAsShown(char c) {
  if (c == '\t') return ' ';
  return isControl(c) ? '?' : c;
}

}  // namespace rodpump
