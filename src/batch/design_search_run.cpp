#include "batch/design_search_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/batch_output.h"
#include "batch/batch_run.h"
#include "batch/design_columns.h"
#include "csv/csv_writer.h"
#include "csv/input_file.h"
#include "search/design_search.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

constexpr const char* designColumns[] = {"id",         "rank",          "plunger_diameter",
                                         "rod_number", "stroke_length", "strokes_per_minute"};

// The header: the id, the columns passed through, the design's own columns,
// then batch mode's error and result columns, so a design row carries every
// figure batch mode gives its case.
void writeHeader(std::string& text, const DesignLayout& layout) {
  CsvWriter writer(text);
  writer.text(designColumns[0]);
  for (const std::size_t position : layout.passedThrough()) writer.text(layout.nameAt(position));
  for (std::size_t i = 1; i < std::size(designColumns); ++i) writer.text(designColumns[i]);
  writer.text("error");
  writeResultColumnNames(writer);
  writer.endRecord();
}

// One well of the input, from its reading to its output.
struct WellSlot {
  CsvRecord record;
  std::uint64_t rowNumber = 0;
  DesignRequest request;
  std::vector<DesignSearchResult> shares;
  std::size_t sharesLeft = 0;  // guarded by the pool's mutex
  std::string output;
  bool failed = false;
  bool done = false;  // guarded by the pool's mutex
};

class WellWriter {
 public:
  explicit WellWriter(const DesignLayout& layout) : layout_(layout) {}

  void writeError(WellSlot& well, std::string_view error) const {
    CsvWriter writer(well.output);
    writeLead(writer, well, nullptr, 0);
    writeErrorColumn(writer, well.record, error);
    writeEmptyResultColumns(writer);
    writer.endRecord();
    well.failed = true;
  }

  void writeDesigns(WellSlot& well, const DesignSearchResult& result) const {
    if (result.designs.empty()) {
      writeError(well, noDesignReason(result));
      return;
    }
    std::uint64_t rank = 0;
    CsvWriter writer(well.output);
    for (const RankedDesign& design : result.designs) {
      writeLead(writer, well, &design.choice, ++rank);
      writer.empty();  // no error
      writeResultColumns(writer, design.outcome, design.records);
      writer.endRecord();
    }
  }

 private:
  // The id, the fields passed through, the rank and the design's inputs, or
  // the id, the fields passed through and blanks.
  void writeLead(CsvWriter& writer, const WellSlot& well, const DesignChoice* choice,
                 std::uint64_t rank) const {
    std::string_view id;
    if (layout_.idOf(well.record, id))
      writer.text(id);
    else
      writer.wholeNumber(well.rowNumber);
    for (const std::size_t position : layout_.passedThrough())
      writer.text(position < well.record.size() ? well.record[position] : std::string_view());
    if (choice == nullptr) {
      for (std::size_t i = 1; i < std::size(designColumns); ++i) writer.empty();
      return;
    }
    writer.wholeNumber(rank);
    writer.number(choice->plungerDiameter);
    writer.number(choice->rodNumber);
    writer.number(choice->strokeLength);
    writer.number(choice->strokesPerMinute);
  }

  const DesignLayout& layout_;
};

// Reads the header into `layout`; false with the problem, after the line it
// is on, when the search cannot take it.
bool headerProblem(const CsvRecord& header, DesignLayout& layout, std::string& problem) {
  problem.clear();
  appendLineReference(problem, header.line());
  if (header.defect() != CsvDefect::none) {
    problem.append("the header line is malformed: ").append(describeDefect(header.defect()));
    return false;
  }
  std::string reason;
  if (layout.readHeader(header, reason)) return true;
  problem.append(reason);
  return false;
}

// Why a record gives no request, or false when it gives one.
bool readError(const CsvRecord& record, const DesignLayout& layout, DesignRequest& request,
               std::string& error) {
  if (record.defect() != CsvDefect::none) {
    error.assign(describeDefect(record.defect()));
    return true;
  }
  if (record.size() != layout.fieldCount()) {
    error.assign("the row has ")
        .append(std::to_string(record.size()))
        .append(record.size() == 1 ? " field, the header " : " fields, the header ")
        .append(std::to_string(layout.fieldCount()));
    return true;
  }
  return !readDesignRequest(record, layout, request, error);
}

// Calculating threads that take shares of the wells' grids in turn.  The
// thread that calculates a well's last share merges the shares and writes
// the well's output.
class ShareWorkers {
 public:
  ShareWorkers(unsigned count, const WellWriter& writer, float foSkrLimit)
      : writer_(writer), foSkrLimit_(foSkrLimit) {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
  }
  ~ShareWorkers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Cuts the well's grid into `shares` runs of consecutive candidates.
  void submit(WellSlot& well, std::size_t shares) {
    well.shares.assign(shares, DesignSearchResult{});
    {
      std::lock_guard lock(mutex_);
      well.done = false;
      well.sharesLeft = shares;
      for (std::size_t i = 0; i < shares; ++i) queue_.push_back({&well, i});
    }
    workAvailable_.notify_all();
  }
  // A well that needs no calculation: its output is already written.
  void markDone(WellSlot& well) {
    std::lock_guard lock(mutex_);
    well.done = true;
  }
  bool isDone(const WellSlot& well) {
    std::lock_guard lock(mutex_);
    return well.done;
  }
  void waitFor(const WellSlot& well) {
    std::unique_lock lock(mutex_);
    wellDone_.wait(lock, [&] { return well.done; });
  }

 private:
  struct Share {
    WellSlot* well;
    std::size_t index;
  };

  void work() {
    for (;;) {
      Share share;
      {
        std::unique_lock lock(mutex_);
        workAvailable_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        share = queue_.front();
        queue_.pop_front();
      }
      WellSlot& well = *share.well;
      const std::size_t candidates = well.request.candidateCount();
      const std::size_t count = well.shares.size();
      well.shares[share.index] =
          searchDesigns(well.request, foSkrLimit_, candidates * share.index / count,
                        candidates * (share.index + 1) / count);
      bool last;
      {
        std::lock_guard lock(mutex_);
        last = --well.sharesLeft == 0;
      }
      if (!last) continue;
      DesignSearchResult& whole = well.shares.front();
      for (std::size_t i = 1; i < count; ++i)
        mergeSearch(whole, std::move(well.shares[i]), well.request.top);
      writer_.writeDesigns(well, whole);
      well.shares.clear();
      {
        std::lock_guard lock(mutex_);
        well.done = true;
      }
      wellDone_.notify_all();
    }
  }

  const WellWriter& writer_;
  const float foSkrLimit_;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable wellDone_;
  std::deque<Share> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: started once the rest exists
};

unsigned workerCount(unsigned requested) {
  if (requested != 0) return requested;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 32u);
}

}  // namespace

int runDesignSearch(ByteSource& input, std::string_view inputPath, std::ostream& out,
                    std::ostream& diagnostics, float foSkrLimit, DesignParallelism parallelism) {
  // The name comes from the command line: shown with its control characters visible.
  const std::string inputName = visible(inputPath);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << inputName << ": " << reason << '\n';
    return batchCannotRun;
  };
  std::string inputError;
  std::uint64_t wells = 0;
  std::uint64_t failedWells = 0;
  std::uint64_t firstFailedLine = 0;
  try {
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header)) return fail("no header line (the input is empty)");
    DesignLayout layout;
    std::string problem;
    if (!headerProblem(header, layout, problem)) return fail(problem);
    if (layout.describePassedThrough(problem))
      diagnostics << "rodpump: " << inputName << ": line " << header.line() << ": " << problem
                  << '\n';
    {
      std::string text;
      writeHeader(text, layout);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    const unsigned workers = workerCount(parallelism.workers);
    const std::size_t gridShares = parallelism.gridShares != 0 ? parallelism.gridShares : workers;
    // Enough wells in flight to keep every worker busy while the oldest is
    // written; a fixed number, so memory does not grow with the input.
    std::vector<WellSlot> slots(2 * workers + 2);
    std::deque<WellSlot*> free;
    for (WellSlot& slot : slots) free.push_back(&slot);
    std::deque<WellSlot*> inFlight;  // in input order

    const WellWriter writer(layout);
    ShareWorkers pool(workers, writer, foSkrLimit);
    auto writeOldest = [&] {
      WellSlot* well = inFlight.front();
      pool.waitFor(*well);
      out.write(well->output.data(), static_cast<std::streamsize>(well->output.size()));
      if (well->failed && failedWells++ == 0) firstFailedLine = well->record.line();
      inFlight.pop_front();
      free.push_back(well);
    };

    std::string error;
    while (out) {
      if (free.empty()) writeOldest();
      WellSlot& well = *free.front();
      try {
        if (!reader.next(well.record)) break;
      } catch (const InputReadError& e) {
        inputError = e.what();  // what was read before still goes out
        break;
      }
      free.pop_front();
      well.rowNumber = ++wells;
      well.output.clear();
      well.failed = false;
      if (readError(well.record, layout, well.request, error)) {
        writer.writeError(well, error);
        pool.markDone(well);
      } else {
        pool.submit(well, std::min(gridShares, well.request.candidateCount()));
      }
      inFlight.push_back(&well);
      while (!inFlight.empty() && pool.isDone(*inFlight.front())) writeOldest();
    }
    while (!inFlight.empty()) writeOldest();
  } catch (const InputReadError& e) {
    inputError = e.what();
  }
  out.flush();
  if (!inputError.empty()) {
    diagnostics << "rodpump: cannot read " << inputName << ": " << inputError << '\n';
    return batchCannotRun;
  }
  if (!out) {
    diagnostics << "rodpump: cannot write the results\n";
    return batchCannotRun;
  }
  if (failedWells == 0) return batchEveryRowComputed;
  diagnostics << "rodpump: " << inputName << ": "
              << failedRowSummary("wells without a design", failedWells, wells, firstFailedLine)
              << '\n';
  return batchSomeRowFailed;
}

int runDesignSearchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                          float foSkrLimit) {
  return runOnInputFile(path, diagnostics, batchCannotRun,
                        [&](ByteSource& input, std::string_view inputName) {
                          return runDesignSearch(input, inputName, out, diagnostics, foSkrLimit);
                        });
}

}  // namespace rodpump
