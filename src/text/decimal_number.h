#pragma once

#include <cstddef>
#include <string_view>

namespace rodpump {

// A decimal number as the interactive program and batch mode both read it:
// an optional sign, digits with an optional point (at least one digit before
// or after it), then an optional exponent: E, e, D or d, an optional sign and
// digits.  An exponent mark without digits is an exponent of zero.

enum class DecimalOutcome {
  accepted,    // value holds the nearest float; a magnitude below the smallest float gives 0
  notANumber,  // the text does not start with a number
  overflow,    // a number whose magnitude is beyond the float range
};

struct DecimalNumber {
  DecimalOutcome outcome = DecimalOutcome::notANumber;
  float value = 0;
  std::size_t length = 0;  // characters of the number at the start of the text
};

// Reads the number at the very start of `text` (no blanks skipped); the
// caller decides what may follow it.
DecimalNumber readDecimalNumber(std::string_view text);

}  // namespace rodpump
