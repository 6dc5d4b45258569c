#include "design_run/design_search_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "columns/column_table.h"
#include "csv/csv_writer.h"
#include "csv/input_file.h"
#include "design_run/design_columns.h"
#include "rows/batch_output.h"
#include "rows/row_pipeline.h"
#include "rows/run_report.h"
#include "search/design_search.h"
#include "search/pumping_units.h"
#include "text/visible_text.h"
#include "units/unit_catalog.h"
#include "wave/wave_solver.h"

namespace rodpump {

namespace {

constexpr const char* designColumns[] = {"id",
                                         "rank",
                                         "plunger_diameter",
                                         "rod_number",
                                         "stroke_length",
                                         "strokes_per_minute",
                                         "pumping_unit",
                                         "crank_hole",
                                         "gearbox_loading",
                                         "structure_loading"};
static_assert(outputColumnsFrom("rank", std::span(designColumns).subspan(1),
                                [](const char* name) { return name; }));

// The header: the id, the columns passed through, the design's own columns,
// then batch mode's error and result columns, so a design row carries every
// figure batch mode gives its case, and in a run with the wave model its
// columns.
void writeHeader(std::string& text, const DesignLayout& layout, bool wave) {
  CsvWriter writer(text);
  writer.text(designColumns[0]);
  for (const std::size_t position : layout.passedThrough()) writer.text(layout.nameAt(position));
  for (std::size_t i = 1; i < std::size(designColumns); ++i) writer.text(designColumns[i]);
  writer.text("error");
  writeResultColumnNames(writer);
  if (wave) writeWaveColumnNames(writer);
  writer.endRecord();
}

constexpr std::string_view waveErrorLead = "wave model: ";
// The reason of the designs ranked below those the wave model solves.
std::string beyondWaveLimit() {
  return std::string(waveErrorLead)
      .append("not solved below rank ")
      .append(std::to_string(maximumWaveDesigns))
      .append(", the most designs of one well it solves");
}

// A design's card by the wave model, its rods driven by the linkage of its
// unit on the crank hole that gives its stroke, the unit in balance.
// Only the figures its row writes are kept: a well's designs wait for the
// last of its shares to be written.
struct DesignWave {
  std::optional<WaveResult> figures;  // without the card's points
  std::string error;                  // why there are no wave figures; empty when there are
  bool overRating = false;

  const WaveResult* result() const { return figures ? &*figures : nullptr; }
};

DesignWave solveDesignWave(const RankedDesign& design, const UnitCatalog& catalog,
                           std::optional<Rotation> rotation) {
  DesignWave wave;
  WaveCase waveCase = waveCaseOf(design.records.wellCase);
  const UnitsOutcome<SurfaceUnit> unit =
      catalog.surfaceUnit(design.unit.designation, design.unit.crankHole, rotation);
  if (!unit.ok()) {
    wave.error.assign(waveErrorLead).append(unit.error().message);
    return wave;
  }
  waveCase.surfaceUnit = unit.value();
  const WaveOutcome outcome = solveWave(waveCase);
  if (!outcome.solved()) {
    wave.error.assign(waveErrorLead).append(outcome.error().message);
    return wave;
  }
  const WaveResult& result = outcome.result();
  if (!waveColumnsAreFinite(result)) {
    wave.error.assign(waveErrorLead).append("the card holds a figure that is not a number");
    return wave;
  }
  // The RP 11L figures chose the unit; the wave model's card may ask more of it.
  wave.overRating = double{result.peakTorque} > design.unit.gearboxRating ||
                    double{result.peakLoad} > design.unit.structureRating;
  wave.figures = result;
  wave.figures->card = {};
  wave.figures->tapers = {};
  return wave;
}

// One well of the input, from its reading to its output.
struct WellSlot {
  CsvRecord record;
  std::uint64_t rowNumber = 0;
  DesignRequest request;
  std::optional<Rotation> rotation;    // of the units its designs turn; none: each unit's usual
  const UnitCatalog* units = nullptr;  // the units its designs are installed with
  std::string error;                   // the row gives no request: why
  // Each share's search, in the order of the grid, kept until the well is
  // written, so that its wave units may read them meanwhile.
  std::vector<DesignSearchResult> searched;
  // The search shares not yet finished: the wave units wait for none.
  std::atomic<std::size_t> searchesLeft{0};
  // Set by the first share that accepts a design: the others need not count
  // their limits for a reason the well will not give.
  std::atomic<bool> designed{false};
  std::atomic<bool> outOfMemory{false};  // a share could not be searched or solved
  // With the wave model: the solves of the first designs, in rank order.
  std::vector<DesignWave> waves;
};

// A unit of the pipeline: a run of consecutive candidates of a well's grid,
// or with the wave model a run of its first designs to solve.
struct Share {
  WellSlot* well = nullptr;
  bool wave = false;      // a wave unit
  std::size_t index = 0;  // of `count` units of its kind for the well
  std::size_t count = 1;
  bool last = true;  // the well's last unit: the well is written with it
};

// The first `end` designs of a well's shares merged in rank order, the
// ranking a total order: those from `begin` on solved into `waves`.
void solveFirstDesigns(const std::vector<DesignSearchResult>& searched, std::size_t begin,
                       std::size_t end, const UnitCatalog& catalog,
                       std::optional<Rotation> rotation, std::vector<DesignWave>& waves) {
  std::vector<std::size_t> next(searched.size(), 0);
  for (std::size_t rank = 0; rank < end; ++rank) {
    std::size_t best = searched.size();
    for (std::size_t s = 0; s < searched.size(); ++s) {
      if (next[s] == searched[s].designs.size()) continue;
      if (best == searched.size() ||
          isRankedBefore(searched[s].designs[next[s]], searched[best].designs[next[best]]))
        best = s;
    }
    if (best == searched.size()) return;
    if (rank >= begin)
      waves[rank] = solveDesignWave(searched[best].designs[next[best]], catalog, rotation);
    ++next[best];
  }
}

class WellWriter {
 public:
  WellWriter(const DesignLayout& layout, bool wave, std::span<const double> figureScales,
             const RunInterruption* interruption)
      : layout_(layout), wave_(wave), figureScales_(figureScales), interruption_(interruption) {}

  void writeError(std::string& output, const WellSlot& well, std::string_view error) const {
    CsvWriter writer(output);
    writer.scaleFigures(figureScales_);
    writeLead(writer, well, nullptr, 0);
    writeErrorColumn(writer, well.record, error);
    writeEmptyResultColumns(writer);
    if (wave_) writeEmptyWaveColumns(writer);
    writer.endRecord();
  }

  // Writes the well's designs to `output`, through `text`, a piece at a
  // time, so that a long list never stands whole in memory.  With the wave
  // model the first designs' solves are the well's `waves`.  False when the
  // well has no design (its row then gives the reason).
  bool writeDesigns(PipelineOutput& output, std::string& text, const WellSlot& well,
                    const DesignSearchResult& result) const {
    text.clear();
    if (result.designs.empty()) {
      writeError(text, well, noDesignReason(result));
      output.write(text);
      return false;
    }
    std::uint64_t rank = 0;
    std::string beyondLimit;
    CsvWriter writer(text);
    writer.scaleFigures(figureScales_);
    for (const RankedDesign& design : result.designs) {
      writeLead(writer, well, &design, ++rank);
      if (!wave_) {
        writer.empty();  // no error
        writeResultColumns(writer, design.outcome, design.records);
        writer.endRecord();
        if (text.size() >= pieceSize) {
          output.write(text);
          text.clear();
        }
        continue;
      }
      if (rank > maximumWaveDesigns) {
        if (beyondLimit.empty()) beyondLimit = beyondWaveLimit();
        writeErrorColumn(writer, well.record, beyondLimit);
        writeResultColumns(writer, design.outcome, design.records);
        writeEmptyWaveColumns(writer);
        writer.endRecord();
        if (text.size() >= pieceSize) {
          output.write(text);
          text.clear();
        }
        continue;
      }
      // A long list takes long: an interruption need not wait for its end.
      if (interruption_ != nullptr && interruption_->requested()) throw RunInterrupted();
      const DesignWave& wave = well.waves[rank - 1];
      writeErrorColumn(writer, well.record, wave.error);
      writeResultColumns(writer, design.outcome, design.records,
                         wave.overRating ? "wave_over_rating" : "");
      if (const WaveResult* figures = wave.result())
        writeWaveColumns(writer, *figures);
      else
        writeEmptyWaveColumns(writer);
      writer.endRecord();
      if (text.size() >= pieceSize) {
        output.write(text);
        text.clear();
        if (output.failed()) break;
      }
    }
    writer.flush();
    output.write(text);
    text.clear();
    return true;
  }

  // The most bytes of a well's rows held before they are written.
  static constexpr std::size_t pieceSize = std::size_t{64} << 10;

 private:
  // The id, the fields passed through, the rank, the design's inputs and its
  // unit, or the id, the fields passed through and blanks.
  void writeLead(CsvWriter& writer, const WellSlot& well, const RankedDesign* design,
                 std::uint64_t rank) const {
    std::string_view id;
    if (layout_.idOf(well.record, id))
      writer.text(id);
    else
      writer.wholeNumber(well.rowNumber);
    for (const std::size_t position : layout_.passedThrough())
      writer.text(position < well.record.size() ? well.record[position] : std::string_view());
    if (design == nullptr) {
      for (std::size_t i = 1; i < std::size(designColumns); ++i) writer.empty();
      return;
    }
    writer.wholeNumber(rank);
    writer.number(design->choice.plungerDiameter);
    writer.number(design->choice.rodNumber);
    writer.number(design->choice.strokeLength);
    writer.number(design->choice.strokesPerMinute);
    writer.text(design->unit.designation);
    writer.wholeNumber(static_cast<std::uint64_t>(design->unit.crankHole));
    // Loadings to a float's precision, as every other figure of the row.
    writer.number(static_cast<float>(design->unit.gearboxLoading));
    writer.number(static_cast<float>(design->unit.structureLoading));
  }

  const DesignLayout& layout_;
  const bool wave_;
  const std::span<const double> figureScales_;  // per output field; empty: as calculated
  const RunInterruption* interruption_;
};

// Why a record gives no request, or false when it gives one.
bool readError(const CsvRecord& record, const DesignLayout& layout,
               std::span<const PumpingUnitRating> catalog, DesignRequest& request,
               std::optional<Rotation>& rotation, std::string& error) {
  if (recordShapeError(record, layout.fieldCount(), error)) return true;
  if (!readDesignRequest(record, layout, catalog, request, error)) return true;
  if (!readDesignRotation(record, layout, rotation, error)) return true;
  if (request.top > maximumTop) {
    error.assign("top is more than ")
        .append(std::to_string(maximumTop))
        .append(", the most designs listed for one well");
    return true;
  }
  return false;
}

constexpr std::string_view wellOutOfMemory =
    "out of memory while searching this well's designs; the other wells go on";

// The designs kept by the shares of one well take at most about this much
// memory: a well with a long list is cut into fewer shares.
constexpr std::size_t shareMemoryBudget = std::size_t{64} << 20;

// How many shares a well's grid is cut into.
std::size_t shareCount(const DesignRequest& request, std::size_t gridShares) {
  const std::size_t listed = std::min(request.top, request.candidateCount());
  const std::size_t byMemory = std::max<std::size_t>(
      1, shareMemoryBudget / (std::max<std::size_t>(listed, 1) * sizeof(RankedDesign)));
  return std::max<std::size_t>(1, std::min({gridShares, request.candidateCount(), byMemory}));
}

// The design search's stages of the row pipeline: each well is cut into
// shares of its grid, the shares searched by the workers and merged in input
// order by the writer, which writes each well once its last share is merged.
// At most the ring of shares is in flight, so memory does not grow with the
// input, and a well is written as soon as it and the wells before it are.
class DesignRows final : public ReadWaits, RowPipeline::Stages {
 public:
  DesignRows(PipelineOutput& output, const DesignLayout& layout, float foSkrLimit,
             DesignParallelism parallelism, bool wave, std::span<const double> figureScales,
             const UnitCatalog& catalog, const RunInterruption* interruption)
      : wave_(wave),
        output_(output),
        writer_(layout, wave, figureScales, interruption),
        layout_(layout),
        units_(catalog),
        // The catalog's units all read and turn: it takes none that does not.
        catalog_(unitRatingsOf(catalog.units()).value()),
        foSkrLimit_(foSkrLimit),
        // Enough shares to keep every worker busy while the oldest is written.
        shares_(2 * RowPipeline::workerCount(parallelism.workers) + 2),
        // Every well in flight has a share in flight, and one more is read.
        wells_(shares_.size() + 1),
        pipeline_(*this, shares_.size(), parallelism.workers),
        gridShares_(parallelism.gridShares != 0
                        ? parallelism.gridShares
                        : std::max<std::size_t>(1, pipeline_.threadCount())) {
    pipeline_.setInterruption(interruption);
  }

  bool accepting() const { return !tally_.stopReason && !output_.failed(); }
  // The well to read into next.
  CsvRecord& incoming() { return wells_[nextWell_].record; }
  // Takes the well just read into the pipeline.
  void add() {
    WellSlot& well = wells_[nextWell_];
    nextWell_ = (nextWell_ + 1) % wells_.size();
    well.rowNumber = ++tally_.records;
    well.outOfMemory.store(false, std::memory_order_relaxed);
    well.designed.store(false, std::memory_order_relaxed);
    well.units = &units_;
    if (readError(well.record, layout_, catalog_, well.request, well.rotation, well.error)) {
      claimUnit(well, false, 0, 1, true);
      pipeline_.submitCalculated();
    } else {
      well.error.clear();
      const std::size_t count = shareCount(well.request, gridShares_);
      well.searched.assign(count, DesignSearchResult{});
      well.searchesLeft.store(count, std::memory_order_relaxed);
      // With the wave model, the first designs are solved by units of their
      // own, once the shares are searched, on the calculating threads too.
      const std::size_t solved = wave_ ? std::min(maximumWaveDesigns, well.request.top) : 0;
      const std::size_t waveUnits = std::min(solved, gridShares_);
      well.waves.assign(solved, DesignWave{});
      for (std::size_t i = 0; i < count; ++i) {
        claimUnit(well, false, i, count, waveUnits == 0 && i + 1 == count);
        pipeline_.submit();
      }
      for (std::size_t i = 0; i < waveUnits; ++i) {
        claimUnit(well, true, i, waveUnits, i + 1 == waveUnits);
        pipeline_.submit();
      }
    }
    pipeline_.writeFinished();
  }

  // The run cannot go on (out of memory): no more wells are read or
  // written, and the shares in flight are let go.
  void stop(const std::exception& e) { tally_.stopReason.set(e); }
  void finish() {
    pipeline_.writeAll();
    output_.flush();
  }
  // The run was interrupted: no well in flight is written.
  void abandon() { pipeline_.abandon(); }

  void beforeBlockingRead(bool inputPaused) override {
    writeBeforeWaiting(pipeline_, output_, inputPaused);
  }

  void tallyInto(RunTally& tally) const { tally = tally_; }

 private:
  class Worker final : public RowPipeline::Worker {
   public:
    explicit Worker(DesignRows& rows) : rows_(rows) {}
    void calculate(std::size_t slot) override {
      const Share& share = rows_.shares_[slot];
      WellSlot& well = *share.well;
      if (share.wave) {
        solveWaves(share, well);
        return;
      }
      const DesignRequest& request = well.request;
      const std::size_t candidates = request.candidateCount();
      try {
        well.searched[share.index] = searchDesigns(
            request, rows_.foSkrLimit_, candidates * share.index / share.count,
            candidates * (share.index + 1) / share.count, SearchTally::untilListed, &well.designed);
      } catch (const std::bad_alloc&) {
        well.searched[share.index] = DesignSearchResult{};
        well.outOfMemory.store(true, std::memory_order_relaxed);
      }
      if (well.searchesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1)
        well.searchesLeft.notify_all();
    }

   private:
    // A wave unit: its share of the first designs, once every share of the
    // grid is searched.  The shares come before it in the queue, so each is
    // being searched or done: the wait ends.
    static void solveWaves(const Share& share, WellSlot& well) {
      for (std::size_t left; (left = well.searchesLeft.load(std::memory_order_acquire)) != 0;)
        well.searchesLeft.wait(left, std::memory_order_acquire);
      if (well.outOfMemory.load(std::memory_order_relaxed)) return;
      const std::size_t solved = well.waves.size();
      try {
        solveFirstDesigns(well.searched, solved * share.index / share.count,
                          solved * (share.index + 1) / share.count, *well.units, well.rotation,
                          well.waves);
      } catch (const std::bad_alloc&) {
        well.outOfMemory.store(true, std::memory_order_relaxed);
      }
    }

    DesignRows& rows_;
  };
  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    return std::make_unique<Worker>(*this);
  }

  void claimUnit(WellSlot& well, bool wave, std::size_t index, std::size_t count, bool last) {
    Share& share = shares_[pipeline_.claim()];
    share.well = &well;
    share.wave = wave;
    share.index = index;
    share.count = count;
    share.last = last;
  }

  void beforeWaiting() override {
    if (output_.unflushed()) output_.flush();
  }

  // A well is written with its last unit, when every unit of it is done.
  void write(std::size_t slot) override {
    const Share& share = shares_[slot];
    WellSlot& well = *share.well;
    if (tally_.stopReason || !share.last) return;
    try {
      text_.clear();
      bool designed = false;
      if (!well.error.empty()) {
        writer_.writeError(text_, well, well.error);
        output_.write(text_);
      } else if (well.outOfMemory.load(std::memory_order_relaxed)) {
        writer_.writeError(text_, well, wellOutOfMemory);
        output_.write(text_);
      } else {
        DesignSearchResult merged = std::move(well.searched.front());
        for (std::size_t i = 1; i < well.searched.size(); ++i)
          mergeSearch(merged, std::move(well.searched[i]), well.request.top);
        well.searched.clear();
        designed = writer_.writeDesigns(output_, text_, well, merged);
      }
      well.searched.clear();
      well.waves.clear();
      if (text_.capacity() > shareMemoryBudget) std::string().swap(text_);
      ++tally_.written;
      if (!designed && tally_.failed++ == 0) tally_.firstFailedLine = well.record.line();
    } catch (const RunInterrupted&) {
      throw;  // for the run to abandon the rest
    } catch (const std::exception& e) {
      // No memory even to merge or to write the well: the output ends with
      // the wells before it.
      tally_.stopReason.set(e);
    }
  }

  const bool wave_;
  PipelineOutput& output_;
  const WellWriter writer_;
  const DesignLayout& layout_;
  const UnitCatalog& units_;  // the units the designs are installed with
  // Worked out once from the units' linkages: every well chooses from it.
  const std::vector<PumpingUnitRating> catalog_;
  const float foSkrLimit_;
  std::vector<Share> shares_;
  std::vector<WellSlot> wells_;
  std::size_t nextWell_ = 0;
  std::string text_;      // the rows of the well being written, a piece at a time
  RunTally tally_;        // what the run has come to so far
  RowPipeline pipeline_;  // after the shares and wells: its threads end before they go
  const std::size_t gridShares_;
};

}  // namespace

int runDesignSearch(ByteSource& input, std::string_view inputPath, std::ostream& out,
                    std::ostream& diagnostics, float foSkrLimit, DesignParallelism parallelism,
                    bool wave, UnitSystem units, const UnitCatalog* catalog,
                    const RunInterruption* interruption) {
  // The name comes from the command line: shown with its control characters visible.
  const std::string inputName = visible(inputPath);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << inputName << ": " << reason << '\n';
    return batchCannotRun;
  };
  RunTally tally;
  PipelineOutput output(out);
  try {
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header, CsvReader::LongRecord::stopAtLimit))
      return fail("no header line (the input is empty)");
    DesignLayout layout;
    layout.setUnits(units);
    std::vector<double> scales;  // of the figures, with --metric
    std::string problem;
    if (!readHeaderOf(header, layout, problem)) return fail(problem);
    if (layout.describePassedThrough(problem))
      diagnostics << "rodpump: " << inputName << ": line " << header.line() << ": " << problem
                  << '\n';
    {
      // Written and flushed at once, before the first well is searched.
      std::string text;
      writeHeader(text, layout, wave);
      scales = figureScalesOf(text, units);
      output.write(text);
      output.flush();
    }

    const UnitCatalog builtIn;
    DesignRows pipeline(output, layout, foSkrLimit, parallelism, wave, scales,
                        catalog != nullptr ? *catalog : builtIn, interruption);
    feedRecords(reader, pipeline, tally, interruption);
  } catch (const InputReadError& e) {
    tally.readError = e.what();
  } catch (const std::exception& e) {
    tally.stopReason.set(e);
  }
  output.flush();
  return endOfRun(diagnostics, inputName, tally, output,
                  {"wells without a design", "designs of the ", " well", " wells"});
}

int runDesignSearchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                          float foSkrLimit, bool wave, UnitSystem units,
                          const UnitCatalog* catalog) {
  const FileSizeSignalIgnored fileSizeLimitIsAWriteError;
  RunInterruption interruption;
  const int status = runOnInputFile(
      path, diagnostics, batchCannotRun,
      [&](ByteSource& input, std::string_view inputName) {
        return runDesignSearch(input, inputName, out, diagnostics, foSkrLimit, {}, wave, units,
                               catalog, &interruption);
      },
      interruption.wakeDescriptor());
  out.flush();
  interruption.endBySignal();
  return status;
}

}  // namespace rodpump
