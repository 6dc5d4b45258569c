#include <benchmark/benchmark.h>

#include <cstddef>

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "wave/diagnosis.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {
namespace {

// A measured card of `readings` evenly spaced readings over one stroke, read off the wave
// model's card of the worked example (one point a degree) by straight lines between points.
MeasuredCard cardOfReadings(const WaveResult& r, int readings) {
  MeasuredCard m;
  const std::size_t points = r.card.size();
  for (int i = 0; i < readings; ++i) {
    const double a = 360.0 * i / readings;
    const std::size_t i0 = static_cast<std::size_t>(a);
    const std::size_t i1 = (i0 + 1) % points;
    const double t = a - static_cast<double>(i0);
    const CardPoint& p0 = r.card[i0];
    const CardPoint& p1 = r.card[i1];
    m.crankAngle.push_back(a);
    m.position.push_back(20 + p0.polishedRodPosition +
                         t * (p1.polishedRodPosition - p0.polishedRodPosition));
    m.load.push_back(p0.polishedRodLoad + t * (p1.polishedRodLoad - p0.polishedRodLoad));
  }
  return m;
}

// The case's predicted card, read as a dynamometer's 400 readings, diagnosed back to its pump
// card on every iteration.
void predictAndDiagnose(benchmark::State& state, const WaveCase& w) {
  const WaveOutcome predicted = solveWave(w);
  if (!predicted.solved()) {
    state.SkipWithError(predicted.error().message.c_str());
    return;
  }
  const MeasuredCard card = cardOfReadings(predicted.result(), 400);
  for (auto _ : state) {
    DiagnosisOutcome out = diagnosePump(w, card);
    if (!out.solved()) {
      state.SkipWithError(out.error().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(out);
  }
}

// The worked example's predicted card, full (100) or part-filled (the argument, in percent),
// read as a dynamometer's 400 readings and diagnosed back to its pump card.
void BM_DiagnoseCard(benchmark::State& state) {
  CaseRecords records{workedExampleCase(15), {}, 0, {}};
  calculateCase(records, strictFoSkrLimit);
  const WaveCase w =
      waveCaseOf(records.wellCase, 0.1f, static_cast<float>(state.range(0)) / 100.0f);
  predictAndDiagnose(state, w);
}
BENCHMARK(BM_DiagnoseCard)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);

// The worked example in an S-shaped hole (kick-off at 1500 ft, 30 degrees held, back to 8 at the
// pump) with the rods' friction the argument in hundredths: the carry-down with the drag found by
// iteration, against the vertical series above.
void BM_DiagnoseCardInAHole(benchmark::State& state) {
  WaveCase w = waveCaseOf(workedExampleCase(10));
  w.hole =
      Hole({{0, 0, 0}, {1500, 0, 0}, {2100, 30, 60}, {3300, 30, 60}, {4100, 8, 60}, {5200, 8, 60}});
  w.rodFriction = static_cast<float>(state.range(0)) / 100.0f;
  predictAndDiagnose(state, w);
}
BENCHMARK(BM_DiagnoseCardInAHole)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rodpump
