#include <benchmark/benchmark.h>

#include "design/range_handling.h"
#include "design/rp11l.h"

// One whole calculation of a case: the RP 11L steps, the range decision and
// whatever adjustments it asks for.
namespace {

WellCase handCalculationCase(float strokesPerMinute, float unitType) {
  WellCase c;
  c.unitType = unitType;
  c.pumpDepth = 5000;
  c.fluidLevel = 4500;
  c.plungerDiameter = 1.5f;
  c.strokeLength = 64;
  c.rodNumber = 76;
  c.specificGravity = 1;
  c.strokesPerMinute = strokesPerMinute;
  return c;
}

void runCase(benchmark::State& state, const WellCase& c) {
  RodStringData rod;
  rod.Wr = 1.833f;
  rod.Er = 0.804e-6f;
  rod.Fc = 1.082f;
  const float topRodArea = 0.601f;
  DesignResults r;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&c);
    CalculationFault fault = computeRp11l(c, rod, topRodArea, r);
    if (!fault)
      fault = applyRangeHandling(decideRangeHandling(r, 0.5f, c.unitType), c, topRodArea, r);
    benchmark::DoNotOptimize(fault);
    benchmark::ClobberMemory();
  }
}

// In range, conventional unit: the RP 11L result stands.
void BM_ConventionalInRange(benchmark::State& state) { runCase(state, handCalculationCase(15, 1)); }
BENCHMARK(BM_ConventionalInRange);

// Out of range, front-lever unit: the longest path (Mills, then the factors).
void BM_FrontLeverOutOfRange(benchmark::State& state) {
  runCase(state, handCalculationCase(25, 2));
}
BENCHMARK(BM_FrontLeverOutOfRange);

}  // namespace
