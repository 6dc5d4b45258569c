#include "seven_digits.h"

#include <gtest/gtest.h>

namespace rodpump {

// The comparison helper must itself round as the screens do, or every
// worked-example test built on it proves nothing.
TEST(SevenDigits, RoundsTheExactBinaryValueHalfUp) {
  struct Row {
    float value;
    const char* text;
  };
  const Row rows[] = {
      {0.3f, "3e-1"},                // 0.300000011920928955...
      {0.35f, "3.5e-1"},             // 0.349999994039535522...
      {1.0f / 3.0f, "3.333333e-1"},  // 0.333333343267440796...
      {16777215.0f, "1.677722e7"},   // eighth digit 5: up
      {9999999.0f, "9.999999e6"},    // exact, seven digits
      {12.999995f, "1.3e1"},         // 12.99999523...: carries through the nines
      {1.2345695f, "1.23457e0"},     // 1.23456954...: up, then a trailing zero dropped
      {0.9999999f, "9.999999e-1"},   // 0.999999880790710449...
      {-2.5f, "-2.5e0"},
      {0.0f, "0"},
      {0.804e-6f, "8.04e-7"},
  };
  for (const Row& row : rows) EXPECT_EQ(sevenDigits(row.value), row.text) << row.value;
}

TEST(SevenDigits, ReadsPrintedDecimalsIntoTheSameForm) {
  struct Row {
    const char* printed;
    const char* text;
  };
  const Row rows[] = {
      {"0.4297993", "4.297993e-1"},
      {"3442.5", "3.4425e3"},
      {"9165", "9.165e3"},
      {".75", "7.5e-1"},
      {"-1765.4", "-1.7654e3"},
      {"8.04E-07", "8.04e-7"},
      {"0.00402", "4.02e-3"},
      {"0", "0"},
      {"10", "1e1"},
  };
  for (const Row& row : rows) EXPECT_EQ(sevenDigits(row.printed), row.text) << row.printed;
}

}  // namespace rodpump
