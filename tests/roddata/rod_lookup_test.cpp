#include "roddata/rod_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rodpump {

namespace {

// The meaning of the keys, as a search of each table row by row: the first row whose rod number
// equals the case's and which takes any plunger or lists exactly the case's plunger.
RodTableRows searchRowByRow(float rodNumber, float plungerDiameter) {
  RodTableRows rows;
  for (const RodStringRow& row : rodStringTable) {
    if (row.rodNumber == rodNumber && (row.anyPlunger || row.plungerDiameter == plungerDiameter)) {
      rows.rodString = &row;
      break;
    }
  }
  for (const TopRodAreaRow& row : topRodAreaTable) {
    if (row.rodNumber == rodNumber) {
      rows.topRodArea = &row;
      break;
    }
  }
  return rows;
}

// Each value and the floats on either side of it.
void addWithNeighbours(std::vector<float>& keys, float value) {
  keys.push_back(value);
  keys.push_back(std::nextafter(value, -std::numeric_limits<float>::infinity()));
  keys.push_back(std::nextafter(value, std::numeric_limits<float>::infinity()));
}

TEST(RodTableRows, IndexFindsWhatARowByRowSearchFinds) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();

  std::vector<float> rodNumbers = {-0.0f, -44,   44.5f, 109.5f, 110, 1009,
                                   1011,  1e30f, inf,   -inf,   nan};
  for (int n = 0; n <= 120; ++n) rodNumbers.push_back(static_cast<float>(n));
  for (const TopRodAreaRow& row : topRodAreaTable) addWithNeighbours(rodNumbers, row.rodNumber);

  // Quarter-inch edges of the index, values between the table's diameters, and each diameter
  // with its neighbours.
  std::vector<float> plungers = {0,    -0.0f,    -1.5f, 0.999999f, 1.0f, 1.0625f, 3.0f, 4.9f,
                                 5.0f, 4.99999f, 9.9f,  1e30f,     inf,  -inf,    nan};
  for (const RodStringRow& row : rodStringTable) {
    if (!row.anyPlunger) addWithNeighbours(plungers, row.plungerDiameter);
  }

  int found = 0;
  for (const float rodNumber : rodNumbers) {
    for (const float plunger : plungers) {
      const RodTableRows expected = searchRowByRow(rodNumber, plunger);
      const RodTableRows actual = findRodTableRows(rodNumber, plunger);
      EXPECT_EQ(actual.rodString, expected.rodString)
          << "rod " << rodNumber << ", plunger " << plunger;
      EXPECT_EQ(actual.topRodArea, expected.topRodArea) << "rod " << rodNumber;
      if (expected.rodString != nullptr) ++found;
    }
  }
  // The keys must reach every tapered row and the straight rows with each plunger, or the
  // comparison above proves little.
  EXPECT_GT(found, static_cast<int>(rodStringTable.size()));
  for (const RodStringRow& row : rodStringTable) {
    EXPECT_EQ(findRodTableRows(row.rodNumber, row.plungerDiameter).rodString, &row)
        << "rod " << row.rodNumber << ", plunger " << row.plungerDiameter;
  }
}

}  // namespace

}  // namespace rodpump
