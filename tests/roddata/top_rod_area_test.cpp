#include "roddata/top_rod_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "rod_number_sizes.h"
#include "roddata/rod_string_table.h"

namespace rodpump {

namespace {

TEST(TopRodAreaTable, EveryRodNumberHasTheAreaOfItsLargestSize) {
  std::set<float> tableRodNumbers;
  for (const RodStringRow& row : rodStringTable) tableRodNumbers.insert(row.rodNumber);

  std::set<float> areaRodNumbers;
  for (const TopRodAreaRow& row : topRodAreaTable) {
    SCOPED_TRACE(testing::Message() << "rod " << row.rodNumber);
    EXPECT_TRUE(areaRodNumbers.insert(row.rodNumber).second) << "duplicate rod number";
    const double diameter = namedSizes(row.rodNumber).largest / 8.0;
    const double area = std::round(std::numbers::pi / 4 * diameter * diameter * 1000) / 1000;
    EXPECT_EQ(row.topRodArea, static_cast<float>(area));
  }
  EXPECT_EQ(areaRodNumbers, tableRodNumbers);

  // The largest size that the string table gives a share must be the one the area is for.
  for (const RodStringRow& row : rodStringTable) {
    int largest = 0;
    while (row.sizeFraction[largest] == 0) ++largest;
    EXPECT_EQ(rodSizeEighths[largest], namedSizes(row.rodNumber).largest) << row.rodNumber;
  }
}

TEST(TopRodAreaLookup, SetsTheAreaOfKnownRodNumbersAndKeepsItOtherwise) {
  const float earlier = 0.5f;
  const struct {
    float rodNumber;
    float area;
  } cases[] = {
      {44, 0.196f},   {54, 0.307f},    {64, 0.442f},       {107, 1.227f},
      {1010, 1.227f}, {86.0f, 0.785f}, {74, earlier},      {53, earlier},
      {10, earlier},  {0, earlier},    {1010.5f, earlier},
  };
  for (const auto& c : cases) {
    float topRodArea = earlier;
    lookupTopRodArea(c.rodNumber, topRodArea);
    EXPECT_EQ(topRodArea, c.area) << "rod " << c.rodNumber;
  }
}

// The calculation looks up both tables in turn; an entry the tables do not know must leave the
// last known string in place so that its loads and stresses are still formed.
TEST(RodDataLookups, UnknownCaseAfterAKnownOneKeepsRodDataAndArea) {
  struct Step {
    float rodNumber, plungerDiameter;
  };
  const struct {
    Step first, second;
    float area;
  } cases[] = {
      {{76, 2.00f}, {74, 2.00f}, 0.601f},  // unknown rod number
      {{76, 2.00f}, {76, 4.75f}, 0.601f},  // known rod number, plunger not listed for it
      {{54, 2.00f}, {54, 2.75f}, 0.307f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "then rod " << c.second.rodNumber << ", plunger " << c.second.plungerDiameter);
    RodStringData data;
    float topRodArea = 0;
    lookupRodString(c.first.rodNumber, c.first.plungerDiameter, data);
    lookupTopRodArea(c.first.rodNumber, topRodArea);
    const RodStringData matched = data;
    ASSERT_TRUE(isCombinationInTable(matched));

    lookupRodString(c.second.rodNumber, c.second.plungerDiameter, data);
    lookupTopRodArea(c.second.rodNumber, topRodArea);
    EXPECT_FALSE(isCombinationInTable(data));
    EXPECT_EQ(data.Wr, matched.Wr);
    EXPECT_EQ(data.Er, matched.Er);
    EXPECT_EQ(data.Fc, matched.Fc);
    EXPECT_EQ(data.sizeFraction, (std::array<float, rodSizeCount>{}));
    EXPECT_EQ(topRodArea, c.area);
  }
}

}  // namespace

}  // namespace rodpump
