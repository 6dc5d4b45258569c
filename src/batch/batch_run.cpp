#include "batch/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_files.h"
#include "cards/card_sheet.h"
#include "columns/well_columns.h"
#include "csv/csv_writer.h"
#include "csv/input_file.h"
#include "design/case_calculation.h"
#include "rows/batch_output.h"
#include "rows/row_pipeline.h"
#include "rows/run_report.h"
#include "rows/survey_file.h"
#include "text/shortest_float.h"
#include "text/visible_text.h"
#include "wave/rod_string.h"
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

// Reads the header into `layout`; false with the problem, after the line it
// is on, when the run cannot take it.  Columns of the wave model in a run
// without it are named as such.
bool headerProblem(const CsvRecord& header, BatchLayout& layout, bool wave, std::string& problem) {
  if (readHeaderOf(header, layout, problem)) return true;
  if (!wave && header.defect() == CsvDefect::none && namesWaveInput(header))
    problem.append(" (the wave model's columns are read with --wave only)");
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
  bool wave;                             // the wave model too
  const CardFolder* cards;               // where the card files go; null for none
  int surveyFolder;                      // where survey files are read: a descriptor or AT_FDCWD
  std::span<const double> figureScales;  // per output field; empty: as calculated
  const UnitCatalog* catalog;            // the units rows may name
};

// Whether the wave model's card asks more of the unit than it is rated for: a peak net
// torque above the gearbox rating or a peak load above the structure's.  A unit without
// ratings is never over them.
bool overRating(const SurfaceUnit& unit, const WaveResult& wave) {
  return (unit.gearboxRating && double{wave.peakTorque} > *unit.gearboxRating) ||
         (unit.structureRating && double{wave.peakLoad} > *unit.structureRating);
}

// The card files of a block's rows: staged (written unnamed or under
// temporary names) by the calculating thread, or held for the writer to
// write just before the rows go out, and put under their names when the
// block is written, in input order, so that of two rows with the same id the
// later one's card is the one kept.  A row whose held card cannot be written
// has its card_file column, its last, emptied then, as a row's whose card
// could not be staged.
struct BlockCards {
  std::vector<StagedCard> staged;
  std::uint64_t failures = 0;
  std::string firstFailure;
  std::uint64_t firstFailureRow = 0;  // the input row of firstFailure
  // A row whose card_file column names held cards: where the name ends in
  // the output (at the row's line break) and how long it is.
  struct HeldName {
    std::uint64_t row = 0;
    std::size_t end = unplaced;
    std::size_t length = 0;
  };
  static constexpr std::size_t unplaced = static_cast<std::size_t>(-1);
  std::vector<HeldName> heldNames;

  // Notes that `files` of the row's card files were not written; the reason
  // of the earliest row is kept.
  void fail(const std::string& reason, std::uint64_t row, std::uint64_t files = 1) {
    if (failures == 0 || row < firstFailureRow) {
      firstFailure = reason;
      firstFailureRow = row;
    }
    failures += files;
  }
  // The row just written ends at `end` of the output.
  void placeNames(std::size_t end) {
    for (HeldName& name : heldNames)
      if (name.end == unplaced) name.end = end - 1;
  }
  void clear() {
    staged.clear();
    failures = 0;
    firstFailure.clear();
    heldNames.clear();
  }
};

constexpr std::string_view waveErrorLead = "wave model: ";

// The records of one calculating thread, reused from row to row.  Each case
// starts from zero records: nothing carries over from the row before.
class CaseRows {
 public:
  // `firstUnwritten` is the first input row the writer has not written yet.
  CaseRows(const BatchLayout& layout, const RowSettings& settings,
           const std::atomic<std::uint64_t>& firstUnwritten)
      : layout_(layout), settings_(settings), firstUnwritten_(firstUnwritten) {}

  // Writes the output record of one input record; false when it has an error.
  bool write(const CsvRecord& record, std::uint64_t rowNumber, CsvWriter& writer,
             BlockCards& cards) {
    const BatchRowId id = idOf(record, rowNumber);
    if (!calculate(record)) {
      writeBatchError(writer, id, layout_, record, error_, settings_.wave,
                      settings_.cards != nullptr);
      return false;
    }
    if (!settings_.wave) {
      writeBatchResults(writer, id, layout_, record, outcome_, records_);
      return true;
    }
    const WaveResult* wave = solveWaveModel(record);
    cardFile_.clear();
    if (wave != nullptr && settings_.cards != nullptr) stageCards(id, *wave, cards);
    writeBatchWaveResults(writer, id, layout_, record, outcome_, records_, wave, error_,
                          settings_.cards != nullptr ? &cardFile_ : nullptr, waveFlags_);
    return wave != nullptr;
  }

  // The texts of the figures of the rows this thread wrote last.
  FigureMemo& figureMemo() { return figureMemo_; }
  std::span<const double> figureScales() const { return settings_.figureScales; }

  // Writes the row as an error row with `error`, in place of what write()
  // could not finish, and removes the cards it staged.
  void writeError(const CsvRecord& record, std::uint64_t rowNumber, CsvWriter& writer,
                  BlockCards& cards, std::string_view error) {
    writeBatchError(writer, idOf(record, rowNumber), layout_, record, error, settings_.wave,
                    settings_.cards != nullptr);
    std::erase_if(cards.staged, [&](const StagedCard& card) {
      if (card.row != rowNumber) return false;
      settings_.cards->discard(card);
      return true;
    });
    std::erase_if(cards.heldNames,
                  [&](const BlockCards::HeldName& name) { return name.row == rowNumber; });
  }

 private:
  BatchRowId idOf(const CsvRecord& record, std::uint64_t rowNumber) const {
    BatchRowId id;
    id.rowNumber = rowNumber;
    id.hasText = layout_.idOf(record, id.text);
    return id;
  }

  // The wave model's figures of the case just calculated, or null with the
  // reason in error_.  The polished rod follows the row's unit, or simple
  // harmonic motion without one; the torque is taken at the row's
  // counterbalance moment, or with the unit in balance.
  const WaveResult* solveWaveModel(const CsvRecord& record) {
    WaveInputs inputs;
    const bool read = readWaveInputs(record, layout_, inputs, error_);
    waveFlags_.dampingAboveOne = inputs.damping > 1;
    waveFlags_.deviatedWell = !inputs.surveyFile.empty();
    if (!read) {
      error_.insert(0, waveErrorLead);
      return nullptr;
    }
    waveCase_ = waveCaseOf(records_.wellCase, inputs.damping, inputs.pumpFillage);
    waveCase_.surfaceUnit = unit_;
    waveCase_.counterbalanceMoment = inputs.counterbalanceMoment;
    waveCase_.serviceFactor = inputs.serviceFactor;
    waveCase_.tubingPressure = inputs.tubingPressure;
    waveCase_.casingPressure = inputs.casingPressure;
    waveCase_.pumpIntakePressure = inputs.pumpIntakePressure;
    waveCase_.gasExponent = inputs.gasExponent;
    waveCase_.rodFriction = inputs.rodFriction;
    if (!inputs.rodString.empty()) {
      std::variant<std::vector<Taper>, std::string> tapers = parseRodString(inputs.rodString);
      if (const std::string* problem = std::get_if<std::string>(&tapers)) {
        error_.assign(waveErrorLead).append("rod_string: ");
        appendVisible(error_, *problem);
        return nullptr;
      }
      waveCase_.rodString = std::move(std::get<std::vector<Taper>>(tapers));
    }
    if (!inputs.surveyFile.empty()) {
      std::vector<SurveyStation> stations;
      if (!readSurveyFile(settings_.surveyFolder, inputs.surveyFile, stations, error_)) {
        error_.insert(0, waveErrorLead);
        return nullptr;
      }
      waveCase_.hole.emplace(std::move(stations));
    }
    wave_.emplace(solveWave(waveCase_));
    if (!wave_->solved()) {
      error_.assign(waveErrorLead).append(wave_->error().message);
      return nullptr;
    }
    if (!waveColumnsAreFinite(wave_->result())) {
      error_.assign(waveErrorLead)
          .append("the figures of this case lie outside the range of the calculation");
      return nullptr;
    }
    // The RP 11L figures stand on their own; the wave card may ask more of the unit than its
    // ratings allow, as a design's does.
    if (unit_) waveFlags_.overRating = overRating(*unit_, wave_->result());
    return &wave_->result();
  }

  // The caption of the row's card sheet: its case, and its unit when it names one.
  // Stages or holds the row's card sheet and card points, and names them in
  // cardFile_ when both are.  A row without an id, or
  // with a blank one, is named by its row number.
  void stageCards(const BatchRowId& id, const WaveResult& wave, BlockCards& cards) {
    const std::string name = id.hasText && !trimBlanks(id.text).empty()
                                 ? std::string(id.text)
                                 : std::to_string(id.rowNumber);
    const std::string stem = safeFileName(name);
    // The sheet and points go together or not at all: neither replaces a
    // file the run reads.
    std::string problem;
    for (const std::string_view extension : {".svg", ".csv"}) {
      if (!settings_.cards->refusal(stem + std::string(extension), problem)) continue;
      cards.fail(problem, id.rowNumber, 2);
      return;
    }
    std::string sheet = composeCardSheet(name, cardCaptionOf(records_.wellCase, waveCase_),
                                         waveCase_, wave, records_.results);
    // When every row before this one is written, the writer has nothing to do but wait for
    // this row: it takes the files' writing too, just before it writes the row, and the
    // points' text, from a copy of the card, and this thread goes on to its next row.  A row
    // that others are still ahead of (as on many threads) has its files written here, so the
    // writer, whose work is the run's only serial part, is never handed more than the one
    // row it waits for.
    const bool hand = firstUnwritten_.load(std::memory_order_acquire) == id.rowNumber;
    const bool tapers = !waveCase_.rodString.empty();
    bool staged = true;
    auto put = [&](bool done, StagedCard& file) {
      if (done) {
        cards.staged.push_back(std::move(file));
      } else {
        cards.fail(problem, id.rowNumber);
        staged = false;
      }
    };
    StagedCard file;
    const std::string sheetName = stem + ".svg", pointsName = stem + ".csv";
    if (hand) {
      put(settings_.cards->hold(sheetName, std::move(sheet), id.rowNumber, file, problem), file);
      WaveResult card;  // what the points are made of
      card.card = wave.card;
      card.tapers = wave.tapers;
      put(settings_.cards->hold(
              pointsName,
              [points = std::move(card), tapers] {
                return tapers ? composeCardCsvWithTapers(points) : composeCardCsv(points);
              },
              id.rowNumber, file, problem),
          file);
    } else {
      put(settings_.cards->stage(sheetName, sheet, id.rowNumber, file, problem), file);
      const std::string points = tapers ? composeCardCsvWithTapers(wave) : composeCardCsv(wave);
      put(settings_.cards->stage(pointsName, points, id.rowNumber, file, problem), file);
    }
    if (!staged) return;
    cardFile_ = stem;
    if (hand) cards.heldNames.push_back({id.rowNumber, BlockCards::unplaced, stem.size()});
  }

  bool calculate(const CsvRecord& record) {
    if (recordShapeError(record, layout_.fieldCount(), error_)) return false;
    // Made afresh in place: assigning a new one would zero a temporary and copy it over.
    std::destroy_at(&records_);
    std::construct_at(&records_);
    waveFlags_ = WaveRowFlags{};
    // A row's unit fixes its stroke and unit type where the row leaves them
    // blank, and must agree with them where it gives them.
    UnitDefaults unitDefaults;
    const UnitDefaults* blanks = nullptr;
    if (settings_.wave) {
      if (!readPumpingUnit(record, layout_, *settings_.catalog, unit_, crankHole_, error_))
        return false;
      if (unit_) {
        unitDefaults = unitDefaultsOf(*unit_);
        blanks = &unitDefaults;
      }
      // With the string as it was run the wave model needs no rod number; RP 11L does.
      if (!trimBlanks(layout_.field(record, static_cast<std::size_t>(WaveInput::rodString)))
               .empty()) {
        unitDefaults.rodNumberMayBeBlank = true;
        // Without a unit, a blank stroke or unit type is still missing.
        unitDefaults.fillsStrokeAndUnitType = unit_.has_value();
        blanks = &unitDefaults;
      }
    }
    if (!readWellCase(record, layout_, records_.wellCase, error_, blanks)) return false;
    if (unit_ && !agreesWithUnit(records_.wellCase, *unit_, crankHole_, error_)) return false;
    waveFlags_.noRodNumber = unitDefaults.rodNumberMayBeBlank &&
                             trimBlanks(layout_.field(record, BatchInput::rodNumber)).empty();
    if (waveFlags_.noRodNumber) return true;
    outcome_ = calculateCase(records_, settings_.foSkrLimit);
    return !calculationError(outcome_, records_.wellCase, error_);
  }

  const BatchLayout& layout_;
  const RowSettings settings_;
  const std::atomic<std::uint64_t>& firstUnwritten_;
  CaseRecords records_;
  CaseOutcome outcome_;
  std::optional<SurfaceUnit> unit_;  // the row's pumping unit, in a run with the wave model
  int crankHole_ = 1;
  WaveRowFlags waveFlags_;
  WaveCase waveCase_;
  std::optional<WaveOutcome> wave_;
  std::string error_;
  std::string cardFile_;  // the card_file column of the row being written
  FigureMemo figureMemo_;
};

// Rows of a block, calculated and whole: their output, their cards and their
// tally.  A block's rows pass through three of these: the ones being
// calculated, the ones handed over while the writer waits, and the ones the
// writer took to write.
struct BlockPart {
  std::string output;
  std::size_t rows = 0;
  std::uint64_t failedRows = 0;
  std::uint64_t firstFailedLine = 0;  // the input line of the first failed row
  std::uint64_t nextRow = 0;          // the input row after the last whole one
  BlockCards cards;  // staged for the rows before nextRow, and perhaps for the one at it

  bool empty() const { return rows == 0; }
  void clear() {
    output.clear();
    rows = 0;
    failedRows = 0;
    cards.clear();
  }
  // Moves `other`'s rows after these, leaving it empty.
  void take(BlockPart& other) {
    if (empty()) {
      std::swap(*this, other);
      other.nextRow = nextRow;
    } else {
      output.append(other.output);
      rows += other.rows;
      nextRow = other.nextRow;
      if (failedRows == 0) firstFailedLine = other.firstFailedLine;
      failedRows += other.failedRows;
      if (other.cards.failures != 0)
        cards.fail(other.cards.firstFailure, other.cards.firstFailureRow, other.cards.failures);
      for (StagedCard& card : other.cards.staged) cards.staged.push_back(std::move(card));
      for (BlockCards::HeldName name : other.cards.heldNames) {
        if (name.end != BlockCards::unplaced) name.end += output.size() - other.output.size();
        cards.heldNames.push_back(name);
      }
    }
    other.clear();
  }
};

// A run of consecutive input records, as the input has them, and once
// calculated their output.
struct Block {
  CsvLines lines;  // split into fields by the calculating thread
  std::uint64_t firstRow = 0;
  std::chrono::steady_clock::time_point started;
  BlockPart done;      // the calculating thread's row, until the block is done
  std::mutex handing;  // guards `handed` while the block is calculated
  BlockPart handed;    // the rows finished so far, handed over row by row
  BlockPart taken;     // the writer's, being written
  StopReason failure;  // the block could not be finished
};

void noteFailedRow(BlockPart& part, const CsvRecord& record) {
  if (part.failedRows++ == 0) part.firstFailedLine = record.line();
}

constexpr std::string_view rowOutOfMemory =
    "out of memory while calculating this row; the other rows go on";

// Calculates a block on the calling thread, calling `afterRow` after each
// row.  A row whose calculation runs out of memory is an error row of its
// own; a failure beyond that (no memory even for the error row) keeps the
// rows finished before it and says why the rest is missing.
template <class AfterRow>
void calculateBlock(Block& block, CsvRecord& record, CaseRows& rows, AfterRow afterRow) {
  BlockPart& done = block.done;
  done.clear();
  done.nextRow = block.firstRow;
  block.failure = StopReason();
  try {
    CsvWriter writer(done.output, rows.figureMemo());
    writer.scaleFigures(rows.figureScales());
    CsvReader reader(block.lines);
    const std::size_t count = block.lines.count();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t row = block.firstRow + i;
      if (i < block.lines.records) {
        if (!reader.next(record)) break;  // never: the lines hold the records they count
      } else {
        CsvReader::tooLongRecord(record, block.lines.tooLongLine);
      }
      const std::size_t completeBytes = done.output.size();
      try {
        if (!rows.write(record, row, writer, done.cards)) noteFailedRow(done, record);
      } catch (const std::bad_alloc&) {
        // The row is left mid-record: the error row starts afresh.
        done.output.resize(completeBytes);
        writer.dropRecord();
        rows.writeError(record, row, writer, done.cards, rowOutOfMemory);
        noteFailedRow(done, record);
      }
      done.cards.placeNames(done.output.size());
      ++done.rows;
      done.nextRow = row + 1;
      // The writer holds every record whole, so the output may change hands here.
      afterRow();
    }
  } catch (const std::exception& e) {
    block.failure.set(e);
  }
}

// A block goes to the workers at this much content even before it has its
// rows, so that wide rows do not make the blocks in flight hold much memory.
constexpr std::size_t blockContentLimit = CsvReader::maximumRecordSize;

// Batch mode's stages of the row pipeline: records are gathered into blocks,
// the blocks calculated by the workers and written in input order.  A fixed
// number of blocks of bounded content are in flight, so memory does not grow
// with the input, nor with the width of its rows.
class BatchRows final : public RowPipeline::Stages {
 public:
  BatchRows(PipelineOutput& output, const BatchLayout& layout, const RowSettings& settings,
            BatchParallelism parallelism, const RunInterruption* interruption)
      : output_(output),
        layout_(layout),
        settings_(settings),
        cardFolder_(settings.cards),
        rowsPerBlock_(parallelism.rowsPerBlock != 0 ? parallelism.rowsPerBlock
                      : settings.wave               ? 1
                                                    : 256),
        // Enough blocks to keep every worker busy while the oldest is written.
        blocks_(2 * RowPipeline::workerCount(parallelism.workers) + 2),
        pipeline_(*this, blocks_.size(), parallelism.workers) {
    pipeline_.setInterruption(interruption);
  }

  // Whether to read on: the output works and nothing has failed.
  bool accepting() const { return !tally_.stopReason && !output_.failed(); }
  // The lines of the current block, for the reader to add to; handOver()
  // passes them on.
  CsvLines& incomingLines() { return current().lines; }
  std::size_t recordsPerUnit() const { return rowsPerBlock_; }
  static constexpr std::size_t bytesPerUnit() { return blockContentLimit; }

  // Hands over the block being filled.  A block with no rows, or read after a block that could not
  // be finished, stays claimed, to be filled again.
  void handOver() {
    Block* block = current_;
    current_ = nullptr;
    if (block == nullptr) return;
    tally_.records += block->lines.count();
    if (block->lines.count() == 0 || gap_) return;
    pipeline_.submit();
    pipeline_.writeFinished();
  }
  // The reading side failed: no more rows are read, but every row read so
  // far is still calculated and written.
  void stop(const std::exception& e) { tally_.stopReason.set(e); }
  // The run was interrupted: no block in flight is written, and the cards
  // of their rows are removed.
  void abandon() {
    pipeline_.abandon();
    gap_ = true;
    for (Block& block : blocks_)
      for (BlockPart* part : {&block.done, &block.handed, &block.taken}) writeRows(*part);
  }
  // Hands over the rows read so far and writes every block, in order.
  void finish() {
    handOver();
    pipeline_.writeAll();
    output_.flush();
  }

  // The rows of a pausing input are handed over, written and flushed before
  // the reader waits; rows that trickle in are written at least every
  // longestHold.
  void beforeBlockingRead(bool inputPaused) {
    if (inputPaused || (current_ != nullptr &&
                        std::chrono::steady_clock::now() - current_->started >= longestHold))
      handOver();
    writeBeforeWaiting(pipeline_, output_, inputPaused);
  }

  void tallyInto(RunTally& tally) const { tally = tally_; }

 private:
  class Worker final : public RowPipeline::Worker {
   public:
    explicit Worker(BatchRows& rows)
        : owner_(rows), rows_(rows.layout_, rows.settings_, rows.firstUnwritten_) {
      // Splitting an ordinary row then takes no memory of its own.
      record_.reserveStorage();
    }
    void calculate(std::size_t slot) override {
      Block& block = owner_.blocks_[slot];
      // With the wave model a row may take long (a card slow to settle), so
      // each is handed over as soon as it is whole: a slow row after it then
      // holds it back no longer than the writer's patience.  Without it a
      // row takes microseconds, and so does a block.
      if (!owner_.settings_.wave) {
        calculateBlock(block, record_, rows_, [] {});
        return;
      }
      calculateBlock(block, record_, rows_, [&block] {
        const std::lock_guard lock(block.handing);
        block.handed.take(block.done);
      });
    }

   private:
    BatchRows& owner_;
    CaseRows rows_;
    CsvRecord record_;  // the row being calculated
  };
  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    return std::make_unique<Worker>(*this);
  }

  Block& current() {
    if (current_ == nullptr) {
      current_ = &blocks_[pipeline_.claim()];
      current_->lines.clear();
      current_->firstRow = tally_.records + 1;
      current_->started = std::chrono::steady_clock::now();
    }
    return *current_;
  }

  void beforeWaiting() override {
    if (output_.unflushed()) output_.flush();
  }
  void writePart(std::size_t slot) override {
    Block& block = blocks_[slot];
    try {
      {
        const std::lock_guard lock(block.handing);
        block.taken.take(block.handed);
      }
      writeRows(block.taken);
    } catch (const std::exception& e) {
      // No memory to write them: the output ends with the rows before.
      gap_ = true;
      tally_.stopReason.set(e);
    }
  }

  void write(std::size_t slot) override {
    Block& block = blocks_[slot];
    writeRows(block.handed);
    writeRows(block.done);
    // After a block that could not be finished nothing more is written, so
    // the output stays the input's rows in order, only cut short.
    if (!gap_ && block.failure) {
      gap_ = true;
      tally_.stopReason = block.failure;
    }
    if (block.lines.bytes.capacity() > 4 * blockContentLimit) std::string().swap(block.lines.bytes);
    for (BlockPart* part : {&block.done, &block.handed, &block.taken})
      if (part->output.capacity() > 4 * blockContentLimit) std::string().swap(part->output);
  }

  // Writes whole rows of a block, and puts the cards of those rows under
  // their names; after a gap the rows are dropped and their cards removed.
  void writeRows(BlockPart& part) {
    if (!gap_) {
      writeHeldCards(part);
      output_.write(part.output);
      tally_.written += part.rows;
      if (part.rows != 0) firstUnwritten_.store(part.nextRow, std::memory_order_release);
      if (tally_.failed == 0) tally_.firstFailedLine = part.firstFailedLine;
      tally_.failed += part.failedRows;
    }
    settleCards(part.cards, !gap_, part.nextRow);
    part.clear();
  }

  // Writes the files of the held cards of the part's whole rows, before the
  // rows go out: a row whose card could not be written has its card_file
  // column emptied, as a row's whose card could not be staged.
  void writeHeldCards(BlockPart& part) {
    BlockCards& cards = part.cards;
    if (cardFolder_ == nullptr) return;
    std::vector<std::uint64_t> unwritten;  // rows in input order
    std::erase_if(cards.staged, [&](StagedCard& card) {
      if (!card.isHeld() || card.row >= part.nextRow) return false;
      std::string problem;
      if (cardFolder_->writeHeld(card, problem)) return false;
      cards.fail(problem, card.row);
      if (unwritten.empty() || unwritten.back() != card.row) unwritten.push_back(card.row);
      return true;
    });
    // From the last row back, so that the places of the rows before stay as they were.
    for (auto name = cards.heldNames.rbegin(); name != cards.heldNames.rend(); ++name)
      if (std::binary_search(unwritten.begin(), unwritten.end(), name->row))
        part.output.erase(name->end - name->length, name->length);
    cards.heldNames.clear();
  }

  // Renames the cards of written rows (those before `end`) over their names,
  // and removes the rest.
  void settleCards(BlockCards& cards, bool written, std::uint64_t end) {
    if (cardFolder_ == nullptr) return;
    if (written) noteCardFailures(cards.failures, cards.firstFailure);
    for (const StagedCard& card : cards.staged) {
      if (!written || card.row >= end) {
        cardFolder_->discard(card);
        continue;
      }
      std::string problem;
      if (!cardFolder_->commit(card, problem)) noteCardFailures(1, problem);
    }
    cards.clear();
  }

  void noteCardFailures(std::uint64_t count, const std::string& first) {
    if (count == 0) return;
    if (tally_.cardFailures == 0) tally_.firstCardFailure = first;
    tally_.cardFailures += count;
  }

  PipelineOutput& output_;
  const BatchLayout& layout_;
  const RowSettings settings_;
  const CardFolder* cardFolder_;
  // The first input row not written yet: the calculating thread of that row
  // hands its card files to the writer.
  std::atomic<std::uint64_t> firstUnwritten_{1};
  const std::size_t rowsPerBlock_;
  std::vector<Block> blocks_;
  Block* current_ = nullptr;
  RunTally tally_;        // what the run has come to so far
  bool gap_ = false;      // a block is missing rows: none after it may be written
  RowPipeline pipeline_;  // last: its threads end before the blocks go
};

}  // namespace

int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism,
             const BatchWaveOptions& wave, UnitSystem units, const RunInterruption* interruption) {
  const std::string name = visible(inputName);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << name << ": " << reason << '\n';
    return batchCannotRun;
  };
  RunTally tally;
  PipelineOutput output(out);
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
      for (const ProtectedFile& file : wave.runFiles) cardFolder.protect(file);
    }
    CsvReader reader(input);
    CsvRecord header;
    if (!reader.next(header, CsvReader::LongRecord::stopAtLimit))
      return fail("no header line (the input is empty)");
    std::vector<double> scales;  // of the figures, with --metric
    BatchLayout layout(wave.enabled ? std::span<const InputColumn>(waveCaseColumns)
                                    : std::span<const InputColumn>(wellCaseColumns),
                       wave.enabled ? std::span<const InputColumn>() : waveOnlyColumns);
    layout.setUnits(units);
    layout.setOutput(wave.enabled ? waveMode : batchMode, cardFolder.isOpen());
    std::string problem;
    if (!headerProblem(header, layout, wave.enabled, problem)) return fail(problem);
    if (layout.describeReplaced(problem))
      diagnostics << "rodpump: " << name << ": line " << header.line() << ": " << problem << '\n';
    if (layout.describePassedThrough(problem))
      diagnostics << "rodpump: " << name << ": line " << header.line() << ": " << problem << '\n';
    {
      // Written and flushed at once: a reader of the output sees the run has
      // begun, however long its first row takes.
      std::string text;
      CsvWriter writer(text);
      writeBatchHeader(writer, layout, wave.enabled, cardFolder.isOpen());
      writer.flush();
      scales = figureScalesOf(text, units);
      output.write(text);
      output.flush();
    }

    const UnitCatalog builtIn;
    const RowSettings settings{
        foSkrLimit,        wave.enabled, cardFolder.isOpen() ? &cardFolder : nullptr,
        wave.surveyFolder, scales,       wave.catalog != nullptr ? wave.catalog : &builtIn};
    BatchRows pipeline(output, layout, settings, parallelism, interruption);
    feedLines(reader, pipeline, tally, interruption);
  } catch (const InputReadError& e) {
    tally.readError = e.what();
  } catch (const std::exception& e) {
    tally.stopReason.set(e);
  }
  output.flush();
  return endOfRun(diagnostics, name, tally, output);
}

int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit, const BatchWaveOptions& wave, UnitSystem units) {
  const FileSizeSignalIgnored fileSizeLimitIsAWriteError;
  // Survey files are read beside the well file, whose folder is held open so that they are
  // found there even if it is renamed meanwhile; from standard input, in the current folder.
  std::string folder = ".";
  if (path != "-") {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) folder.assign(path.substr(0, slash == 0 ? 1 : slash));
  }
  const int surveyFolder = path == "-" || !wave.enabled
                               ? -1
                               : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  RunInterruption interruption;
  const int status = runOnInputFile(
      path, diagnostics, batchCannotRun,
      [&](ByteSource& input, std::string_view inputName) {
        BatchWaveOptions options = wave;
        options.surveyFolder = surveyFolder >= 0 ? surveyFolder : AT_FDCWD;
        if (options.enabled && !options.cardDirectory.empty()) {
          std::vector<ProtectedFile> files = runFilesOf(path);
          options.runFiles.insert(options.runFiles.end(), files.begin(), files.end());
        }
        return runBatch(input, inputName, out, diagnostics, foSkrLimit, {}, options, units,
                        &interruption);
      },
      interruption.wakeDescriptor());
  if (surveyFolder >= 0) ::close(surveyFolder);
  out.flush();
  interruption.endBySignal();
  return status;
}

}  // namespace rodpump
