#include <benchmark/benchmark.h>

#include "cards/card_sheet.h"
#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {
namespace {

// The card sheet (SVG) and the card points (CSV) of the worked example's wave card, full (100)
// or part-filled (the argument, in percent), composed as --cards writes them.
void BM_CardSheetAndPoints(benchmark::State& state) {
  CaseRecords records{workedExampleCase(15), {}, 0, {}};
  calculateCase(records, strictFoSkrLimit);
  const WaveCase w =
      waveCaseOf(records.wellCase, 0.1f, static_cast<float>(state.range(0)) / 100.0f);
  const WaveOutcome out = solveWave(w);
  if (!out.solved()) {
    state.SkipWithError(out.error().message.c_str());
    return;
  }
  const CardCaption caption = cardCaptionOf(records.wellCase, w);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string sheet = composeCardSheet("worked", caption, w, out.result(), records.results);
    const std::string points = composeCardCsv(out.result());
    bytes = sheet.size() + points.size();
    benchmark::DoNotOptimize(sheet.data());
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CardSheetAndPoints)->Arg(100)->Arg(60)->Unit(benchmark::kMicrosecond);

// The points (CSV) alone of the worked example's full-pump card: 360 rows of seven figures.
void BM_CardPoints(benchmark::State& state) {
  CaseRecords records{workedExampleCase(15), {}, 0, {}};
  calculateCase(records, strictFoSkrLimit);
  const WaveCase w = waveCaseOf(records.wellCase, 0.1f, 1.0f);
  const WaveOutcome out = solveWave(w);
  if (!out.solved()) {
    state.SkipWithError(out.error().message.c_str());
    return;
  }
  for (auto _ : state) {
    const std::string points = composeCardCsv(out.result());
    benchmark::DoNotOptimize(points.data());
  }
}
BENCHMARK(BM_CardPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rodpump
