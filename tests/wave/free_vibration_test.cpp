#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <numbers>
#include <vector>

#include "ring_down.h"
#include "roddata/rod_string_table.h"
#include "wave/rod_grid.h"

// The lowest natural frequency of each string of the table, from the solver's own grid: an
// undamped string fixed at the polished rod rings down after a load at its free lower end is let
// go.  RP 11L's frequency factor Fc is that frequency over 245000 / L strokes a minute, the
// quarter-wave frequency 60 a / (4 L) of a straight steel string (a of about 16,300 ft/s).
namespace rodpump {
namespace {

// Strokes a minute of the first mode of the string of `row` set at `depth` ft.
double ringDownFrequency(const RodStringRow& row, float depth) {
  RodStringData rod;
  rod.sizeFraction = row.sizeFraction;
  const std::vector<Taper> tapers = tapersOf(rod, depth);
  const std::vector<int> cells = cellsPerTaper(tapers, 60);
  const double dt = stableTimeStep(tapers, cells);
  RodGrid grid(tapers, cells, dt, 1.0f, 0.0f);
  grid.hangAtRest(0, 5000);  // the load is let go at the first step

  // The straight string's quarter-wave frequency sets the record's length and the search range.
  const double straight = tapers.front().waveSpeed / (4.0 * depth);
  // Twenty periods of the straight string, kept every fourth step (some sixty a period).
  const int every = 4;
  const int steps = static_cast<int>(20 / straight / dt);
  std::vector<double> plunger;
  for (int n = 1; n <= steps; ++n) {
    grid.stepInterior();
    grid.setEnds(0, grid.bottomResponse().freePosition);
    grid.advance();
    if (n % every == 0) plunger.push_back(grid.current(grid.bottomNode()));
  }
  return 60 * dominantFrequency(plunger, every * dt, 0.5 * straight, 2.0 * straight);
}

TEST(FreeVibration, FirstNaturalFrequencyOfEveryStringIsItsFrequencyFactorTimes245000OverL) {
  const float depth = 5000;
  double worst = 0;
  for (const RodStringRow& row : rodStringTable) {
    const double expected = row.Fc * 245000.0 / depth;
    const double measured = ringDownFrequency(row, depth);
    EXPECT_NEAR(measured, expected, 0.01 * expected)
        << "rod " << row.rodNumber << " plunger " << row.plungerDiameter << " Fc " << row.Fc;
    worst = std::max(worst, std::fabs(measured / expected - 1));
  }
  std::cout << "largest departure from Fc x 245000 / L: " << 100 * worst << " %\n";
}

// The depth only scales the frequency: 245000 / L holds at any depth.
TEST(FreeVibration, FrequencyScalesInverselyWithDepth) {
  const RodStringRow& row = rodStringTable[31];  // 76 with a 1.50 in plunger
  const double shallow = ringDownFrequency(row, 2000);
  const double deep = ringDownFrequency(row, 8000);
  EXPECT_NEAR(shallow / deep, 4.0, 0.01 * 4.0);
}

}  // namespace
}  // namespace rodpump
