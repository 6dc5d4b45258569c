#pragma once

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rodpump {

class RunInterruption;

// The pipeline of the CSV modes: units of work (a block of rows, a share of
// a well's grid) are filled in input order into a fixed ring of slots,
// calculated side by side by the workers and written in the same order, so
// the output is that of one unit after the other, and at most the ring's
// size of units is in flight, so memory does not grow with the input.
//
// The slots themselves belong to the mode: the pipeline hands out slot
// numbers, 0 to slotCount() - 1, in a ring.
class RowPipeline {
 public:
  // What a calculating thread does to a slot; each thread has its own, so
  // it may keep records from one unit to the next.
  class Worker {
   public:
    virtual ~Worker() = default;
    // Calculates the unit in `slot`.  It must not throw: a failure is the
    // unit's to record, for write() to report in its place.
    virtual void calculate(std::size_t slot) = 0;
  };

  class Stages {
   public:
    // A worker, made on the thread that builds the pipeline.
    virtual std::unique_ptr<Worker> makeWorker() = 0;
    // Writes the calculated unit in `slot`, on the thread that fills the
    // slots, in the order they were filled, after any parts of it written
    // before.  An exception goes to the caller of the pipeline's function
    // that wrote it, the slot counted as written.
    virtual void write(std::size_t slot) = 0;
    // While the writer waits for the unit in `slot` (every `patience`): a
    // unit of several rows writes the rows it has finished, so that a slow
    // row holds back no row before it (the mode's worker hands them over as
    // it goes, under a lock of the mode's).  It must not throw; a failure
    // is for write() to report.
    virtual void writePart(std::size_t slot) { static_cast<void>(slot); }
    // The writer waits for a unit still being calculated: what was written
    // so far should reach the reader of the output now.
    virtual void beforeWaiting() {}

   protected:
    ~Stages() = default;
  };

  // Starts up to `workers` calculating threads (0: one per processor, at
  // most 32), as many as the system allows; with none, each unit is
  // calculated on the filling thread as it is submitted.
  RowPipeline(Stages& stages, std::size_t slots, unsigned workers);
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // The number of calculating threads a request of `workers` asks for.
  static unsigned workerCount(unsigned workers);

  std::size_t slotCount() const { return done_.size(); }
  // The calculating threads that could be started.
  std::size_t threadCount() const { return threads_.size(); }
  // Units filled and not yet written.
  std::size_t inFlight() const { return inFlight_; }

  // The next slot to fill, in ring order; when every slot is in flight, the
  // oldest is written first.  The slot is the caller's until submitted.
  std::size_t claim();
  // Hands the claimed slot to the workers.
  void submit();
  // Hands over the claimed slot as it is: it needs no calculation.
  void submitCalculated();
  // Writes, in order, the oldest units whose calculation is done.
  void writeFinished();
  // Writes every unit in flight, waiting for their calculation.
  void writeAll();

  // From now on a wait for a unit throws RunInterrupted once `interruption`
  // is requested (checked every `patience`); null for never.
  void setInterruption(const RunInterruption* interruption) { interruption_ = interruption; }
  // Gives up the units in flight: those no worker has begun are never
  // calculated, the others are finished, and none is written; the threads
  // end.  The slots are then the mode's again, to clean up.
  void abandon();

  // How long the writer waits for the oldest unit between two calls of
  // writePart and beforeWaiting: short beside a reader's patience, long
  // beside the rows of a block of quick rows, so that those are written as
  // one.
  static constexpr std::chrono::milliseconds patience{5};

 private:
  std::size_t oldest() const { return (next_ + slotCount() - inFlight_) % slotCount(); }
  void writeOldest();
  void work(Worker& worker);

  Stages& stages_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable unitDone_;
  std::vector<char> done_;          // per slot, guarded by mutex_
  std::vector<std::size_t> queue_;  // slots waiting for a worker: a ring, guarded by mutex_
  std::size_t queueHead_ = 0;
  std::size_t queueSize_ = 0;
  bool stopping_ = false;
  static constexpr std::size_t noSlot = static_cast<std::size_t>(-1);
  std::size_t waitingFor_ = noSlot;  // the slot the writer waits for, guarded by mutex_
  std::size_t next_ = 0;             // the slot claim() gives next
  std::size_t inFlight_ = 0;         // claimed and not written, the claimed one included
  bool claimed_ = false;
  const RunInterruption* interruption_ = nullptr;
  std::unique_ptr<Worker> ownWorker_;  // with no thread: the filling thread's
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;  // last: started once the rest exists
};

// Why a run stopped short, kept without allocating: it may be for want of memory.
class StopReason {
 public:
  explicit operator bool() const { return text_[0] != '\0'; }
  const char* text() const { return text_; }
  // The first reason given is kept.
  void set(const std::exception& e);
  void set(const char* reason);

 private:
  char text_[160] = "";
};

// Where a CSV mode's rows go: the stream, and the reason of its first
// failure, as the failing write left it in errno ("File too large", "No
// space left on device"), since the stream itself keeps only that it failed.
class PipelineOutput {
 public:
  explicit PipelineOutput(std::ostream& out) : out_(out) {}

  void write(std::string_view bytes);
  void flush();
  // Flushes what was written since the last flush, if that was `every` ago.
  void flushNowAndThen(std::chrono::milliseconds every);

  bool failed() const { return !failure_.empty(); }
  // Whether something was written since the last flush.
  bool unflushed() const { return unflushed_; }
  // Why the output failed; empty while it works.
  const std::string& failure() const { return failure_; }

 private:
  void check();

  std::ostream& out_;
  std::string failure_;
  bool unflushed_ = false;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

// How long rows that arrive slowly, without the input pausing, wait at most
// to be written and flushed.
inline constexpr std::chrono::milliseconds longestHold{100};

// What a CSV mode does before its reader waits for more input, for units
// already handed to the pipeline: with the input paused, every unit is
// written and flushed, so a pipe that stops shows every row it has sent;
// otherwise the finished ones are written and flushed at least every
// longestHold.
inline void writeBeforeWaiting(RowPipeline& pipeline, PipelineOutput& output, bool inputPaused) {
  if (inputPaused) {
    pipeline.writeAll();
    output.flush();
    return;
  }
  pipeline.writeFinished();
  output.flushNowAndThen(longestHold);
}

// While it lives, a write beyond the file-size limit (ulimit -f) fails with
// EFBIG, reported as any other write error, instead of ending the process
// by SIGXFSZ mid-row and leaving temporary card files behind.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction before_;
  bool saved_;
};

}  // namespace rodpump
