#include <benchmark/benchmark.h>

#include "design/case_calculation.h"
#include "worked_example.h"

namespace rodpump {

// One whole calculation of a case, exactly as the interactive program and
// batch mode run it: the lookups, the RP 11L steps, the range decision and
// whatever adjustments it asks for.
namespace {

void runCase(benchmark::State& state, const WellCase& c) {
  CaseRecords records{c, {}, 0, {}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(&records);
    const CaseOutcome outcome = calculateCase(records, 0.5f);
    benchmark::DoNotOptimize(outcome);
    benchmark::ClobberMemory();
  }
}

// In range, conventional unit: the RP 11L result stands.
void BM_ConventionalInRange(benchmark::State& state) { runCase(state, workedExampleCase(15, 1)); }
BENCHMARK(BM_ConventionalInRange);

// Out of range, front-lever unit: the longest path (Mills, then the factors).
void BM_FrontLeverOutOfRange(benchmark::State& state) { runCase(state, workedExampleCase(25, 2)); }
BENCHMARK(BM_FrontLeverOutOfRange);

}  // namespace

}  // namespace rodpump
