#include "design/numeric_store.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace rodpump {

using design_numeric::floorExtended;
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

}  // namespace rodpump
