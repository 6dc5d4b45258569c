#include "text/shortest_float.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace rodpump {

namespace {

std::string shortestText(float value) {
  char buffer[shortestFloatMaxLength];
  return std::string(buffer, writeShortestFloat(buffer, value));
}

// Each form the text can take, written out by hand: whole numbers, fractions,
// the switch to scientific notation where it is shorter, the exact value of a
// whole number beyond the shortest digits, the ends of the float range, the
// signed zero and the values that are not numbers.
TEST(ShortestFloat, EachFormOfTheText) {
  struct Case {
    float value;
    const char* text;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {5000.0f, "5000"},
      {-5000.0f, "-5000"},
      {64.25f, "64.25"},
      {4.5f, "4.5"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {9999999.0f, "9999999"},
      {16777216.0f, "16777216"},
      {16777217.0f, "16777216"},
      {10000.0f, "10000"},
      {100000.0f, "1e+05"},           // "100000" is one character longer
      {123456789.0f, "123456792"},    // fixed is shorter; the float's exact value
      {1073741824.0f, "1073741824"},  // 2^30: eight shortest digits, the whole value shown
      {1e10f, "1e+10"},
      {1.5e15f, "1.5e+15"},
      {1.2345679e13f, "1.2345679e+13"},
      {0.001f, "0.001"},
      {0.0001f, "1e-04"},  // "0.0001" is one character longer
      {0.00012f, "0.00012"},
      {0.000123f, "0.000123"},
      {1e-5f, "1e-05"},
      {1.5e-7f, "1.5e-07"},
      {-2.5e-30f, "-2.5e-30"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {-std::numeric_limits<float>::denorm_min(), "-1e-45"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::bit_cast<float>(0x007fffffu), "1.1754942e-38"},  // the largest subnormal
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {-std::numeric_limits<float>::max(), "-3.4028235e+38"},
      {infinity, "inf"},
      {-infinity, "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortestText(c.value), c.text) << c.text;
  }
}

TEST(ShortestFloat, AppendsAfterWhatTheTextHolds) {
  std::string text = "rod number ";
  appendShortestFloat(text, 76.0f);
  text += " with a ";
  appendShortestFloat(text, 1.5f);
  EXPECT_EQ(text, "rod number 76 with a 1.5");
}

// The text must be std::to_chars' to the byte: every figure of the CSV modes
// went through to_chars before, and their outputs must not change.  A dense
// sweep over the bit patterns of all floats, both signs, NaNs and infinities
// included, and every pattern of the stretches where the layout changes: the
// subnormals, the whole numbers beyond 2^24 and each power of ten.
TEST(ShortestFloat, IsToCharsTextOverAllFloats) {
  std::uint64_t compared = 0;
  std::uint64_t different = 0;
  std::size_t longest = 0;  // the longest text of any float, which callers leave room for
  const auto compare = [&](std::uint32_t bits) {
    const float value = std::bit_cast<float>(bits);
    char expected[64];
    const char* const expectedEnd = std::to_chars(expected, expected + sizeof expected, value).ptr;
    char actual[shortestFloatMaxLength];
    const char* const actualEnd = writeShortestFloat(actual, value);
    const std::string_view want(expected, static_cast<std::size_t>(expectedEnd - expected));
    const std::string_view got(actual, static_cast<std::size_t>(actualEnd - actual));
    ++compared;
    longest = std::max(longest, got.size());
    if (want != got && ++different <= 20)
      ADD_FAILURE() << "bits " << std::hex << bits << ": to_chars " << want << ", here " << got;
  };
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 61)
    compare(static_cast<std::uint32_t>(bits));
  for (const std::uint32_t sign : {0u, 0x80000000u}) {
    for (std::uint32_t bits = 0; bits < (1u << 20); ++bits) compare(sign | bits);
    // Every whole number up to 2^18, and its neighbours on either side: the
    // small whole numbers take a way of their own.
    for (std::uint32_t whole = 0; whole <= (1u << 18); ++whole) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(whole));
      for (const std::uint32_t near : {bits - 1, bits, bits + 1}) compare(sign | near);
    }
    const std::uint32_t twoTo24 = std::bit_cast<std::uint32_t>(16777216.0f);
    for (std::uint32_t bits = twoTo24; bits < twoTo24 + (1u << 20); ++bits) compare(sign | bits);
    for (int power = -45; power <= 38; ++power) {
      const std::uint32_t middle = std::bit_cast<std::uint32_t>(std::pow(10.0f, float(power)));
      const std::uint32_t first = middle > 4096 ? middle - 4096 : 0;
      for (std::uint32_t bits = first; bits <= middle + 4096; ++bits) compare(sign | bits);
    }
  }
  EXPECT_GT(compared, 70'000'000u);
  EXPECT_EQ(different, 0u);
  EXPECT_EQ(longest, shortestFloatLongestText);
}

// The function may write past the end of its text, within the room it asks
// for, and never beyond.
TEST(ShortestFloat, StaysWithinItsRoom) {
  const float values[] = {-1.2345678e-38f, -0.00012345678f, -1234567.9f, -123456792.0f,
                          -1.2345678e13f,  -12345678e6f,    -0.33333334f};
  for (const float value : values) {
    char buffer[shortestFloatMaxLength + 16];
    std::memset(buffer, '#', sizeof buffer);
    const char* const end = writeShortestFloat(buffer, value);
    EXPECT_LE(end - buffer, static_cast<std::ptrdiff_t>(shortestFloatMaxLength));
    for (std::size_t i = shortestFloatMaxLength; i < sizeof buffer; ++i)
      EXPECT_EQ(buffer[i], '#') << value << " wrote at " << i;
  }
}

}  // namespace

}  // namespace rodpump
