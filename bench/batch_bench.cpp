#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "text/shortest_float.h"

namespace rodpump {

// The whole batch mode, CSV text in and CSV text out, on generated cases: a
// sweep of stroke lengths and speeds over a few rod strings, both unit types
// and both tubing kinds, so that RP 11L, Mills and front-lever rows all occur.
namespace {

class GeneratedCases : public ByteSource {
 public:
  // `mixed`: every row of another speed, stroke and rod string than the one before, so that a
  // few hundred rows already cover the sweep (the wave model's cost depends on all three).
  explicit GeneratedCases(long rows, bool mixed = false) : rows_(rows), mixed_(mixed) {
    pending_ =
        "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
        "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n";
  }
  std::size_t read(char* buffer, std::size_t capacity) override {
    std::size_t written = 0;
    while (written < capacity) {
      if (at_ == pending_.size()) {
        if (made_ == rows_) break;
        makeRow();
      }
      const std::size_t n = std::min(capacity - written, pending_.size() - at_);
      std::memcpy(buffer + written, pending_.data() + at_, n);
      written += n;
      at_ += n;
    }
    return written;
  }

 private:
  struct RodString {
    const char* rodNumber;
    const char* plunger;
    const char* gradeStrengthTubing;  // rod_type, tensile_strength, tubing
  };

  // Written with stores and std::to_chars: the reading thread is the limit on all processors, and
  // the rows should cost it as little as a file's bytes would.
  void makeRow() {
    static constexpr RodString strings[] = {{"76", "1.5", "D,,anchored"},
                                            {"86", "1.75", "K,,2.875"},
                                            {"54", "1.25", "C,,anchored"},
                                            {"97", "2.25", "S,105000,2.375"}};
    const long i = made_++;
    const int stroke = 30 + static_cast<int>(mixed_ ? i * 37 % 139 : i % 139);  // 30 ... 168 in
    const int speed = 4 + static_cast<int>(mixed_ ? i % 17 : i / 139 % 17);  // 4 ... 20 strokes/min
    const RodString& rod = strings[mixed_ ? i / 17 % 4 : i / 2363 % 4];
    const int unitType = 1 + static_cast<int>(mixed_ ? i / 68 % 2 : i / 9452 % 2);
    char* at = row_;
    auto put = [&](std::string_view text) {
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    };
    auto putWhole = [&](long value) { at = std::to_chars(at, row_ + sizeof row_, value).ptr; };
    put("w");
    putWhole(i);
    put(",");
    putWhole(unitType);
    put(",5000,4500,");
    put(rod.plunger);
    put(",");
    putWhole(stroke);
    put(",");
    putWhole(speed);
    put(",1,");
    put(rod.rodNumber);
    put(",");
    put(rod.gradeStrengthTubing);
    put("\n");
    pending_ = std::string_view(row_, static_cast<std::size_t>(at - row_));
    at_ = 0;
  }

  long rows_;
  bool mixed_;
  long made_ = 0;
  std::string_view pending_;  // the header, then the row being handed over
  std::size_t at_ = 0;
  char row_[128];
};

// Counts what it is given and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
};

void runGenerated(benchmark::State& state, BatchParallelism parallelism,
                  const BatchWaveOptions& wave = {}, bool mixed = false,
                  const std::function<void()>& beforeEach = {}) {
  const long rows = state.range(0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (beforeEach) {
      state.PauseTiming();
      beforeEach();
      state.ResumeTiming();
    }
    GeneratedCases input(rows, mixed || wave.enabled);
    CountingBuffer sink;
    std::ostream out(&sink);
    std::ostringstream diagnostics;
    const int status =
        runBatch(input, "generated", out, diagnostics, strictFoSkrLimit, parallelism, wave);
    if (status != batchEveryRowComputed) state.SkipWithError("a generated row failed");
    bytes = sink.bytes;
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["output_bytes_per_row"] = static_cast<double>(bytes) / static_cast<double>(rows);
}
// One calculating thread per processor, as rodpump --batch runs.
void BM_BatchRun(benchmark::State& state) { runGenerated(state, {}); }
BENCHMARK(BM_BatchRun)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_BatchRunMixed(benchmark::State& state) { runGenerated(state, {}, {}, true); }
BENCHMARK(BM_BatchRunMixed)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A single calculating thread: the cost of one row on one processor.
void BM_BatchRunOneWorker(benchmark::State& state) { runGenerated(state, {1, 256}); }
BENCHMARK(BM_BatchRunOneWorker)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same with every row of another speed, stroke and rod string than the one before: few
// figures repeat the row above, unlike a sweep's.
void BM_BatchRunOneWorkerMixed(benchmark::State& state) { runGenerated(state, {1, 256}, {}, true); }
BENCHMARK(BM_BatchRunOneWorkerMixed)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// rodpump --batch --wave: every row solved with the wave model too, on every processor and on
// one, a few hundred rows of the sweep.
void BM_BatchRunWave(benchmark::State& state) { runGenerated(state, {}, {true, ""}); }
BENCHMARK(BM_BatchRunWave)->Arg(340)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_BatchRunWaveOneWorker(benchmark::State& state) { runGenerated(state, {1, 0}, {true, ""}); }
BENCHMARK(BM_BatchRunWaveOneWorker)->Arg(340)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows with their card sheets and points written into an empty folder (--cards), on
// every processor and on one: side by side with the two above, what the cards add.  The folder
// is emptied between runs, untimed, as a run into a new folder finds it.
void runGeneratedWithCards(benchmark::State& state, BatchParallelism parallelism) {
  char folder[] = "/tmp/rodpump-bench-cards-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    state.SkipWithError("no folder for the cards");
    return;
  }
  const auto empty = [&folder] {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      std::filesystem::remove(entry.path());
  };
  runGenerated(state, parallelism, {true, folder}, false, empty);
  std::filesystem::remove_all(folder);
}
void BM_BatchRunWaveCards(benchmark::State& state) { runGeneratedWithCards(state, {}); }
BENCHMARK(BM_BatchRunWaveCards)->Arg(340)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_BatchRunWaveCardsOneWorker(benchmark::State& state) {
  runGeneratedWithCards(state, {1, 0});
}
BENCHMARK(BM_BatchRunWaveCardsOneWorker)->Arg(340)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text of one figure, the most frequent thing in a results row: the
// shortest round-trip text of floats spread as a row's figures are (loads in
// thousands of pounds, ratios below one, stresses, footages, whole numbers),
// through the program's own function and through std::to_chars, which gives
// the same bytes.
std::vector<float> figureSample() {
  std::vector<float> figures;
  std::uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;
    const float unit = static_cast<float>(state >> 8) / 16777216.0f;
    switch (i % 4) {
      case 0:
        figures.push_back(30000.0f * unit);
        break;
      case 1:
        figures.push_back(unit);
        break;
      case 2:
        figures.push_back(static_cast<float>(static_cast<int>(10000.0f * unit)));
        break;
      default:
        figures.push_back(1e-6f * unit);
        break;
    }
  }
  return figures;
}

template <char* (*format)(char*, float)>
void formatFigures(benchmark::State& state) {
  const std::vector<float> figures = figureSample();
  char text[shortestFloatMaxLength];
  for (auto _ : state) {
    for (const float figure : figures) {
      benchmark::DoNotOptimize(format(text, figure));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(figures.size()));
}
char* toChars(char* text, float value) {
  return std::to_chars(text, text + shortestFloatMaxLength, value).ptr;
}
void BM_FigureText(benchmark::State& state) { formatFigures<writeShortestFloat>(state); }
BENCHMARK(BM_FigureText);
void BM_FigureTextToChars(benchmark::State& state) { formatFigures<toChars>(state); }
BENCHMARK(BM_FigureTextToChars);

}  // namespace

}  // namespace rodpump
