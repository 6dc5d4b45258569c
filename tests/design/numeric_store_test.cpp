#include "design/numeric_store.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace rodpump {

using design_numeric::exp2Extended;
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

}  // namespace rodpump
