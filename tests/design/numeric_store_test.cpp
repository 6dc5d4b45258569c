#include "design/numeric_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace rodpump {

using design_numeric::exp2Extended;
using design_numeric::floatPower;
using design_numeric::floorExtended;
using design_numeric::log2Extended;
using design_numeric::store;

TEST(NumericStore, FloorMatchesTheLibraryFloorEverywhere) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double values[] = {
      0.0L,
      -0.0L,
      0.5L,
      -0.5L,
      1.0L,
      -1.0L,
      2.5L,
      -2.5L,
      -2.3L,
      224.6L,
      -0.0000001L,
      0.9999999999999999999L,
      -0.9999999999999999999L,
      0x1p62L + 0.5L,
      -0x1p62L - 0.5L,
      0x1p63L - 1,
      -0x1p63L + 1,
      0x1p63L,
      -0x1p63L,
      0x1p64L + 2,
      1e30L,
      -1e30L,
      1e-4000L,
      -1e-4000L,
      inf,
      -inf,
  };
  for (const long double x : values) {
    const long double expected = std::floor(x);
    EXPECT_EQ(floorExtended(x), expected) << static_cast<double>(x);
    EXPECT_EQ(std::signbit(floorExtended(x)), std::signbit(expected)) << static_cast<double>(x);
  }
  EXPECT_TRUE(std::isnan(floorExtended(std::numeric_limits<long double>::quiet_NaN())));

  // Values of every sign, size and fraction: a mantissa from a fixed generator scaled by
  // 2^-70 ... 2^70, and its neighbours one unit of the last place either side.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  int differing = 0;
  for (int i = 0; i < 100000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const long double mantissa = static_cast<long double>(state | (std::uint64_t{1} << 63));
    const long double x = std::ldexp(mantissa, i % 141 - 70 - 63) * (i % 2 == 0 ? 1 : -1);
    for (const long double y : {x, std::nextafter(x, -inf), std::nextafter(x, inf)})
      if (floorExtended(y) != std::floor(y) ||
          std::signbit(floorExtended(y)) != std::signbit(std::floor(y)))
        ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST(NumericStore, StoreRefusesWhatAFloatCannotHold) {
  struct Row {
    long double value;
    bool stored;
  };
  const Row rows[] = {
      {FLT_MAX, true},
      {-static_cast<long double>(FLT_MAX), true},
      {0x1.fffffefp+127L, true},  // rounds down to FLT_MAX
      {0x1.ffffffp+127L, false},  // the halfway point rounds up to infinity
      {-0x1.ffffffp+127L, false},
      {1e39L, false},
      {1e-50L, true},  // underflows to zero, which a float holds
      {std::numeric_limits<long double>::infinity(), false},
      {std::numeric_limits<long double>::quiet_NaN(), false},
  };
  for (const Row& row : rows) {
    float field = 7;
    const CalculationFault fault = store(field, row.value, FaultQuantity::peakLoad);
    EXPECT_EQ(!fault, row.stored) << static_cast<double>(row.value);
    if (row.stored) {
      EXPECT_EQ(field, static_cast<float>(row.value));
    } else {
      EXPECT_EQ(field, 7) << "a refused value leaves the field alone";
      EXPECT_EQ(fault.kind, FaultKind::outOfRange);
      EXPECT_EQ(fault.quantity, FaultQuantity::peakLoad);
      EXPECT_STREQ(fault.message, "result outside the float range: peak load");
    }
  }
}

// The 80 bits of an extended value, so that -0 differs from 0 and one NaN from another.
bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The inline logarithm and power against the library, bit for bit: at the ends of their ranges,
// on both sides of the library's switch between FYL2XP1 and FYL2X (|x - 1| = 0.29), and over a
// sweep of the floats that N/No can be, through F2/Skr's own power 1.358538.
TEST(NumericStore, Log2AndExp2AreTheLibrarysBitForBit) {
  const long double inf = std::numeric_limits<long double>::infinity();
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double logArguments[] = {0.0L,
                                      -0.0L,
                                      -1.0L,
                                      1.0L,
                                      0.71L,
                                      0.71L - 0x1p-62L,
                                      0.71L + 0x1p-62L,
                                      1.29L,
                                      1.29L - 0x1p-62L,
                                      1.29L + 0x1p-62L,
                                      1 + 0x1p-63L,
                                      1 - 0x1p-64L,
                                      0x1p-149L,
                                      FLT_MIN,
                                      FLT_MAX,
                                      0x1p-16445L,
                                      0x1.fffffffffffffffep16383L,
                                      inf,
                                      -inf,
                                      nan,
                                      0.30612245L,
                                      0.5102041L,
                                      3.0L};
  for (const long double x : logArguments)
    EXPECT_TRUE(sameBits(log2Extended(x), std::log2(x))) << static_cast<double>(x);

  const long double powerArguments[] = {
      0.0L,      -0.0L,    0x1p-66L, -0x1p-66L, 0x1p-65L,  -0x1p-65L,  0x1p-65L - 0x1p-130L,
      0.5L,      -0.5L,    1.5L,     -1.5L,     2.5L,      -2.5L,      0.49999999999999999997L,
      200.25L,   -203.75L, 16383.5L, 16384.0L,  -16381.5L, -16400.25L, -16445.0L,
      -20000.0L, 1e30L,    -1e30L,   inf,       -inf,      nan};
  for (const long double y : powerArguments)
    EXPECT_TRUE(sameBits(exp2Extended(y), std::exp2(y))) << static_cast<double>(y);

  // The two instructions differ in the last bit about once in a thousand arguments, so a
  // dense walk across each side of the switch shows which one was taken.
  int differing = 0;
  for (long double x = 0.69L; x < 0.73L; x += 0x1p-20L)
    if (!sameBits(log2Extended(x), std::log2(x))) ++differing;
  for (long double x = 1.27L; x < 1.31L; x += 0x1p-20L)
    if (!sameBits(log2Extended(x), std::log2(x))) ++differing;
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4099) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    const long double logarithm = std::log2(static_cast<long double>(x));
    const long double power = 1.358538f * logarithm;
    if (!sameBits(log2Extended(x), logarithm) || !sameBits(exp2Extended(power), std::exp2(power)))
      ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// The power of a stored float against the library's exp2(p log2 x), bit for bit: at the floats
// on either side of the FYL2XP1 bound, at 1, at the ends of the float range, on the arguments
// that take the general route, and over a sweep of every float's bit patterns, through
// F2/Skr's own power and through powers that stay inline and that do not.
TEST(NumericStore, FloatPowerIsTheLibrarysPowerBitForBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float near071 = 0.71f, near129 = 1.29f;
  const float arguments[] = {0.0f,
                             -0.0f,
                             1.0f,
                             std::nextafter(1.0f, 0.0f),
                             std::nextafter(1.0f, 2.0f),
                             near071,
                             std::nextafter(near071, 0.0f),
                             std::nextafter(near071, 1.0f),
                             std::nextafter(std::nextafter(near071, 1.0f), 1.0f),
                             near129,
                             std::nextafter(near129, 0.0f),
                             std::nextafter(near129, 2.0f),
                             0x1p-149f,
                             FLT_MIN,
                             FLT_MAX,
                             inf,
                             -inf,
                             nan,
                             -1.0f,
                             -0.3f,
                             0.30612245f,
                             0.5102041f};
  const float powers[] = {1.358538f, 0.5f, 5.999f, 6.0f, -6.0f, 40.0f, -200.0f, inf, nan};
  auto library = [](float x, float p) {
    return std::exp2(p * std::log2(static_cast<long double>(x)));
  };
  for (const float p : powers)
    for (const float x : arguments)
      EXPECT_TRUE(sameBits(floatPower(x, p), library(x, p)) ||
                  (std::isnan(floatPower(x, p)) && std::isnan(library(x, p))))
          << static_cast<double>(x) << " ^ " << p;

  // The two instructions seldom differ, so the floats that bound the FYL2XP1 route are checked
  // as the library's test |x - 1| <= 0.29 decides them.
  auto floatOf = [](std::uint32_t pattern) { return std::bit_cast<float>(pattern); };
  auto nearOne = [](float x) { return std::fabs(static_cast<long double>(x) - 1) <= 0.29; };
  const std::uint32_t low = design_numeric::smallestFloatAboveNearOne;
  const std::uint32_t high = design_numeric::largestFloatBelowNearOne;
  EXPECT_TRUE(nearOne(floatOf(low)));
  EXPECT_FALSE(nearOne(floatOf(low - 1)));
  EXPECT_TRUE(nearOne(floatOf(high)));
  EXPECT_FALSE(nearOne(floatOf(high + 1)));

  int differing = 0;
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 2053) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    for (const float p : {1.358538f, -3.25f}) {
      const long double inline_ = floatPower(x, p), reference = library(x, p);
      if (!sameBits(inline_, reference) && !(std::isnan(inline_) && std::isnan(reference)))
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace rodpump
