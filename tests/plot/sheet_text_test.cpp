#include "plot/sheet_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace rodpump {
namespace {

std::string libraryFixed(double value, int decimals) {
  char buffer[512];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  return std::string(buffer, end);
}

// The sheets' own fixed-point text is the standard library's to the byte: on the figures of
// the table (ties that go to the even tenth, ties that the binary value misses by a hair, signs
// and zeros, the edge of the fast range), and on every neighbour of a rounding boundary and a
// sweep of coordinates across the sheet and beyond.
TEST(SheetText, FixedPointAsTheStandardLibraryWritesIt) {
  const double table[] = {0,
                          -0.0,
                          0.05,
                          0.15,
                          0.25,
                          0.35,
                          0.75,
                          1.25,
                          2.5,
                          -0.04,
                          -0.05,
                          -0.25,
                          -1.25,
                          599.95,
                          600.05,
                          1e-300,
                          -1e-300,
                          123456.789,
                          1e13,
                          99999999999999.9,
                          1e14,
                          1.5e14,
                          -2e15,
                          1e300,
                          std::numeric_limits<double>::denorm_min(),
                          9.95,
                          99.95,
                          999.95,
                          9999.95,
                          -9999.95,
                          9999.96,
                          10000.04,
                          100000.05,
                          0x1p-5,
                          0x1p-60,
                          0x1.fffffffffffffp45,
                          70368744177663.95,
                          0x1.8p-3,
                          0x1.9p-4,
                          4.9406564584124654e-320};
  for (const double x : table)
    for (const int decimals : {0, 1, 2}) {
      SCOPED_TRACE(libraryFixed(x, 17) + " to " + std::to_string(decimals) + " decimals");
      EXPECT_EQ(sheet_text::fixed(x, decimals), libraryFixed(x, decimals));
    }

  std::vector<double> values;
  // Each boundary k + 0.05 tenths on both sides and its nearest doubles, and the quarters, which
  // are exact ties.
  for (int k = -3000; k <= 13000; ++k) {
    const double boundary = k / 10.0 + 0.05;
    double below = boundary, above = boundary;
    for (int step = 0; step < 3; ++step) {
      values.push_back(below);
      values.push_back(above);
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
    }
    values.push_back(k / 4.0);
    values.push_back(std::nextafter(k / 4.0, INFINITY));
    values.push_back(std::nextafter(k / 4.0, -INFINITY));
  }
  std::mt19937_64 g(31);
  for (int i = 0; i < 200000; ++i) {
    const double unit = static_cast<double>(g() >> 11) / 9007199254740992.0;
    values.push_back(-500 + 2000 * unit);
    values.push_back(std::ldexp(unit, static_cast<int>(g() % 100) - 50));
  }
  std::size_t wrong = 0;
  std::string first;
  for (const double x : values) {
    for (const int decimals : {1, 0}) {
      const std::string ours = sheet_text::fixed(x, decimals), theirs = libraryFixed(x, decimals);
      std::string appended = "x=";
      sheet_text::appendFixed(appended, x, decimals);
      if (ours != theirs || appended != "x=" + theirs) {
        if (wrong++ == 0)
          first = libraryFixed(x, 20) + " to " + std::to_string(decimals) + " decimals: " + ours +
                  " against " + theirs;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << "first: " << first;
}

}  // namespace
}  // namespace rodpump
