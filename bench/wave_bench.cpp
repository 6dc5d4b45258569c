#include <benchmark/benchmark.h>

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "units/unit_catalog.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {
namespace {

// The case solved on every iteration, the strokes it took to settle kept as a counter.
void solveRepeatedly(benchmark::State& state, const WaveCase& w) {
  int strokes = 0;
  for (auto _ : state) {
    WaveOutcome out = solveWave(w);
    if (!out.solved()) {
      state.SkipWithError(out.error().message.c_str());
      break;
    }
    strokes = out.result().cycles;
    benchmark::DoNotOptimize(out);
  }
  state.counters["strokes"] = strokes;
}

// The worked example (rod 76, 1.50 in plunger at 5000 ft, 64 in at 15 strokes a minute) solved
// until its card repeats, with a full barrel and (the argument, in percent) a part-filled one,
// whose pound takes a grid four times as fine.
void BM_WaveWorkedExample(benchmark::State& state) {
  CaseRecords records{workedExampleCase(15), {}, 0, {}};
  calculateCase(records, strictFoSkrLimit);
  const WaveCase w =
      waveCaseOf(records.wellCase, 0.1f, static_cast<float>(state.range(0)) / 100.0f);
  solveRepeatedly(state, w);
}
BENCHMARK(BM_WaveWorkedExample)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);

// The worked example at 10 strokes a minute in an S-shaped hole, its rods' friction the argument
// in hundredths: the side loads every step and, with friction, the drag on every node.
void BM_WaveInAHole(benchmark::State& state) {
  WaveCase w = waveCaseOf(workedExampleCase(10));
  w.hole =
      Hole({{0, 0, 0}, {1500, 0, 0}, {2100, 30, 60}, {3300, 30, 60}, {4100, 8, 60}, {5200, 8, 60}});
  w.rodFriction = static_cast<float>(state.range(0)) / 100.0f;
  solveRepeatedly(state, w);
}
BENCHMARK(BM_WaveInAHole)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);

// The worked example's well driven by the conventional unit C-114D-133-54 on its longest
// crank hole (a 55.5 in stroke), in balance: the linkage worked out at every step of a stroke
// and the balance sought over every step of the measured one.
void BM_WaveUnitDriven(benchmark::State& state) {
  WaveCase w = waveCaseOf(workedExampleCase(15));
  w.surfaceUnit = surfaceUnitOf("C-114D-133-54", 1).value();
  solveRepeatedly(state, w);
}
BENCHMARK(BM_WaveUnitDriven)->Unit(benchmark::kMillisecond);

// A part-filled well of a sweep whose valves lock the string into a cycle of three strokes
// that never settles (grade S rods 97, a 2.25 in plunger, 116 in at 13 strokes a minute, 90 %
// fillage on 2 3/8 in tubing): the time to its error row.
void BM_WaveLockedCycle(benchmark::State& state) {
  WellCase well = workedExampleCase(13);
  well.strokeLength = 116;
  well.plungerDiameter = 2.25f;
  well.rodNumber = 97;
  well.rodType = "S";
  well.tensileStrength = 105000;
  well.tubingConstant = 3.07e-7f;
  const WaveCase w = waveCaseOf(well, 0.1f, 0.9f);
  for (auto _ : state) {
    WaveOutcome out = solveWave(w);
    if (out.solved()) state.SkipWithError("the locked card settled");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WaveLockedCycle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rodpump
