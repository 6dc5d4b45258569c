#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <numbers>
#include <vector>

#include "roddata/rod_string_table.h"
#include "wave/rod_grid.h"

// The lowest natural frequency of each string of the table, from the solver's own grid: an
// undamped string fixed at the polished rod rings down after a load at its free lower end is let
// go.  RP 11L's frequency factor Fc is that frequency over 245000 / L strokes a minute, the
// quarter-wave frequency 60 a / (4 L) of a straight steel string (a of about 16,300 ft/s).
namespace rodpump {
namespace {

// The frequency, Hz, of the largest peak of a Hann-windowed spectrum of `signal` sampled every
// `dt` s between `low` and `high`: a scan on a grid finer than the window's main lobe, then a
// golden-section search on the peak.
double dominantFrequency(const std::vector<double>& signal, double dt, double low, double high) {
  const std::size_t n = signal.size();
  double mean = 0;
  for (double s : signal) mean += s / n;
  const auto magnitude = [&](double f) {
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
      sum += window * (signal[i] - mean) * std::polar(1.0, -2 * std::numbers::pi * f * i * dt);
    }
    return std::abs(sum);
  };
  const double record = n * dt;
  const double step = 0.25 / record;
  double best = low, bestMagnitude = 0;
  for (double f = low; f <= high; f += step) {
    const double m = magnitude(f);
    if (m > bestMagnitude) best = f, bestMagnitude = m;
  }
  double a = best - step, b = best + step;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  while (b - a > 1e-7 * best) {
    const double c = b - ratio * (b - a), d = a + ratio * (b - a);
    if (magnitude(c) > magnitude(d))
      b = d;
    else
      a = c;
  }
  return (a + b) / 2;
}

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
