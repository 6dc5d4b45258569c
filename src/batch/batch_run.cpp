#include "batch/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_case.h"
#include "batch/batch_output.h"
#include "batch/csv_writer.h"
#include "design/case_calculation.h"

namespace rodpump {

namespace {

// Bytes straight from a file descriptor, without a second buffer in between.
class FileDescriptorSource : public ByteSource {
 public:
  explicit FileDescriptorSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw InputReadError(std::strerror(errno));
    }
  }

 private:
  int fd_;
};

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
      writeBatchError(writer, id, error_);
      return false;
    }
    writeBatchResults(writer, id, outcome_, records_);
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

// A run of consecutive input records and, once calculated, their output.
struct Block {
  std::vector<CsvRecord> records;  // kept between uses, with their storage
  std::size_t count = 0;
  std::uint64_t firstRow = 0;
  std::string output;
  std::uint64_t failedRows = 0;
  bool done = false;  // guarded by the pool's mutex
};

// Calculating threads that take blocks in turn.  The reading thread hands
// blocks over in input order and writes them out in the same order, so the
// output is that of one row after the other.
class BlockWorkers {
 public:
  BlockWorkers(unsigned count, const BatchLayout& layout, float foSkrLimit) {
    for (unsigned i = 0; i < count; ++i)
      threads_.emplace_back([this, &layout, foSkrLimit] { work(layout, foSkrLimit); });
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
    {
      std::lock_guard lock(mutex_);
      block.done = false;
      queue_.push_back(&block);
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
        block = queue_.front();
        queue_.pop_front();
      }
      block->output.clear();
      block->failedRows = 0;
      {
        CsvWriter writer(block->output);
        for (std::size_t i = 0; i < block->count; ++i)
          if (!rows.write(block->records[i], block->firstRow + i, writer)) ++block->failedRows;
      }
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
  std::deque<Block*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: started once the rest exists
};

unsigned workerCount(unsigned requested) {
  if (requested != 0) return requested;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 32u);
}

}  // namespace

int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism) {
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << inputName << ": " << reason << '\n';
    return batchCannotRun;
  };
  std::string readError;
  std::uint64_t rows = 0;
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
      writeBatchHeader(writer);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    const unsigned workers = workerCount(parallelism.workers);
    const std::size_t rowsPerBlock = std::max<std::size_t>(parallelism.rowsPerBlock, 1);
    // Enough blocks to keep every worker busy while the oldest is written;
    // a fixed number, so memory does not grow with the input.
    std::vector<Block> blocks(2 * workers + 2);
    for (Block& block : blocks) block.records.resize(rowsPerBlock);
    std::deque<Block*> free;
    for (Block& block : blocks) free.push_back(&block);
    std::deque<Block*> inFlight;  // in input order

    BlockWorkers pool(workers, layout, foSkrLimit);
    auto writeOldest = [&] {
      Block* block = inFlight.front();
      pool.waitFor(*block);
      out.write(block->output.data(), static_cast<std::streamsize>(block->output.size()));
      failedRows += block->failedRows;
      inFlight.pop_front();
      free.push_back(block);
    };

    bool more = true;
    while (more && out) {
      if (free.empty()) writeOldest();
      Block* block = free.front();
      free.pop_front();
      block->count = 0;
      block->firstRow = rows + 1;
      try {
        while (block->count < rowsPerBlock && reader.next(block->records[block->count]))
          ++block->count;
      } catch (const InputReadError& e) {
        readError = e.what();  // what was read before still goes out
      }
      more = block->count == rowsPerBlock && readError.empty();
      rows += block->count;
      if (block->count == 0) {
        free.push_back(block);
        continue;
      }
      pool.submit(*block);
      inFlight.push_back(block);
      while (!inFlight.empty() && pool.isDone(*inFlight.front())) writeOldest();
    }
    while (!inFlight.empty()) writeOldest();
  } catch (const InputReadError& e) {
    readError = e.what();
  }
  out.flush();
  if (!readError.empty()) {
    diagnostics << "rodpump: cannot read " << inputName << ": " << readError << '\n';
    return batchCannotRun;
  }
  if (!out) {
    diagnostics << "rodpump: cannot write the results\n";
    return batchCannotRun;
  }
  if (failedRows == 0) return batchEveryRowComputed;
  diagnostics << "rodpump: " << inputName << ": rows with an error: " << failedRows << " of "
              << rows << " (see the error column)\n";
  return batchSomeRowFailed;
}

int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit) {
  if (path == "-") {
    FileDescriptorSource standardInput(STDIN_FILENO);
    return runBatch(standardInput, "standard input", out, diagnostics, foSkrLimit);
  }
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    diagnostics << "rodpump: cannot read " << name << ": " << std::strerror(errno) << '\n';
    return batchCannotRun;
  }
  FileDescriptorSource file(fd);
  const int status = runBatch(file, name, out, diagnostics, foSkrLimit);
  ::close(fd);
  return status;
}

}  // namespace rodpump
