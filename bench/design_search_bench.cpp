#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "batch/batch_run.h"
#include "csv/csv_reader.h"
#include "design_run/design_columns.h"
#include "design_run/design_search_run.h"
#include "search/design_search.h"
#include "search/pumping_units.h"

namespace rodpump {

// The design search over the default grid (every rod string of every plunger,
// the catalog units' crank-hole strokes, 4 to 20 strokes/min by 0.5), CSV in
// and CSV out.
namespace {

class Text : public ByteSource {
 public:
  explicit Text(const std::string& text) : text_(text) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    const std::size_t n = text_.copy(buffer, capacity, at_);
    at_ += n;
    return n;
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

// Wells of several depths, unit types, tubings and grades, with targets from
// 100 to 590 bbl/day; some of the deepest find no design.
std::string generatedWells(int count) {
  std::string text =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,tensile_strength,"
      "target_production\n";
  const char* tubings[] = {"anchored", "2.875", "2.375"};
  const char* grades[] = {"D,", "K,", "C,", "S,105000"};
  for (int i = 0; i < count; ++i) {
    const int depth = 3000 + 500 * (i % 9);
    text += "w" + std::to_string(i) + "," + std::to_string(1 + i % 2) + "," +
            std::to_string(depth) + "," + std::to_string(depth - 400 - 100 * (i % 5)) + ",1," +
            tubings[i % 3] + "," + grades[i % 4] + "," + std::to_string(100 + 10 * (i % 50)) + "\n";
  }
  return text;
}

void runWells(benchmark::State& state, int wells, DesignParallelism parallelism,
              bool wave = false) {
  const std::string input = generatedWells(wells);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Text source(input);
    std::ostringstream out, diagnostics;
    const int status =
        runDesignSearch(source, "generated", out, diagnostics, strictFoSkrLimit, parallelism, wave);
    if (status == batchCannotRun) state.SkipWithError("the run failed");
    bytes = out.str().size();
  }
  const double speeds = (defaultMaxSpm - defaultMinSpm) / defaultSpmStep + 1;
  // Every installation (a unit's crank hole) with every rod/plunger pair.
  double installations = 0;
  for (const PumpingUnitRating& unit : catalogUnitRatings()) installations += unit.holeCount;
  const double candidates =
      static_cast<double>(rodPlungerPairCount) * installations * speeds * wells;
  state.counters["candidates"] = candidates;
  state.counters["candidates_per_s"] = benchmark::Counter(
      candidates * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["output_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * wells);
}

// One well, one calculating thread: the cost of the whole grid on one core.
void BM_DesignSearchOneWellOneCore(benchmark::State& state) { runWells(state, 1, {1, 1}); }
BENCHMARK(BM_DesignSearchOneWellOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// One well as rodpump --design runs it: its grid shared by every core.
void BM_DesignSearchOneWell(benchmark::State& state) { runWells(state, 1, {}); }
BENCHMARK(BM_DesignSearchOneWell)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand wells on every core, each grid cut into a share per core (the
// default) or whole (wells side by side, one per thread).
void BM_DesignSearchThousandWells(benchmark::State& state) {
  runWells(state, 1000, {0, static_cast<unsigned>(state.range(0))});
}
BENCHMARK(BM_DesignSearchThousandWells)
    ->ArgName("grid_shares")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A hundred wells with the wave model, every listed design solved on the
// calculating threads: one thread, or one per core.
void BM_DesignSearchWaveHundredWells(benchmark::State& state) {
  runWells(state, 100, {static_cast<unsigned>(state.range(0)), 0}, true);
}
BENCHMARK(BM_DesignSearchWaveHundredWells)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The search itself, without CSV, as the search's own defaults set it up: every
// unit of the catalog, its crank holes' strokes, the unit rank key, 2-7/8 in
// tubing with an insert pump.
DesignRequest catalogRequest(float pumpDepth, float targetProduction) {
  DesignRequest request;
  request.well.unitType = 1;
  request.well.pumpDepth = pumpDepth;
  request.well.fluidLevel = pumpDepth - 400;
  request.well.specificGravity = 1;
  request.well.rodType = "D";
  request.well.tensileStrength = 115000;
  request.targetProduction = targetProduction;
  for (float spm = defaultMinSpm; spm <= defaultMaxSpm; spm += defaultSpmStep)
    request.speeds.push_back(spm);
  request.tubingSize = 2.875f;
  request.units = catalogUnitRatings();
  return request;
}

void searchOneWell(benchmark::State& state, DesignRequest request, SearchTally tally) {
  std::string error;
  if (!prepareDesignRequest(request, error)) state.SkipWithError(error.c_str());
  std::size_t designs = 0;
  for (auto _ : state) designs = searchDesigns(request, strictFoSkrLimit, tally).designs.size();
  state.counters["candidates"] = static_cast<double>(request.candidateCount());
  state.counters["designs"] = static_cast<double>(designs);
}

void BM_DesignSearchCatalogUnitsOneWellOneCore(benchmark::State& state) {
  searchOneWell(state, catalogRequest(4000, 150), static_cast<SearchTally>(state.range(0)));
}
BENCHMARK(BM_DesignSearchCatalogUnitsOneWellOneCore)
    ->ArgName("every_candidate")
    ->Arg(static_cast<int>(SearchTally::untilListed))
    ->Arg(static_cast<int>(SearchTally::everyCandidate))
    ->Unit(benchmark::kMillisecond);

// The worked example's 150 bbl/day well (5000 ft, fluid at 4500 ft), whose
// designs all need the catalog's largest unit, in 2-7/8 in tubing or with no
// tubing size (every plunger and rod string calculated).
void BM_DesignSearchWorkedExampleOneWellOneCore(benchmark::State& state) {
  DesignRequest request = catalogRequest(5000, 150);
  request.well.fluidLevel = 4500;
  request.tubingSize = state.range(0) != 0 ? 2.875f : 0.0f;
  searchOneWell(state, request, static_cast<SearchTally>(state.range(1)));
}
BENCHMARK(BM_DesignSearchWorkedExampleOneWellOneCore)
    ->ArgNames({"tubing_size", "every_candidate"})
    ->ArgsProduct({{1, 0},
                   {static_cast<int>(SearchTally::untilListed),
                    static_cast<int>(SearchTally::everyCandidate)}})
    ->Unit(benchmark::kMillisecond);

// A well no unit of the catalog can pump at its target: its counts are the
// answer, so every candidate is calculated (after the search that looks for
// a design first).
void BM_DesignSearchNoDesignOneWellOneCore(benchmark::State& state) {
  searchOneWell(state, catalogRequest(9000, 900), static_cast<SearchTally>(state.range(0)));
}
BENCHMARK(BM_DesignSearchNoDesignOneWellOneCore)
    ->ArgName("every_candidate")
    ->Arg(static_cast<int>(SearchTally::untilListed))
    ->Arg(static_cast<int>(SearchTally::everyCandidate))
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace rodpump
