#pragma once

#include <cstddef>
#include <string>

namespace rodpump {

// The shortest decimal text that reads back as the same float, laid out
// exactly as std::to_chars(first, last, value) lays it out: the digits in
// fixed notation ("5000", "0.001", "123456792", "-0") unless scientific
// notation is shorter ("1e+05", "1.5e-07", two exponent digits at least),
// fixed on a tie; a fixed whole number beyond the shortest digits is written
// with the float's exact value.  Infinities and NaNs as to_chars writes them.
//
// Every figure the CSV modes print goes through here, so this is the one
// place that decides how a float looks as text.
inline constexpr std::size_t shortestFloatMaxLength = 32;
// The longest text it writes: a sign, nine digits, the point and a two-digit exponent
// ("-1.17549435e-38"), fifteen characters; the room beyond them is for its wide stores.
inline constexpr std::size_t shortestFloatLongestText = 15;

// Writes at `out`, which has room for shortestFloatMaxLength characters, and
// returns the end of what it wrote.
char* writeShortestFloat(char* out, float value);

void appendShortestFloat(std::string& text, float value);

}  // namespace rodpump
