#include <benchmark/benchmark.h>

#include "wave/wave_solver.h"

namespace rodpump {
namespace {

// The worked example (rod 76, 1.50 in plunger at 5000 ft, 64 in at 15 strokes a minute) solved
// until its card repeats, from the string at rest.
void BM_WaveWorkedExample(benchmark::State& state) {
  WaveCase w;
  w.pumpDepth = 5000;
  w.fluidLevel = 4500;
  w.plungerDiameter = 1.5f;
  w.strokeLength = 64;
  w.strokesPerMinute = 15;
  w.specificGravity = 1;
  w.rodNumber = 76;
  const float counterbalanceEffect = 10295.9f;  // the case's RP 11L CBE
  for (auto _ : state) {
    WaveOutcome out = solveWave(w, counterbalanceEffect);
    if (!out.solved()) state.SkipWithError(out.error().message.c_str());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WaveWorkedExample)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rodpump
