#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "design/rp11l.h"

namespace rodpump {

// Rounding of Fo/Skr and N'/No' to the grid's tenths and the lookup of Tg.

TEST(RoundToTenth, RoundsHalfUpOnTheExtendedValue) {
  struct Row {
    long double x;
    float tenth;
  };
  const Row rows[] = {
      {0.25L, 0.3f},    // an exact half goes up
      {0.35f, 0.3f},    // the stored 0.35 lies just below 0.35
      {0.45f, 0.4f},    // likewise 0.45
      {0.65f, 0.6f},    // likewise 0.65
      {0.04L, 0.0f},    //
      {0.05L, 0.1f},    //
      {0.66f, 0.7f},    //
      {-0.25L, -0.2f},  // floor goes down: floor(-2.0) = -2
      {-0.26L, -0.3f},  // floor(-2.1) = -3
      {1.0L, 1.0f},     //
  };
  for (const Row& row : rows)
    EXPECT_EQ(roundToTenth(row.x), row.tenth) << static_cast<double>(row.x);
}

TEST(TorqueGridCoordinates, RoundsAndLimitsToTheGrid) {
  struct Row {
    float foOverSkr;
    float nPrimeOverNoPrime;
    float row;
    float column;
  };
  const Row rows[] = {
      {0.216232f, 0.2829228f, 0.2f, 0.3f},  // the hand calculation
      {0.25f, 0.15f, 0.3f, 0.2f},           // halves go up
      {0.35f, 0.65f, 0.3f, 0.6f},           // stored values just below the halves
      {0.45f, 0.45f, 0.4f, 0.4f},           //
      {0.05f, 0.04f, 0.1f, 0.1f},           // 0.04 rounds to 0 and is raised
      {0.04f, 0.05f, 0.1f, 0.1f},           //
      {-0.3f, -1.0f, 0.1f, 0.1f},           // negative values are raised too
      {0.58f, 0.66f, 0.5f, 0.6f},           // lowered to the last row and column
      {0.55f, 0.55f, 0.5f, 0.6f},           // 0.6 is past the last row, not the last column
      {3.0f, 2.5f, 0.5f, 0.6f},             //
  };
  for (const Row& row : rows) {
    const TorqueGridCoordinates g = torqueGridCoordinates(row.foOverSkr, row.nPrimeOverNoPrime);
    EXPECT_EQ(g.row, row.row) << row.foOverSkr << ", " << row.nPrimeOverNoPrime;
    EXPECT_EQ(g.column, row.column) << row.foOverSkr << ", " << row.nPrimeOverNoPrime;
  }
}

TEST(LookUpTorqueAdjustment, ReadsTheCellOfTheRoundedCoordinates) {
  struct Row {
    float foOverSkr;
    float nPrimeOverNoPrime;
    float tg;
  };
  const Row rows[] = {
      {0.216232f, 0.2829228f, 0.0f},  // row 0.2, column 0.3
      {0.25f, 0.15f, 0.0f},           // row 0.3, column 0.2
      {0.04f, 0.04f, 0.07f},          // raised to row 0.1, column 0.1
      {0.58f, 0.66f, 0.02f},          // lowered to row 0.5, column 0.6
      {0.3f, 0.3f, -0.0175f},         // the negative centre cell
      {0.45f, 0.1f, 0.0f},            // the stored 0.45 reads row 0.4, not 0.5 (-0.0175)
      {0.5f, 0.1f, -0.0175f},         //
  };
  for (const Row& row : rows) {
    DesignResults r;
    r.foOverSkr = row.foOverSkr;
    r.nPrimeOverNoPrime = row.nPrimeOverNoPrime;
    r.torqueAdjustmentPerTenth = 99.0f;  // left over from an earlier case
    lookUpTorqueAdjustment(r);
    EXPECT_EQ(r.torqueAdjustmentPerTenth, row.tg) << row.foOverSkr << ", " << row.nPrimeOverNoPrime;
    // The lookup rounds copies; the stored variables keep their values.
    EXPECT_EQ(r.foOverSkr, row.foOverSkr);
    EXPECT_EQ(r.nPrimeOverNoPrime, row.nPrimeOverNoPrime);
  }
}

// The published grid, rows Fo/Skr 0.1 to 0.5, columns N'/No' 0.1 to 0.6.
constexpr float grid[5][6] = {
    {0.07f, 0.05f, 0.03f, 0.0125f, 0.015f, 0.03f}, {0.05f, 0.03f, 0, 0, 0.01f, 0.02f},
    {0.03f, 0, -0.0175f, 0, 0.01f, 0.05f},         {0, -0.0175f, 0, 0.01f, 0.0125f, 0.015f},
    {-0.0175f, 0, 0.01f, 0.0125f, 0.015f, 0.02f},
};
constexpr float tenths[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

TEST(LookUpTorqueAdjustment, EveryCellOfTheGrid) {
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 6; ++j) {
      DesignResults r;
      // Off-centre values inside each cell, so the rounding picks the cell.
      r.foOverSkr = tenths[i] + 0.03f;
      r.nPrimeOverNoPrime = tenths[j] - 0.04f;
      lookUpTorqueAdjustment(r);
      EXPECT_EQ(r.torqueAdjustmentPerTenth, grid[i][j]) << "row " << i << ", column " << j;
    }
  }
}

// The cell read is the one whose keys equal the coordinates torqueGridCoordinates gives,
// over coordinates on both sides of every rounding edge and limit, far outside the grid, and
// NaN (no key equals it, so Tg stays as it was).
TEST(LookUpTorqueAdjustment, ReadsTheCellWhoseKeysEqualTheCoordinates) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> coordinates = {
      -0.0f, -inf, inf, -1e30f, 1e30f, 1e38f, std::numeric_limits<float>::quiet_NaN()};
  for (int hundredths = -120; hundredths <= 150; ++hundredths) {
    const float value = static_cast<float>(hundredths) / 100.0f;
    coordinates.push_back(value);
    coordinates.push_back(std::nextafter(value, -inf));
    coordinates.push_back(std::nextafter(value, inf));
  }
  const float kept = 99.0f;
  int cellsRead[5][6] = {};
  for (const float foOverSkr : coordinates) {
    for (const float nPrimeOverNoPrime : coordinates) {
      const TorqueGridCoordinates g = torqueGridCoordinates(foOverSkr, nPrimeOverNoPrime);
      float expected = kept;
      for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 6; ++j) {
          if (tenths[i] == g.row && tenths[j] == g.column) {
            expected = grid[i][j];
            ++cellsRead[i][j];
          }
        }
      }
      DesignResults r;
      r.foOverSkr = foOverSkr;
      r.nPrimeOverNoPrime = nPrimeOverNoPrime;
      r.torqueAdjustmentPerTenth = kept;
      lookUpTorqueAdjustment(r);
      ASSERT_EQ(r.torqueAdjustmentPerTenth, expected) << foOverSkr << ", " << nPrimeOverNoPrime;
    }
  }
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 6; ++j) EXPECT_GT(cellsRead[i][j], 0) << "row " << i << ", column " << j;
  }
}

}  // namespace rodpump
