#include "batch/batch_run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_case.h"
#include "batch/batch_output.h"
#include "batch/csv_writer.h"
#include "batch/input_file.h"
#include "design/case_calculation.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

void appendNumber(std::string& text, float value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// Why a case that was read has no figures, or false when it has them.
bool calculationError(const CaseOutcome& outcome, const WellCase& wellCase, std::string& error) {
  if (outcome.pumpAboveFluid) {
    error.assign("the pump is set above the fluid level");
    return true;
  }
  if (!outcome.combinationInTable) {
    error.assign("rod number ");
    appendNumber(error, wellCase.rodNumber);
    error.append(" with a ");
    appendNumber(error, wellCase.plungerDiameter);
    error.append(" in plunger is not in the rod string table");
    return true;
  }
  if (outcome.fault) {
    error.assign(outcome.fault.message);
    return true;
  }
  return false;
}

// The records of one calculating thread, reused from row to row.  Each case
// starts from zero records: nothing carries over from the row before.
class CaseRows {
 public:
  CaseRows(const BatchLayout& layout, float foSkrLimit) : layout_(layout), limit_(foSkrLimit) {}

  // Writes the output record of one input record; false when it has an error.
  bool write(const CsvRecord& record, std::uint64_t rowNumber, CsvWriter& writer) {
    BatchRowId id;
    id.rowNumber = rowNumber;
    id.hasText = layout_.idOf(record, id.text);
    if (!calculate(record)) {
      writeBatchError(writer, id, layout_, record, error_);
      return false;
    }
    writeBatchResults(writer, id, layout_, record, outcome_, records_);
    return true;
  }

 private:
  bool calculate(const CsvRecord& record) {
    if (record.defect() != CsvDefect::none) {
      error_.assign(describeDefect(record.defect()));
      return false;
    }
    if (record.size() != layout_.fieldCount()) {
      error_.assign("the row has ")
          .append(std::to_string(record.size()))
          .append(record.size() == 1 ? " field, the header " : " fields, the header ")
          .append(std::to_string(layout_.fieldCount()));
      return false;
    }
    records_ = CaseRecords{};
    if (!readWellCase(record, layout_, records_.wellCase, error_)) return false;
    outcome_ = calculateCase(records_, limit_);
    return !calculationError(outcome_, records_.wellCase, error_);
  }

  const BatchLayout& layout_;
  const float limit_;
  CaseRecords records_;
  CaseOutcome outcome_;
  std::string error_;
};

// Why a run stopped short, kept without allocating: it may be for want of memory.
class StopReason {
 public:
  explicit operator bool() const { return text_[0] != '\0'; }
  const char* text() const { return text_; }
  void set(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
      set("out of memory");
    else
      set(e.what());
  }
  void set(const char* reason) {
    if (!*this) std::snprintf(text_, sizeof text_, "%s", reason);
  }

 private:
  char text_[160] = "";
};

// A run of consecutive input records and, once calculated, their output.
struct Block {
  std::vector<CsvRecord> records;  // kept between uses, their storage trimmed
  std::size_t count = 0;
  std::size_t contentSize = 0;  // of the records, as CsvRecord::contentSize counts
  std::uint64_t firstRow = 0;
  std::chrono::steady_clock::time_point started;
  std::string output;
  std::size_t completeRows = 0;   // rows whose output is whole
  std::size_t completeBytes = 0;  // the output of those rows
  std::uint64_t failedRows = 0;
  StopReason failure;  // the block could not be finished
  bool done = false;   // guarded by the workers' mutex
};

// Calculates a block on the calling thread.  A failure (out of memory)
// keeps the rows finished before it and says why the rest is missing.
void calculateBlock(Block& block, CaseRows& rows) {
  block.completeRows = 0;
  block.completeBytes = 0;
  block.failedRows = 0;
  block.failure = StopReason();
  try {
    block.output.clear();
    CsvWriter writer(block.output);
    for (std::size_t i = 0; i < block.count; ++i) {
      if (!rows.write(block.records[i], block.firstRow + i, writer)) ++block.failedRows;
      ++block.completeRows;
      block.completeBytes = block.output.size();
    }
  } catch (const std::exception& e) {
    block.failure.set(e);
  }
}

// A queue of blocks that never allocates once made: a ring of fixed size.
class BlockRing {
 public:
  explicit BlockRing(std::size_t capacity) : slots_(capacity) {}
  bool empty() const { return size_ == 0; }
  Block* front() const { return slots_[head_]; }
  void push(Block* block) { slots_[(head_ + size_++) % slots_.size()] = block; }
  Block* pop() {
    Block* block = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --size_;
    return block;
  }

 private:
  std::vector<Block*> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// Calculating threads that take blocks in turn.  The reading thread hands
// blocks over in input order and writes them out in the same order, so the
// output is that of one row after the other.  As many threads as can be
// started are used; when not even one can (a process or memory limit), the
// blocks are calculated on the reading thread as they are handed over.
class BlockWorkers {
 public:
  BlockWorkers(unsigned count, std::size_t blockCount, const BatchLayout& layout, float foSkrLimit)
      : queue_(blockCount), ownRows_(layout, foSkrLimit) {
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i)
        threads_.emplace_back([this, &layout, foSkrLimit] { work(layout, foSkrLimit); });
    } catch (const std::exception&) {
      // std::system_error from the thread limit, std::bad_alloc: fewer threads.
    }
  }
  ~BlockWorkers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void submit(Block& block) {
    if (threads_.empty()) {
      calculateBlock(block, ownRows_);
      block.done = true;
      return;
    }
    {
      std::lock_guard lock(mutex_);
      block.done = false;
      queue_.push(&block);
    }
    workAvailable_.notify_one();
  }
  bool isDone(const Block& block) {
    std::lock_guard lock(mutex_);
    return block.done;
  }
  void waitFor(const Block& block) {
    std::unique_lock lock(mutex_);
    blockDone_.wait(lock, [&] { return block.done; });
  }

 private:
  void work(const BatchLayout& layout, float foSkrLimit) {
    CaseRows rows(layout, foSkrLimit);
    for (;;) {
      Block* block;
      {
        std::unique_lock lock(mutex_);
        workAvailable_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        block = queue_.pop();
      }
      calculateBlock(*block, rows);
      {
        std::lock_guard lock(mutex_);
        block->done = true;
      }
      blockDone_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable blockDone_;
  BlockRing queue_;
  bool stopping_ = false;
  CaseRows ownRows_;                  // for blocks calculated on the reading thread
  std::vector<std::thread> threads_;  // last: started once the rest exists
};

unsigned workerCount(unsigned requested) {
  if (requested != 0) return requested;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 32u);
}

// A block goes to the workers at this much content even before it has its
// rows, so that wide rows do not make the blocks in flight hold much memory.
constexpr std::size_t blockContentLimit = CsvReader::maximumRecordSize;
// How long rows that arrive slowly, without a pause, wait to be handed over
// and written.
constexpr std::chrono::milliseconds longestHold{100};

// The rows between the reader and the output: records are gathered into
// blocks, the blocks calculated by the workers and written in input order.
// A fixed number of blocks of bounded content are in flight, so memory does
// not grow with the input, nor with the width of its rows.
class RowPipeline final : public ReadWaits {
 public:
  RowPipeline(std::ostream& out, const BatchLayout& layout, float foSkrLimit,
              BatchParallelism parallelism)
      : out_(out),
        rowsPerBlock_(std::max<std::size_t>(parallelism.rowsPerBlock, 1)),
        // Enough blocks to keep every worker busy while the oldest is written.
        blocks_(2 * workerCount(parallelism.workers) + 2),
        free_(blocks_.size()),
        inFlight_(blocks_.size()),
        workers_(workerCount(parallelism.workers), blocks_.size(), layout, foSkrLimit) {
    for (Block& block : blocks_) {
      block.records.resize(rowsPerBlock_);
      free_.push(&block);
    }
  }

  // Whether to read on: the output works and nothing has failed.
  bool accepting() const { return !stopReason_ && static_cast<bool>(out_); }
  // The record to read into; add() takes it into the current block, giving
  // its old storage in exchange.
  CsvRecord& incoming() { return incoming_; }
  void add() {
    Block& block = current();
    std::swap(block.records[block.count], incoming_);
    block.contentSize += block.records[block.count].contentSize();
    ++block.count;
    ++rowsRead_;
    if (block.count == rowsPerBlock_ || block.contentSize >= blockContentLimit) handOver();
  }

  // The reading side failed: no more rows are read, but every row read so
  // far is still calculated and written.
  void stop(const std::exception& e) { stopReason_.set(e); }
  // Hands over the rows read so far and writes every block, in order.
  void finish() {
    handOver();
    while (!inFlight_.empty()) writeOldest();
    flushOutput();
  }

  // The rows of a pausing input are handed over, written and flushed before
  // the reader waits; rows that trickle in are written at least every
  // longestHold.
  void beforeBlockingRead(bool inputPaused) override {
    if (inputPaused) {
      handOver();
      while (!inFlight_.empty()) writeOldest();
      flushOutput();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (current_ != nullptr && now - current_->started >= longestHold)
      handOver();
    else
      writeFinished();
    if (unflushed_ && now - lastFlush_ >= longestHold) flushOutput();
  }

  std::uint64_t rowsRead() const { return rowsRead_; }
  std::uint64_t rowsWritten() const { return rowsWritten_; }
  std::uint64_t failedRows() const { return failedRows_; }
  const StopReason& stopReason() const { return stopReason_; }

 private:
  Block& current() {
    if (current_ == nullptr) {
      if (free_.empty()) writeOldest();
      current_ = free_.pop();
      current_->count = 0;
      current_->contentSize = 0;
      current_->firstRow = rowsRead_ + 1;
      current_->started = std::chrono::steady_clock::now();
    }
    return *current_;
  }

  void handOver() {
    Block* block = current_;
    current_ = nullptr;
    if (block == nullptr) return;
    if (block->count == 0 || gap_) {
      free_.push(block);
      return;
    }
    inFlight_.push(block);
    workers_.submit(*block);
    writeFinished();
  }

  void writeFinished() {
    while (!inFlight_.empty() && workers_.isDone(*inFlight_.front())) writeOldest();
  }

  void writeOldest() {
    Block* block = inFlight_.pop();
    workers_.waitFor(*block);
    // After a block that could not be finished nothing more is written, so
    // the output stays the input's rows in order, only cut short.
    if (!gap_) {
      out_.write(block->output.data(), static_cast<std::streamsize>(block->completeBytes));
      rowsWritten_ += block->completeRows;
      failedRows_ += block->failedRows;
      unflushed_ = true;
      if (block->failure) {
        gap_ = true;
        stopReason_ = block->failure;
      }
    }
    for (std::size_t i = 0; i < block->count; ++i) block->records[i].trimStorage();
    if (block->output.capacity() > 4 * blockContentLimit) std::string().swap(block->output);
    free_.push(block);
  }

  void flushOutput() {
    out_.flush();
    unflushed_ = false;
    lastFlush_ = std::chrono::steady_clock::now();
  }

  std::ostream& out_;
  const std::size_t rowsPerBlock_;
  std::vector<Block> blocks_;
  BlockRing free_;
  BlockRing inFlight_;  // in input order
  Block* current_ = nullptr;
  CsvRecord incoming_;
  std::uint64_t rowsRead_ = 0;
  std::uint64_t rowsWritten_ = 0;
  std::uint64_t failedRows_ = 0;
  StopReason stopReason_;
  bool gap_ = false;  // a block is missing rows: none after it may be written
  bool unflushed_ = false;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
  BlockWorkers workers_;  // last: its threads end before the blocks go
};

}  // namespace

int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism) {
  const std::string name = visible(inputName);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << name << ": " << reason << '\n';
    return batchCannotRun;
  };
  std::string readError;
  StopReason stopReason;
  std::uint64_t rows = 0;
  std::uint64_t rowsWritten = 0;
  std::uint64_t failedRows = 0;
  try {
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header)) return fail("no header line (the input is empty)");
    if (header.defect() != CsvDefect::none)
      return fail(std::string("the header line is malformed: ") + describeDefect(header.defect()));
    BatchLayout layout;
    std::string problem;
    if (!layout.readHeader(header, problem)) return fail(problem);
    {
      std::string text;
      CsvWriter writer(text);
      writeBatchHeader(writer, layout);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    RowPipeline pipeline(out, layout, foSkrLimit, parallelism);
    reader.setReadWaits(&pipeline);
    try {
      while (pipeline.accepting() && reader.next(pipeline.incoming())) pipeline.add();
    } catch (const InputReadError& e) {
      readError = e.what();  // what was read before still goes out
    } catch (const std::exception& e) {
      pipeline.stop(e);
    }
    reader.setReadWaits(nullptr);
    pipeline.finish();
    rows = pipeline.rowsRead();
    rowsWritten = pipeline.rowsWritten();
    failedRows = pipeline.failedRows();
    stopReason = pipeline.stopReason();
  } catch (const InputReadError& e) {
    readError = e.what();
  } catch (const std::exception& e) {
    stopReason.set(e);
  }
  out.flush();
  if (!readError.empty()) {
    diagnostics << "rodpump: cannot read " << name << ": " << readError << '\n';
    return batchCannotRun;
  }
  if (stopReason) {
    diagnostics << "rodpump: " << name << ": " << stopReason.text() << "; the output holds the "
                << rowsWritten << (rowsWritten == 1 ? " row" : " rows") << " before it\n";
    return batchCannotRun;
  }
  if (!out) {
    diagnostics << "rodpump: cannot write the results\n";
    return batchCannotRun;
  }
  if (failedRows == 0) return batchEveryRowComputed;
  diagnostics << "rodpump: " << name << ": rows with an error: " << failedRows << " of " << rows
              << " (see the error column)\n";
  return batchSomeRowFailed;
}

int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit) {
  return runOnInputFile(path, diagnostics, batchCannotRun,
                        [&](ByteSource& input, std::string_view inputName) {
                          return runBatch(input, inputName, out, diagnostics, foSkrLimit);
                        });
}

}  // namespace rodpump
