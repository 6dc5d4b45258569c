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
#include "cards/card_files.h"
#include "cards/card_sheet.h"
#include "csv/csv_writer.h"
#include "csv/input_file.h"
#include "design/case_calculation.h"
#include "text/shortest_float.h"
#include "text/visible_text.h"
#include "wave/wave_solver.h"

namespace rodpump {

namespace {

void appendNumber(std::string& text, float value) { appendShortestFloat(text, value); }

// Whether a header names one of the wave model's own inputs.
bool namesWaveInput(const CsvRecord& header) {
  for (std::size_t i = 0; i < header.size(); ++i)
    for (std::size_t input = batchInputCount; input < waveCaseColumns.size(); ++input)
      if (equalIgnoringCase(trimBlanks(header[i]), waveCaseColumns[input].name)) return true;
  return false;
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

// What every row of a run is calculated with.
struct RowSettings {
  float foSkrLimit;
  bool wave;                // the wave model too
  const CardFolder* cards;  // where the card files go; null for none
};

// The card files of a block's rows: written under temporary names by the
// calculating thread, renamed over their names when the block is written,
// in input order, so that of two rows with the same id the later one's card
// is the one kept.
struct BlockCards {
  std::vector<StagedCard> staged;
  std::uint64_t failures = 0;
  std::string firstFailure;

  void fail(const std::string& reason) {
    if (failures++ == 0) firstFailure = reason;
  }
  void clear() {
    staged.clear();
    failures = 0;
    firstFailure.clear();
  }
};

constexpr std::string_view waveErrorLead = "wave model: ";

// The records of one calculating thread, reused from row to row.  Each case
// starts from zero records: nothing carries over from the row before.
class CaseRows {
 public:
  CaseRows(const BatchLayout& layout, const RowSettings& settings)
      : layout_(layout), settings_(settings) {}

  // Writes the output record of one input record; false when it has an error.
  bool write(const CsvRecord& record, std::uint64_t rowNumber, CsvWriter& writer,
             BlockCards& cards) {
    BatchRowId id;
    id.rowNumber = rowNumber;
    id.hasText = layout_.idOf(record, id.text);
    if (!calculate(record)) {
      writeBatchError(writer, id, layout_, record, error_, settings_.wave);
      return false;
    }
    if (!settings_.wave) {
      writeBatchResults(writer, id, layout_, record, outcome_, records_);
      return true;
    }
    const WaveResult* wave = solveWaveModel(record);
    if (wave != nullptr && settings_.cards != nullptr) stageCards(id, *wave, cards);
    writeBatchWaveResults(writer, id, layout_, record, outcome_, records_, wave, error_);
    return wave != nullptr;
  }

 private:
  // The wave model's figures of the case just calculated, or null with the
  // reason in error_.  The counterbalance is the RP 11L design's, after the
  // range test and the front-lever step, as the results screen has it.
  const WaveResult* solveWaveModel(const CsvRecord& record) {
    float damping = defaultDamping;
    float fillage = defaultPumpFillage;
    if (!readWaveInputs(record, layout_, damping, fillage, error_)) {
      error_.insert(0, waveErrorLead);
      return nullptr;
    }
    waveCase_ = waveCaseOf(records_.wellCase, damping, fillage);
    wave_.emplace(solveWave(waveCase_, records_.results.counterbalanceEffect));
    if (!wave_->solved()) {
      error_.assign(waveErrorLead).append(wave_->error().message);
      return nullptr;
    }
    if (!waveColumnsAreFinite(wave_->result())) {
      error_.assign(waveErrorLead)
          .append("the figures of this case lie outside the range of the calculation");
      return nullptr;
    }
    return &wave_->result();
  }

  // Writes the row's card sheet and card points under temporary names.  A
  // row without an id, or with a blank one, is named by its row number.
  void stageCards(const BatchRowId& id, const WaveResult& wave, BlockCards& cards) {
    const std::string name = id.hasText && !trimBlanks(id.text).empty()
                                 ? std::string(id.text)
                                 : std::to_string(id.rowNumber);
    const std::string stem = safeFileName(name);
    const std::string sheet = composeCardSheet(name, waveCase_, wave, records_.results);
    const std::string points = composeCardCsv(wave);
    const std::pair<std::string_view, const std::string&> files[] = {{".svg", sheet},
                                                                     {".csv", points}};
    for (const auto& [extension, content] : files) {
      StagedCard staged;
      std::string problem;
      if (settings_.cards->stage(stem + std::string(extension), content, id.rowNumber, staged,
                                 problem))
        cards.staged.push_back(std::move(staged));
      else
        cards.fail(problem);
    }
  }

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
    outcome_ = calculateCase(records_, settings_.foSkrLimit);
    return !calculationError(outcome_, records_.wellCase, error_);
  }

  const BatchLayout& layout_;
  const RowSettings settings_;
  CaseRecords records_;
  CaseOutcome outcome_;
  WaveCase waveCase_;
  std::optional<WaveOutcome> wave_;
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
  BlockCards cards;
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
    block.cards.clear();
    CsvWriter writer(block.output);
    for (std::size_t i = 0; i < block.count; ++i) {
      if (!rows.write(block.records[i], block.firstRow + i, writer, block.cards))
        ++block.failedRows;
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
  BlockWorkers(unsigned count, std::size_t blockCount, const BatchLayout& layout,
               const RowSettings& settings)
      : queue_(blockCount), ownRows_(layout, settings) {
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i)
        threads_.emplace_back([this, &layout, settings] { work(layout, settings); });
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
  void work(const BatchLayout& layout, const RowSettings& settings) {
    CaseRows rows(layout, settings);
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
  RowPipeline(std::ostream& out, const BatchLayout& layout, const RowSettings& settings,
              BatchParallelism parallelism)
      : out_(out),
        cardFolder_(settings.cards),
        rowsPerBlock_(parallelism.rowsPerBlock != 0 ? parallelism.rowsPerBlock
                      : settings.wave               ? 1
                                                    : 256),
        // Enough blocks to keep every worker busy while the oldest is written.
        blocks_(2 * workerCount(parallelism.workers) + 2),
        free_(blocks_.size()),
        inFlight_(blocks_.size()),
        workers_(workerCount(parallelism.workers), blocks_.size(), layout, settings) {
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
  std::uint64_t cardFailures() const { return cardFailures_; }
  const std::string& firstCardFailure() const { return firstCardFailure_; }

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
    settleCards(*block, !gap_);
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

  // Renames the cards of the block's written rows over their names, and
  // removes the rest.
  void settleCards(Block& block, bool written) {
    if (cardFolder_ == nullptr) return;
    const std::uint64_t end = block.firstRow + block.completeRows;
    if (written) noteCardFailures(block.cards.failures, block.cards.firstFailure);
    for (const StagedCard& card : block.cards.staged) {
      if (!written || card.row >= end) {
        cardFolder_->discard(card);
        continue;
      }
      std::string problem;
      if (!cardFolder_->commit(card, problem)) noteCardFailures(1, problem);
    }
    block.cards.clear();
  }

  void noteCardFailures(std::uint64_t count, const std::string& first) {
    if (count == 0) return;
    if (cardFailures_ == 0) firstCardFailure_ = first;
    cardFailures_ += count;
  }

  void flushOutput() {
    out_.flush();
    unflushed_ = false;
    lastFlush_ = std::chrono::steady_clock::now();
  }

  std::ostream& out_;
  const CardFolder* cardFolder_;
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
  std::uint64_t cardFailures_ = 0;
  std::string firstCardFailure_;
  bool gap_ = false;  // a block is missing rows: none after it may be written
  bool unflushed_ = false;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
  BlockWorkers workers_;  // last: its threads end before the blocks go
};

}  // namespace

int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism,
             const BatchWaveOptions& wave) {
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
  std::uint64_t cardFailures = 0;
  std::string firstCardFailure;
  try {
    // The folder is checked before anything is read, so that a mistyped one
    // costs no calculation.
    CardFolder cardFolder;
    if (wave.enabled && !wave.cardDirectory.empty()) {
      std::string problem;
      if (!cardFolder.open(wave.cardDirectory, problem)) {
        diagnostics << "rodpump: " << problem << '\n';
        return batchCannotRun;
      }
    }
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header)) return fail("no header line (the input is empty)");
    if (header.defect() != CsvDefect::none)
      return fail(std::string("the header line is malformed: ") + describeDefect(header.defect()));
    BatchLayout layout(wave.enabled ? std::span<const InputColumn>(waveCaseColumns)
                                    : std::span<const InputColumn>(wellCaseColumns));
    std::string problem;
    if (!layout.readHeader(header, problem)) {
      if (!wave.enabled && namesWaveInput(header))
        problem.append(" (damping and pump_fillage are read with --wave only)");
      return fail(problem);
    }
    {
      std::string text;
      CsvWriter writer(text);
      writeBatchHeader(writer, layout, wave.enabled);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    const RowSettings settings{foSkrLimit, wave.enabled,
                               cardFolder.isOpen() ? &cardFolder : nullptr};
    RowPipeline pipeline(out, layout, settings, parallelism);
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
    cardFailures = pipeline.cardFailures();
    firstCardFailure = pipeline.firstCardFailure();
  } catch (const InputReadError& e) {
    readError = e.what();
  } catch (const std::exception& e) {
    stopReason.set(e);
  }
  out.flush();
  if (cardFailures > 0)
    diagnostics << "rodpump: " << name << ": " << cardFailures
                << (cardFailures == 1 ? " card file" : " card files")
                << " not written; the first: " << firstCardFailure << '\n';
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
  if (failedRows > 0)
    diagnostics << "rodpump: " << name << ": rows with an error: " << failedRows << " of " << rows
                << " (see the error column)\n";
  if (cardFailures > 0) return batchCannotRun;
  return failedRows == 0 ? batchEveryRowComputed : batchSomeRowFailed;
}

int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit, const BatchWaveOptions& wave) {
  return runOnInputFile(path, diagnostics, batchCannotRun,
                        [&](ByteSource& input, std::string_view inputName) {
                          return runBatch(input, inputName, out, diagnostics, foSkrLimit, {}, wave);
                        });
}

}  // namespace rodpump
