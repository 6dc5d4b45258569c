#include "wave/rod_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "roddata/rod_string_table.h"

namespace rodpump {
namespace {

RodStringData dataOf(const RodStringRow& row) {
  RodStringData d;
  d.Wr = row.Wr;
  d.Er = row.Er;
  d.Fc = row.Fc;
  d.sizeFraction = row.sizeFraction;
  return d;
}

// Each string's printed weight and stretch are the length-weighted ones of its sizes, so the
// tapers built from the straight strings carry the same rods.
TEST(Tapers, AddUpToTheTablesWeightAndStretchForEveryRow) {
  const float depth = 5000;
  for (const RodStringRow& row : rodStringTable) {
    SCOPED_TRACE(testing::Message()
                 << "rod " << row.rodNumber << " plunger " << row.plungerDiameter);
    const std::vector<Taper> tapers = tapersOf(dataOf(row), depth);
    double length = 0, weight = 0, stretch = 0;
    for (const Taper& t : tapers) {
      length += t.length;
      weight += t.length * t.weightPerFoot;
      stretch += t.length * 12.0 / t.stiffness;  // in per lb, EA = 12 / Er
    }
    EXPECT_NEAR(length, depth, 0.01);
    EXPECT_NEAR(weight / depth, row.Wr, 0.01 * row.Wr);
    EXPECT_NEAR(stretch / depth, row.Er, 0.01 * row.Er);
    for (std::size_t k = 1; k < tapers.size(); ++k)
      EXPECT_GT(tapers[k - 1].sizeEighths, tapers[k].sizeEighths) << "largest rods at the top";
  }
}

// a dt / dx <= 1 in every taper of every string, on coarse and fine grids alike.
TEST(RodGrid, StaysWithinTheStabilityLimitInEveryTaper) {
  for (int cells : {2, 30, 60, 500}) {
    for (const RodStringRow& row : rodStringTable) {
      const std::vector<Taper> tapers = tapersOf(dataOf(row), 4000);
      const std::vector<int> perTaper = cellsPerTaper(tapers, cells);
      const double dt = stableTimeStep(tapers, perTaper);
      for (std::size_t k = 0; k < tapers.size(); ++k) {
        const double dx = static_cast<double>(tapers[k].length) / perTaper[k];
        EXPECT_LE(tapers[k].waveSpeed * dt / dx, 1.0)
            << "rod " << row.rodNumber << " taper " << k << " cells " << cells;
      }
    }
  }
}

// A string hanging at rest: its top carries its buoyant weight and the load, its lower end
// stretches by the integral of tension / EA, and stepping it on leaves it where it is.
TEST(RodGrid, HangsAtRestUnderItsWeightAndALoad) {
  RodStringData rod;
  lookupRodString(86, 1.75f, rod);
  const float depth = 6000, buoyancy = 0.872f, load = 4000;
  const std::vector<Taper> tapers = tapersOf(rod, depth);
  const std::vector<int> cells = cellsPerTaper(tapers, 60);
  RodGrid grid(tapers, cells, stableTimeStep(tapers, cells), buoyancy, 0.5f);
  grid.hangAtRest(0, load);

  double weight = 0, stretch = 0, below = load;
  for (auto t = tapers.rbegin(); t != tapers.rend(); ++t) {
    const double q = buoyancy * t->weightPerFoot;
    stretch += (below + q * t->length / 2) * t->length / t->stiffness;
    below += q * t->length;
    weight += q * t->length;
  }
  EXPECT_NEAR(grid.buoyantWeight(), weight, 1e-4 * weight);
  EXPECT_NEAR(grid.current(grid.bottomNode()), stretch, 1e-4 * stretch);

  double drift = 0;
  for (int n = 0; n < 2000; ++n) {
    grid.stepInterior();
    const BottomResponse r = grid.bottomResponse();
    grid.setEnds(0, r.freePosition + r.loadGain * load);
    drift = std::max(drift, std::fabs(static_cast<double>(grid.tensionBelow(0)) - weight - load));
    grid.advance();
  }
  EXPECT_LT(drift, 0.1) << "lb at the polished rod";
  EXPECT_NEAR(grid.current(grid.bottomNode()), stretch, 1e-4 * stretch);
}

// A string accelerating upward with its top at a carries, besides its weight, the force m a of
// every rod below: its stretch is that of a string weighing w (B + a / g) a foot.
TEST(RodGrid, HangsStretchedByTheForceThatAcceleratesIt) {
  RodStringData rod;
  lookupRodString(86, 1.75f, rod);
  const double depth = 6000, buoyancy = 0.872, load = 0;
  const std::vector<Taper> tapers = tapersOf(rod, depth);
  const std::vector<int> cells = cellsPerTaper(tapers, 60);
  for (double acceleration : {0.0, 3.0, 10.0}) {
    RodGrid grid(tapers, cells, stableTimeStep(tapers, cells), buoyancy, 0.5);
    grid.hangAtRest(0, load, acceleration);
    double stretch = 0, below = load;
    for (auto t = tapers.rbegin(); t != tapers.rend(); ++t) {
      const double q = t->weightPerFoot * (buoyancy + acceleration / gravity);
      stretch += (below + q * t->length / 2) * t->length / t->stiffness;
      below += q * t->length;
    }
    EXPECT_NEAR(grid.current(grid.bottomNode()), stretch, 1e-4 * stretch) << acceleration;
  }
}

// The damping loss's sum over the interior nodes runs in four interleaved sums, the nodes past
// the last whole four added to the first, whichever width of register the processor lends it:
// it is exactly those sums of each node's own m (u_next - u_prev)^2, so no clone fuses a
// multiply into an add or regroups the sums.  Grids of every remainder of the node count by
// four, on a string set swinging by a jerk of its top.
TEST(RodGrid, SumsTheDampingLossOfItsNodesInFourInterleavedSums) {
  RodStringData rod;
  lookupRodString(76, 1.5f, rod);
  const std::vector<Taper> tapers = tapersOf(rod, 5000);
  for (int cellsAlong : {60, 61, 62, 63, 240}) {
    const std::vector<int> cells = cellsPerTaper(tapers, cellsAlong);
    RodGrid grid(tapers, cells, stableTimeStep(tapers, cells), 0.872, 0.5);
    grid.hangAtRest(0, 3000);
    const int interior = grid.bottomNode() - 1, whole = interior - interior % 4;
    double largest = 0;
    for (int n = 0; n < 300; ++n) {
      grid.stepInterior();
      const BottomResponse r = grid.bottomResponse();
      grid.setEnds(n < 20 ? -0.01 * n : -0.2, r.freePosition + r.loadGain * 3000);
      double sums[4] = {0, 0, 0, 0};
      for (int k = 0; k < interior; ++k) sums[k < whole ? k % 4 : 0] += grid.squaredTravel(k + 1);
      const double total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
      ASSERT_EQ(grid.interiorSquaredTravel(), total) << cellsAlong << " cells, step " << n;
      largest = std::max(largest, total);
      grid.advance();
    }
    EXPECT_GT(largest, 0) << cellsAlong << " cells: the string never moved";
  }
}

}  // namespace
}  // namespace rodpump
