#include "roddata/rod_string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rod_number_sizes.h"

namespace rodpump {

namespace {

std::string rowName(const RodStringRow& row) {
  char text[32];
  if (row.anyPlunger) {
    std::snprintf(text, sizeof text, "rod %g, any plunger", row.rodNumber);
  } else {
    std::snprintf(text, sizeof text, "rod %g, %.2f in", row.rodNumber, row.plungerDiameter);
  }
  return text;
}

// The stored value as a whole number of thousandths (of 1E-6 for Er), provided it is the float
// nearest to that three-decimal number; -1 otherwise.
long thousandths(float value, const char* exponent = "") {
  const long whole = std::lround(static_cast<double>(value) * (*exponent ? 1e9 : 1e3));
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%03ld%s", whole / 1000, whole % 1000, exponent);
  return std::strtof(text, nullptr) == value ? whole : -1;
}

const RodStringRow& straightString(int eighths) {
  for (const RodStringRow& row : rodStringTable) {
    const NamedSizes sizes = namedSizes(row.rodNumber);
    if (sizes.straight() && sizes.largest == eighths) return row;
  }
  throw std::logic_error("no straight string of that size");
}

// Lowest longitudinal natural frequency of a stepped string, fixed at the top and free at the
// bottom, relative to a straight string of the same length.  Each section is a uniform bar of
// length fraction and area size^2; the state (u, EA u') is carried up from the free end and the
// first k with u = 0 at the top is the fundamental.
double steppedStringFrequencyRatio(const std::array<float, rodSizeCount>& fraction) {
  auto topDisplacement = [&](double k) {
    double u = 1, force = 0;
    for (int i = rodSizeCount - 1; i >= 0; --i) {  // smallest size at the bottom
      if (fraction[i] == 0) continue;
      const double area = std::pow(10.0 - i, 2), length = fraction[i];
      const double slope = force / area;
      const double c = std::cos(k * length), s = std::sin(k * length);
      const double uTop = u * c + slope / k * s;
      force = area * (-u * k * s + slope * c);
      u = uTop;
    }
    return u;
  };
  double totalLength = 0;
  for (float f : fraction) totalLength += f;
  const double straightK = std::numbers::pi / (2 * totalLength);
  double low = 0.01 * straightK;
  const double step = 0.001 * straightK;
  while (topDisplacement(low + step) > 0) low += step;
  double high = low + step;
  for (int i = 0; i < 100; ++i) {
    const double mid = (low + high) / 2;
    (topDisplacement(mid) > 0 ? low : high) = mid;
  }
  return low / straightK;
}

TEST(RodStringTable, EveryRowObeysTheLawsOfItsRodNumber) {
  std::set<std::pair<float, float>> keys;
  int straightRows = 0;
  for (const RodStringRow& row : rodStringTable) {
    SCOPED_TRACE(rowName(row));
    const NamedSizes sizes = namedSizes(row.rodNumber);
    EXPECT_EQ(row.anyPlunger, sizes.straight());
    EXPECT_TRUE(keys.insert({row.rodNumber, row.anyPlunger ? 0.0f : row.plungerDiameter}).second)
        << "duplicate key";
    if (row.anyPlunger) {
      EXPECT_EQ(row.plungerDiameter, 0.0f);
    } else {
      EXPECT_EQ(thousandths(row.plungerDiameter) % 10, 0) << "plunger not held as two decimals";
    }
    EXPECT_GE(thousandths(row.Wr), 0) << "Wr not held as three decimals";
    EXPECT_GE(thousandths(row.Er, "e-6"), 0) << "Er not held as three decimals of 1E-6";
    EXPECT_GE(thousandths(row.Fc), 0) << "Fc not held as three decimals";

    long sum = 0;
    for (int i = 0; i < rodSizeCount; ++i) {
      const int eighths = rodSizeEighths[i];
      EXPECT_EQ(row.sizeFraction[i] != 0, sizes.contains(eighths)) << "size " << eighths << "/8";
      const long share = thousandths(row.sizeFraction[i]);
      EXPECT_GE(share, 0) << "fraction of " << eighths << "/8 not held as three decimals";
      sum += share;
    }
    EXPECT_LE(std::labs(sum - 1000), 1) << "fractions add up to " << sum << "/1000";

    if (sizes.straight()) {
      ++straightRows;
      EXPECT_EQ(row.Fc, 1.0f);
      EXPECT_EQ(row.sizeFraction[sizeIndex(sizes.largest)], 1.0f);
      continue;
    }
    double weight = 0, elastic = 0;
    for (int eighths = sizes.smallest; eighths <= sizes.largest; ++eighths) {
      const double share = row.sizeFraction[sizeIndex(eighths)];
      weight += share * straightString(eighths).Wr;
      elastic += share * straightString(eighths).Er;
    }
    EXPECT_NEAR(row.Wr, weight, 0.005) << "Wr against the weighted straight strings";
    EXPECT_NEAR(row.Er / elastic, 1.0, 0.0025) << "Er against the weighted straight strings";
  }
  EXPECT_EQ(straightRows, 7);
  EXPECT_EQ(keys.size(), rodStringTable.size());
}

TEST(RodStringTable, FrequencyFactorLiesJustBelowThatOfTheSteppedString) {
  for (const RodStringRow& row : rodStringTable) {
    if (row.anyPlunger) continue;
    SCOPED_TRACE(rowName(row));
    const double ratio = steppedStringFrequencyRatio(row.sizeFraction);
    EXPECT_LE(row.Fc, ratio);
    EXPECT_GE(row.Fc, ratio - 0.0015);
  }
  // Sanity of the frequency model itself: a straight string is its own reference.
  EXPECT_NEAR(steppedStringFrequencyRatio({0, 0, 0, 0, 1, 0, 0}), 1.0, 1e-9);
}

TEST(RodStringTable, TaperedRodNumbersTakeTheirListedPlungers) {
  const std::vector<float> all = {1.06f, 1.25f, 1.50f, 1.75f, 2.00f, 2.25f,
                                  2.50f, 2.75f, 3.25f, 3.75f, 4.75f};
  auto first = [&](int count) { return std::vector<float>(all.begin(), all.begin() + count); };
  const std::map<float, std::vector<float>> expected = {
      {54, first(7)},  {64, first(4)}, {85, first(4)},  {65, first(9)},   {97, first(9)},
      {75, first(6)},  {96, first(6)}, {76, first(10)}, {108, first(10)}, {86, first(8)},
      {107, first(8)}, {87, all},      {98, all},       {109, all}};
  std::map<float, std::vector<float>> listed;
  std::set<float> straight;
  for (const RodStringRow& row : rodStringTable) {
    if (row.anyPlunger) {
      straight.insert(row.rodNumber);
    } else {
      listed[row.rodNumber].push_back(row.plungerDiameter);
    }
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(straight, (std::set<float>{44, 55, 66, 77, 88, 99, 1010}));
}

TEST(RodStringTable, EveryRowIsFoundByItsOwnKey) {
  for (const RodStringRow& row : rodStringTable) {
    SCOPED_TRACE(rowName(row));
    RodStringData data;
    lookupRodString(row.rodNumber, row.anyPlunger ? 2.5f : row.plungerDiameter, data);
    EXPECT_EQ(data.Wr, row.Wr);
    EXPECT_EQ(data.Er, row.Er);
    EXPECT_EQ(data.Fc, row.Fc);
    EXPECT_EQ(data.sizeFraction, row.sizeFraction);
    EXPECT_TRUE(isCombinationInTable(data));
  }
}

// What the previous case left behind, so that a lookup visibly overwrites or keeps it.
RodStringData earlierCase() {
  RodStringData data;
  data.Wr = 9.5f;
  data.Er = 7.5e-6f;
  data.Fc = 3.5f;
  data.sizeFraction.fill(0.25f);
  return data;
}

TEST(RodStringLookup, ResolvesKnownCombinationsAndKeepsDataForUnknownOnes) {
  struct Case {
    float rodNumber, plungerDiameter;
    bool known;
    float Wr, Er, Fc;
    std::array<float, rodSizeCount> sizeFraction;  // 10/8 ... 4/8
  };
  const RodStringData kept = earlierCase();
  const std::array<float, rodSizeCount> none{};
  const Case cases[] = {
      {66, 1.06f, true, 1.634f, 0.883e-6f, 1.000f, {0, 0, 0, 0, 1, 0, 0}},
      {66, 3.25f, true, 1.634f, 0.883e-6f, 1.000f, {0, 0, 0, 0, 1, 0, 0}},
      {66, 9.9f, true, 1.634f, 0.883e-6f, 1.000f, {0, 0, 0, 0, 1, 0, 0}},
      {1010, 0, true, 4.538f, 0.318e-6f, 1.000f, {1, 0, 0, 0, 0, 0, 0}},
      {1010, 1.06f, true, 4.538f, 0.318e-6f, 1.000f, {1, 0, 0, 0, 0, 0, 0}},
      {87, 4.75f, true, 2.793f, 0.522e-6f, 1.038f, {0, 0, 0.836f, 0.164f, 0, 0, 0}},
      {54, 1.06f, true, 0.908f, 1.668e-6f, 1.138f, {0, 0, 0, 0, 0, 0.446f, 0.554f}},
      {97, 2.00f, true, 2.801f, 0.538e-6f, 1.141f, {0, 0.268f, 0.274f, 0.457f, 0, 0, 0}},
      {85, 1.50f, true, 2.039f, 0.791e-6f, 1.232f, {0, 0, 0.267f, 0.274f, 0.268f, 0.192f, 0}},
      {86.0f, 2.00f, true, 2.247f, 0.679e-6f, 1.161f, {0, 0, 0.328f, 0.332f, 0.339f, 0, 0}},
      // A tapered number with a plunger it is not designed for, or one listed for a neighbour.
      {54, 2.75f, false, kept.Wr, kept.Er, kept.Fc, none},
      {64, 2.00f, false, kept.Wr, kept.Er, kept.Fc, none},
      {87, 0, false, kept.Wr, kept.Er, kept.Fc, none},
      // Keys match exactly: near misses are unknown.
      {54, 1.0625f, false, kept.Wr, kept.Er, kept.Fc, none},
      {54, 1.059999f, false, kept.Wr, kept.Er, kept.Fc, none},
      {86.0001f, 2.00f, false, kept.Wr, kept.Er, kept.Fc, none},
      // Rod numbers the table does not know.
      {53, 1.06f, false, kept.Wr, kept.Er, kept.Fc, none},
      {53, 2.00f, false, kept.Wr, kept.Er, kept.Fc, none},
      {10, 1.06f, false, kept.Wr, kept.Er, kept.Fc, none},
      {74, 2.00f, false, kept.Wr, kept.Er, kept.Fc, none},
      {0, 0, false, kept.Wr, kept.Er, kept.Fc, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rod " << c.rodNumber << ", plunger " << c.plungerDiameter);
    RodStringData data = earlierCase();
    lookupRodString(c.rodNumber, c.plungerDiameter, data);
    EXPECT_EQ(isCombinationInTable(data), c.known);
    EXPECT_EQ(data.Wr, c.Wr);
    EXPECT_EQ(data.Er, c.Er);
    EXPECT_EQ(data.Fc, c.Fc);
    EXPECT_EQ(data.sizeFraction, c.sizeFraction);
  }
}

TEST(RodStringLookup, CombinationIsKnownWhenAnySizeHasAShare) {
  RodStringData data;
  EXPECT_FALSE(isCombinationInTable(data));
  for (int i = 0; i < rodSizeCount; ++i) {
    data.sizeFraction.fill(0);
    data.sizeFraction[i] = 0.001f;
    EXPECT_TRUE(isCombinationInTable(data)) << "size index " << i;
  }
}

}  // namespace

}  // namespace rodpump
