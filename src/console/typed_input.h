#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rodpump {

// Parsers of the lines typed at the ask prompts.  They are pure functions of
// the line, so the console, the tests and the fuzzer share them.

enum class TypedNumberOutcome {
  accepted,  // value holds the nearest float
  redo,      // not a number, or something other than blanks after it
  overflow,  // a number whose magnitude is beyond the float range
};

struct TypedNumber {
  TypedNumberOutcome outcome = TypedNumberOutcome::redo;
  float value = 0;
};

// Leading blanks and tabs are skipped; an empty line is 0.  Accepts a sign,
// digits with an optional point, an exponent with E or D, &H hexadecimal and
// &O or & octal; only blanks may follow.
TypedNumber parseTypedNumber(std::string_view line);

// One text item: a quoted text, or everything up to a comma or the end with
// trailing blanks removed.  Nothing means the line must be typed again.
std::optional<std::string> parseTypedWord(std::string_view line);

// A typed text answer (a date, a name, a word) as it is kept: each control
// character (the C0 controls, tab and ESC among them, and DEL) becomes '?',
// which is how a terminal shows it, so that a screen, standard output or a
// printed page never carries a byte that the user did not see as a
// character.  Other bytes are kept.
std::string typedTextAsKept(std::string_view text);

// The character a typed line is echoed with: a tab as a blank, any other
// control character as '?'.
char typedCharacterAsShown(char c);

}  // namespace rodpump
