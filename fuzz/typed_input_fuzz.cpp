// Feeds arbitrary typed lines to the ask parsers and checks the laws every
// answer must obey, whatever the line: a stored number is finite, blanks in
// front of an answer change nothing, and an unquoted word is exactly the line
// between its leading blanks and its trailing blanks, accepted only when the
// line holds no comma.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/typed_input.h"

namespace rodpump {

namespace {

void require(bool condition, const char* law, std::string_view line) {
  if (condition) return;
  std::fprintf(stderr, "broken law: %s\nline (%zu bytes): \"", law, line.size());
  for (unsigned char c : line) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", c);
    }
  }
  std::fputs("\"\n", stderr);
  std::abort();
}

bool sameNumber(const TypedNumber& a, const TypedNumber& b) {
  if (a.outcome != b.outcome) return false;
  if (a.outcome != TypedNumberOutcome::accepted) return true;
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

void checkNumber(std::string_view line) {
  const TypedNumber parsed = parseTypedNumber(line);
  if (parsed.outcome == TypedNumberOutcome::accepted) {
    require(std::isfinite(parsed.value), "an accepted number is finite", line);
    const std::string withComma = std::string(line) + ",";
    require(parseTypedNumber(withComma).outcome == TypedNumberOutcome::redo,
            "a comma after an accepted number makes the line a redo", line);
    const std::string withBlank = std::string(line) + " ";
    require(sameNumber(parseTypedNumber(withBlank), parsed),
            "a blank after an accepted number changes nothing", line);
  }
  require(sameNumber(parseTypedNumber(" " + std::string(line)), parsed),
          "a leading blank changes nothing", line);
  require(sameNumber(parseTypedNumber("\t" + std::string(line)), parsed),
          "a leading tab changes nothing", line);
}

void checkWord(std::string_view line) {
  const std::optional<std::string> word = parseTypedWord(line);
  std::size_t start = 0;
  while (start < line.size() && isBlankOrTab(line[start])) ++start;
  const std::string_view item = line.substr(start);

  if (word) require(word->size() <= item.size(), "a word is no longer than the line", line);

  if (item.empty() || item.front() != '"') {
    const bool hasComma = item.find(',') != std::string_view::npos;
    require(word.has_value() == !hasComma, "an unquoted word is accepted exactly when no comma",
            line);
    if (word) {
      require(item.substr(0, word->size()) == *word, "an unquoted word is the line as typed", line);
      require(word->empty() || word->back() != ' ', "an unquoted word has no trailing blank", line);
      for (char c : item.substr(word->size())) {
        require(isBlankOrTab(c), "only blanks are dropped after an unquoted word", line);
      }
    }
  } else if (word) {
    require(word->find('"') == std::string::npos, "a quoted word holds no quote", line);
    require(item.substr(1, word->size()) == *word, "a quoted word is the text inside the quotes",
            line);
  }

  const std::optional<std::string> shifted = parseTypedWord(" " + std::string(line));
  require(shifted == word, "a leading blank changes no word", line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  checkNumber(line);
  checkWord(line);
  return 0;
}

}  // namespace rodpump
