#include "rows/row_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace rodpump {
namespace {

// Units numbered in input order whose calculation takes an uneven time, so
// that later units often finish before earlier ones.  Each slot's life is
// checked: filled only when free, calculated once, written once, in order.
class NumberedUnits final : public RowPipeline::Stages {
 public:
  enum State : int { free, filled, calculated };

  explicit NumberedUnits(std::size_t slots, unsigned refusedWorkersAfter = 1000)
      : numbers_(slots), results_(slots), states_(slots), refusedAfter_(refusedWorkersAfter) {
    for (auto& s : states_) s = free;
  }

  // Fills the next slot with `number`, as a mode's reader does.
  void fill(RowPipeline& pipeline, std::uint64_t number) {
    const std::size_t slot = pipeline.claim();
    ASSERT_LT(slot, numbers_.size());
    EXPECT_EQ(states_[slot].load(), free) << "slot " << slot << " filled while in flight";
    states_[slot] = filled;
    numbers_[slot] = number;
    pipeline.submit();
    EXPECT_LE(pipeline.inFlight(), pipeline.slotCount());
  }

  std::vector<std::uint64_t> written;
  std::atomic<int> calculating{0};
  std::atomic<int> mostCalculating{0};
  std::atomic<int> calculatedOnOtherThreads{0};
  std::thread::id fillingThread = std::this_thread::get_id();
  int workersMade = 0;

 private:
  class Worker final : public RowPipeline::Worker {
   public:
    explicit Worker(NumberedUnits& units) : units_(units) {}
    void calculate(std::size_t slot) override {
      const int now = ++units_.calculating;
      int most = units_.mostCalculating;
      while (now > most && !units_.mostCalculating.compare_exchange_weak(most, now)) {
      }
      if (std::this_thread::get_id() != units_.fillingThread) ++units_.calculatedOnOtherThreads;
      EXPECT_EQ(units_.states_[slot].load(), filled);
      const std::uint64_t n = units_.numbers_[slot];
      std::this_thread::sleep_for(std::chrono::microseconds(n % 7 == 0 ? 300 : n % 3 * 20));
      units_.results_[slot] = n * n + 1;
      units_.states_[slot] = calculated;
      --units_.calculating;
    }

   private:
    NumberedUnits& units_;
  };

  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    if (workersMade++ >= static_cast<int>(refusedAfter_)) throw std::bad_alloc();
    return std::make_unique<Worker>(*this);
  }
  void write(std::size_t slot) override {
    EXPECT_EQ(states_[slot].load(), calculated) << "slot " << slot << " written before it was done";
    written.push_back(results_[slot]);
    states_[slot] = free;
  }

  std::vector<std::uint64_t> numbers_;
  std::vector<std::uint64_t> results_;
  std::vector<std::atomic<int>> states_;
  unsigned refusedAfter_;
};

std::vector<std::uint64_t> expectedResults(std::uint64_t count) {
  std::vector<std::uint64_t> results;
  for (std::uint64_t n = 0; n < count; ++n) results.push_back(n * n + 1);
  return results;
}

TEST(RowPipeline, WritesEveryUnitOnceInInputOrderWhateverTheWorkersAndSlots) {
  struct Way {
    unsigned workers;
    std::size_t slots;
  };
  const Way ways[] = {{1, 1}, {1, 4}, {2, 1}, {3, 2}, {4, 10}, {8, 3}, {16, 34}, {32, 5}};
  for (const Way& way : ways) {
    for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{97}}) {
      NumberedUnits units(way.slots);
      {
        RowPipeline pipeline(units, way.slots, way.workers);
        EXPECT_EQ(pipeline.threadCount(), way.workers);
        for (std::uint64_t n = 0; n < count; ++n) {
          units.fill(pipeline, n);
          if (n % 5 == 0) pipeline.writeFinished();
        }
        pipeline.writeAll();
        EXPECT_EQ(pipeline.inFlight(), 0u);
      }
      EXPECT_EQ(units.written, expectedResults(count))
          << way.workers << " workers, " << way.slots << " slots, " << count << " units";
      // Never more units calculated at once than there are workers or slots.
      EXPECT_LE(units.mostCalculating.load(),
                static_cast<int>(std::min<std::size_t>(way.workers, way.slots)));
    }
  }
}

TEST(RowPipeline, WritingWaitsForTheOldestUnitAndLeavesNoneBehind) {
  // The first unit is the slowest: nothing after it may be written before it,
  // and writeFinished() never waits for it.
  NumberedUnits units(8);
  RowPipeline pipeline(units, 8, 4);
  for (std::uint64_t n = 0; n < 8; ++n) units.fill(pipeline, n == 0 ? 7 * 1000 : n);
  pipeline.writeFinished();
  EXPECT_LE(units.written.size(), 8u);
  if (!units.written.empty()) {
    EXPECT_EQ(units.written.front(), std::uint64_t{7000} * 7000 + 1);
  }
  pipeline.writeAll();
  ASSERT_EQ(units.written.size(), 8u);
  for (std::uint64_t n = 1; n < 8; ++n) EXPECT_EQ(units.written[n], n * n + 1);
}

TEST(RowPipeline, AFullRingWritesItsOldestUnitBeforeTheNextIsFilled) {
  // The filler waits for the oldest unit alone and goes on filling while the
  // workers calculate the rest: the units after it stay in flight, and no
  // slot is refilled before it is written.
  struct Ring {
    unsigned workers;
    std::size_t slots;
  };
  for (const Ring ring : {Ring{1, 4}, Ring{2, 7}, Ring{3, 1}, Ring{1, 2}}) {
    NumberedUnits units(ring.slots);
    RowPipeline pipeline(units, ring.slots, ring.workers);
    std::uint64_t filled = 0;
    for (; filled < ring.slots; ++filled) units.fill(pipeline, filled);
    EXPECT_TRUE(units.written.empty()) << ring.slots << " slots";
    for (std::uint64_t round = 1; round <= 3; ++round) {
      pipeline.claim();
      EXPECT_EQ(pipeline.inFlight(), ring.slots - 1) << ring.slots << " slots";
      EXPECT_EQ(units.written, expectedResults(round)) << ring.slots << " slots, round " << round;
      units.fill(pipeline, filled++);
    }
    pipeline.writeAll();
    EXPECT_EQ(units.written, expectedResults(filled)) << ring.slots << " slots";
  }
}

TEST(RowPipeline, FewerWorkersWhenTheSystemRefusesThem) {
  // Eight asked for, the workers after the first k refused: the pipeline
  // runs on the k it has, no more of them calculating at once.
  for (const unsigned granted : {1u, 3u, 7u}) {
    NumberedUnits units(6, granted);
    {
      RowPipeline pipeline(units, 6, 8);
      EXPECT_EQ(pipeline.threadCount(), granted);
      for (std::uint64_t n = 0; n < 40; ++n) units.fill(pipeline, n);
      pipeline.writeAll();
    }
    EXPECT_EQ(units.written, expectedResults(40)) << granted << " workers granted";
    EXPECT_LE(units.mostCalculating.load(), static_cast<int>(granted));
    EXPECT_EQ(units.calculatedOnOtherThreads.load(), 40);
  }
}

TEST(RowPipeline, WithNoThreadEveryUnitIsCalculatedWhereItIsFilled) {
  // The first thread refused (as std::thread refuses under a process
  // limit): no thread is tried after it, and the filling thread's own
  // worker calculates.
  class RefusesThreads final : public RowPipeline::Stages {
   public:
    std::unique_ptr<RowPipeline::Worker> makeWorker() override {
      if (++calls == 1)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::make_unique<Own>(*this);
    }
    void write(std::size_t slot) override { written.push_back(values[slot]); }
    int calls = 0;
    std::vector<int> values = std::vector<int>(3);
    std::vector<int> written;
    std::thread::id calculatedOn;

   private:
    class Own final : public RowPipeline::Worker {
     public:
      explicit Own(RefusesThreads& s) : s_(s) {}
      void calculate(std::size_t slot) override {
        s_.calculatedOn = std::this_thread::get_id();
        s_.values[slot] *= 10;
      }

     private:
      RefusesThreads& s_;
    };
  };
  RefusesThreads stages;
  RowPipeline pipeline(stages, 3, 4);
  EXPECT_EQ(pipeline.threadCount(), 0u);
  for (int n = 1; n <= 10; ++n) {
    stages.values[pipeline.claim()] = n;
    pipeline.submit();
  }
  pipeline.writeAll();
  EXPECT_EQ(stages.calculatedOn, std::this_thread::get_id());
  EXPECT_EQ(stages.written, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(RowPipeline, UnitsThatNeedNoCalculationKeepTheirPlace) {
  class Mixed final : public RowPipeline::Stages {
   public:
    std::unique_ptr<RowPipeline::Worker> makeWorker() override {
      return std::make_unique<Doubler>(*this);
    }
    void write(std::size_t slot) override { written.push_back(values[slot]); }
    std::vector<int> values = std::vector<int>(4);
    std::vector<int> written;

   private:
    class Doubler final : public RowPipeline::Worker {
     public:
      explicit Doubler(Mixed& m) : m_(m) {}
      void calculate(std::size_t slot) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        m_.values[slot] *= 2;
      }

     private:
      Mixed& m_;
    };
  };
  Mixed stages;
  std::vector<int> expected;
  {
    RowPipeline pipeline(stages, 4, 3);
    for (int n = 1; n <= 30; ++n) {
      stages.values[pipeline.claim()] = n;
      if (n % 3 == 0) {
        pipeline.submitCalculated();
        expected.push_back(n);
      } else {
        pipeline.submit();
        expected.push_back(2 * n);
      }
    }
    pipeline.writeAll();
  }
  EXPECT_EQ(stages.written, expected);
}

// Units of several rows, each row taking the time its table gives, written
// a row at a time: when each row reaches the writer, and how many rows had
// reached it each time the writer was about to wait (when a mode flushes
// its output).
class TimedRows final : public RowPipeline::Stages {
 public:
  using Clock = std::chrono::steady_clock;
  // Per unit, the milliseconds of each of its rows.
  explicit TimedRows(std::vector<std::vector<int>> units)
      : units_(std::move(units)), handed_(units_.size()), taken_(units_.size()) {}

  void run(unsigned workers) {
    RowPipeline pipeline(*this, 4, workers);
    pipeline_ = &pipeline;
    start_ = Clock::now();
    for (std::size_t u = 0; u < units_.size(); ++u) {
      slotUnit_[pipeline.claim()] = u;
      pipeline.submit();
      pipeline.writeFinished();
    }
    pipeline.writeAll();
    pipeline_ = nullptr;
  }

  // Milliseconds from the start at which each row was written, rows numbered
  // unit by unit.
  std::vector<double> arrivals;
  // The rows written at each call of beforeWaiting, with its time.
  std::vector<std::pair<std::size_t, double>> flushes;

 private:
  class Worker final : public RowPipeline::Worker {
   public:
    explicit Worker(TimedRows& rows) : rows_(rows) {}
    void calculate(std::size_t slot) override {
      const std::size_t unit = rows_.slotUnit_[slot];
      for (std::size_t row = 0; row < rows_.units_[unit].size(); ++row) {
        std::this_thread::sleep_for(std::chrono::milliseconds(rows_.units_[unit][row]));
        const std::lock_guard lock(rows_.handing_);
        rows_.handed_[unit] = row + 1;
      }
    }

   private:
    TimedRows& rows_;
  };
  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    return std::make_unique<Worker>(*this);
  }
  double now() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
  }
  void writeUpTo(std::size_t unit, std::size_t rows) {
    for (; taken_[unit] < rows; ++taken_[unit]) arrivals.push_back(now());
  }
  void writePart(std::size_t slot) override {
    const std::size_t unit = slotUnit_[slot];
    std::size_t handed;
    {
      const std::lock_guard lock(handing_);
      handed = handed_[unit];
    }
    writeUpTo(unit, handed);
  }
  void write(std::size_t slot) override {
    const std::size_t unit = slotUnit_[slot];
    EXPECT_EQ(handed_[unit], units_[unit].size());
    writeUpTo(unit, handed_[unit]);
  }
  void beforeWaiting() override { flushes.emplace_back(arrivals.size(), now()); }

  std::vector<std::vector<int>> units_;
  std::mutex handing_;
  std::vector<std::size_t> handed_;  // rows calculated and handed over, per unit
  std::vector<std::size_t> taken_;   // rows written, per unit
  std::size_t slotUnit_[4] = {};
  RowPipeline* pipeline_ = nullptr;
  Clock::time_point start_;
};

TEST(RowPipeline, RowsDoneBeforeASlowOneAreWrittenAndFlushedAtOnce) {
  // A slow row of 600 ms behind quick ones: every row before it is written,
  // and the output flushed, long before it is done, whether the quick rows
  // are units of their own or rows of its own unit before it.
  struct Case {
    const char* what;
    std::vector<std::vector<int>> units;
    std::size_t quickRows;
  };
  std::vector<std::vector<int>> quickUnits(40, std::vector<int>{0});
  std::vector<std::vector<int>> behindQuickUnits = quickUnits;
  behindQuickUnits.push_back({600, 0});
  const Case cases[] = {
      {"forty one-row units, then a slow one", behindQuickUnits, 40},
      {"a unit of forty quick rows, then a slow one",
       {{0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,
         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 600, 0}},
       40},
      {"two quick units, then one whose third row is slow", {{0, 0}, {1}, {0, 0, 600, 0}}, 5},
  };
  for (const Case& c : cases) {
    for (const unsigned workers : {1u, 3u}) {
      TimedRows rows(c.units);
      rows.run(workers);
      ASSERT_GT(rows.arrivals.size(), c.quickRows) << c.what;
      const double slowDone = rows.arrivals[c.quickRows];
      EXPECT_GE(slowDone, 600) << c.what;
      EXPECT_LT(rows.arrivals[c.quickRows - 1], 300) << c.what << ", " << workers << " workers";
      // The output was flushed with every quick row in it before the slow row was done.
      bool flushed = false;
      for (const auto& [written, at] : rows.flushes)
        flushed = flushed || (written >= c.quickRows && at < 300);
      EXPECT_TRUE(flushed) << c.what << ", " << workers << " workers";
    }
  }
}

TEST(PipelineOutput, AFailedWriteKeepsItsReason) {
  std::ofstream full("/dev/full");
  if (!full.is_open()) GTEST_SKIP() << "no /dev/full";
  PipelineOutput output(full);
  output.write("header\n");
  output.flush();
  EXPECT_TRUE(output.failed());
  EXPECT_EQ(output.failure(), "No space left on device");
  output.write("more\n");  // nothing more is tried, and the first reason stays
  EXPECT_EQ(output.failure(), "No space left on device");

  std::ostringstream fine;
  PipelineOutput working(fine);
  working.write("a,b\n");
  working.flush();
  EXPECT_FALSE(working.failed());
  EXPECT_EQ(fine.str(), "a,b\n");
}

}  // namespace
}  // namespace rodpump
