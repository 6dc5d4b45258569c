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

#include "cards/card_files.h"
#include "cards/card_sheet.h"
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

// The batch input columns a design row carries, in the table's order: the
// well's own, with the design's choices in theirs, so that the rows read
// back as a batch file (with --wave) recalculate each design.  The search
// designs API rod numbers in a vertical hole, so the columns of a rod string
// as run and of a survey, which it does not read, are not among them.
constexpr bool isBatchInput(const InputColumnDefinition& column) {
  return (column.readBy & (batchMode | waveMode)) != 0 && (column.readBy & designMode) != 0 &&
         column.name != "id";
}
inline constexpr std::size_t batchInputsWritten = [] {
  std::size_t count = 0;
  for (const InputColumnDefinition& column : inputColumns) count += isBatchInput(column);
  return count;
}();
// Each as the design input it is.
inline constexpr std::array<DesignInput, batchInputsWritten> batchInputsOfDesign = [] {
  std::array<DesignInput, batchInputsWritten> inputs{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(inputColumns); ++i) {
    if (!isBatchInput(inputColumns[i])) continue;
    std::size_t at = 0;
    while (at < designInputCount && designInputColumns[at] != i) ++at;
    // Every batch input is a design input: a column batch mode reads that
    // the design does not read fails to compile here.
    if (at == designInputCount) throw "a batch input the design search does not read";
    inputs[n++] = static_cast<DesignInput>(at);
  }
  return inputs;
}();
constexpr const char* designOwnColumns[] = {"gearbox_loading", "structure_loading"};
static_assert(outputColumnsFrom("gearbox_loading", designOwnColumns,
                                [](const char* name) { return name; }));

// The header: the id, the columns passed through, the rank, the batch input
// columns of the design, its loadings, then batch mode's error and result
// columns, so a design row carries every figure batch mode gives its case,
// and in a run with the wave model its columns.
void writeHeader(std::string& text, const DesignLayout& layout, bool wave) {
  CsvWriter writer(text);
  writer.text("id");
  for (const std::size_t position : layout.passedThrough()) writer.text(layout.nameAt(position));
  writer.text("rank");
  for (const DesignInput input : batchInputsOfDesign)
    writer.text(designInputNames[static_cast<std::size_t>(input)]);
  for (const char* name : designOwnColumns) writer.text(name);
  writer.text("error");
  writeResultColumnNames(writer);
  if (wave) writeWaveColumnNames(writer);
  writer.endRecord();
}

constexpr std::string_view waveErrorLead = "wave model: ";

// A design's card by the wave model, its rods driven by the linkage of its
// unit on the crank hole that gives its stroke, the unit in balance unless
// the well gives its counterbalance moment, with the well's wave inputs.
struct DesignWave {
  std::optional<WaveResult> figures;  // without the card's points: the row's figures only
  std::string error;                  // why there are no wave figures; empty when there are
  bool overRating = false;
  // The card asks more of the unit or the rods than the well allows.
  bool breaksLimit = false;
  // In a run that writes card files, the design's sheet and points, staged
  // under temporary names until its row is written, and the files that could
  // not be written.
  std::vector<StagedCard> cards;
  std::uint64_t cardFailures = 0;
  std::string firstCardFailure;

  const WaveResult* result() const { return figures ? &*figures : nullptr; }
};

// The reason of the designs listed after those the wave model solves.
std::string beyondWaveLimit() {
  return std::string(waveErrorLead)
      .append("not solved: beyond the ")
      .append(std::to_string(maximumWaveDesigns))
      .append(" designs of one well it solves");
}

// Where a design's card files go: the folder, the design's name (its files'
// before it is made safe, and its sheet's title, as batch mode names a row's
// by its id) and the input row they belong to.
struct DesignCardFiles {
  const CardFolder* folder = nullptr;  // null: no card files
  std::string name;
  std::uint64_t row = 0;
};

// Writes a design's card sheet and points under temporary names into
// `wave.cards`; the sheet and points go together or not at all, and neither
// replaces a file the run reads.
void stageDesignCards(const DesignCardFiles& files, const WaveCase& waveCase,
                      const WellCase& wellCase, const WaveResult& result,
                      const DesignResults& rp11l, DesignWave& wave) {
  const std::string stem = safeFileName(files.name);
  std::string problem;
  auto fail = [&](std::uint64_t count) {
    if (wave.cardFailures == 0) wave.firstCardFailure = problem;
    wave.cardFailures += count;
  };
  for (const std::string_view extension : {".svg", ".csv"}) {
    if (!files.folder->refusal(stem + std::string(extension), problem)) continue;
    fail(2);
    return;
  }
  const std::string sheet =
      composeCardSheet(files.name, cardCaptionOf(wellCase, waveCase), waveCase, result, rp11l);
  const std::string points = composeCardCsv(result);
  const std::pair<std::string_view, const std::string&> contents[] = {{".svg", sheet},
                                                                      {".csv", points}};
  for (const auto& [extension, content] : contents) {
    StagedCard card;
    if (!files.folder->stage(stem + std::string(extension), content, files.row, card, problem)) {
      // The one without the other is no card: neither is written.
      fail(2);
      for (const StagedCard& staged : wave.cards) files.folder->discard(staged);
      wave.cards.clear();
      return;
    }
    wave.cards.push_back(std::move(card));
  }
}

DesignWave solveDesignWave(const RankedDesign& design, const DesignRequest& request,
                           const WaveInputs& inputs, const UnitCatalog& catalog,
                           std::optional<Rotation> rotation, const DesignCardFiles& files) {
  DesignWave wave;
  WaveCase waveCase = waveCaseOf(design.records.wellCase, inputs.damping, inputs.pumpFillage);
  waveCase.counterbalanceMoment = inputs.counterbalanceMoment;
  waveCase.serviceFactor = inputs.serviceFactor;
  waveCase.tubingPressure = inputs.tubingPressure;
  waveCase.casingPressure = inputs.casingPressure;
  waveCase.pumpIntakePressure = inputs.pumpIntakePressure;
  waveCase.gasExponent = inputs.gasExponent;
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
  // The RP 11L figures chose the unit; the wave model's card may ask more of
  // it, or of the rods, than the well allows.  Each loading as the one the
  // RP 11L figures are held to.
  wave.overRating = double{result.peakTorque} > design.unit.gearboxRating ||
                    double{result.peakLoad} > design.unit.structureRating;
  wave.breaksLimit =
      100.0 * result.peakTorque / design.unit.gearboxRating > request.maxGearboxLoading ||
      100.0 * result.peakLoad / design.unit.structureRating > request.maxStructureLoading ||
      (result.rodLoading && *result.rodLoading > request.maxRodLoading);
  if (files.folder != nullptr && !wave.breaksLimit)
    stageDesignCards(files, waveCase, design.records.wellCase, result, design.records.results,
                     wave);
  wave.figures = result;
  wave.figures->card = {};
  wave.figures->tapers = {};
  return wave;
}

// A design listed with the wave model, and its card.
struct WaveDesign {
  RankedDesign design;
  DesignWave wave;
};

// The search of a well's grid with the wave model: its designs in rank
// order, each solved, those whose card breaks a limit left out and the next
// taking their place, until `top` are kept or the well has no more.  At most
// maximumWaveDesigns are solved: the designs after those are kept unsolved,
// with the reason.  A well that keeps none counts its every candidate, its
// designs the card refused under `wave model`.
//
// With `cards`, each design kept that the model solves stages its card files,
// named after `cardName` and its rank.
DesignSearchResult searchWithWave(const DesignRequest& request, const WaveInputs& inputs,
                                  const UnitCatalog& catalog, std::optional<Rotation> rotation,
                                  float foSkrLimit, std::vector<WaveDesign>& kept,
                                  const CardFolder* cards = nullptr, std::string_view cardName = {},
                                  std::uint64_t row = 0) {
  kept.clear();
  const std::size_t top = std::min(request.top, maximumTop);
  DesignRequest wider = request;
  std::uint64_t refused = 0;
  std::size_t solved = 0;  // of the designs in rank order, those looked at
  std::size_t solves = 0;
  DesignSearchResult result;
  for (std::size_t listed = top;; listed = std::min(maximumTop, listed * 4)) {
    wider.top = listed;
    result = searchDesigns(wider, foSkrLimit, SearchTally::untilListed);
    for (; solved < result.designs.size() && kept.size() < top; ++solved) {
      DesignWave wave;
      if (solves == maximumWaveDesigns) {
        wave.error = beyondWaveLimit();
      } else {
        ++solves;
        DesignCardFiles files;
        if (cards != nullptr) {
          // Kept, the design takes the next rank.
          const std::string rank = std::to_string(kept.size() + 1);
          files = {cards, std::string(cardName).append("-").append(rank), row};
        }
        wave = solveDesignWave(result.designs[solved], request, inputs, catalog, rotation, files);
        if (wave.breaksLimit) {
          ++refused;
          continue;
        }
      }
      kept.push_back({std::move(result.designs[solved]), std::move(wave)});
    }
    if (kept.size() >= top || result.designs.size() < listed || listed == maximumTop) break;
    // The longer list holds the shorter one first: only its new designs are solved.
  }
  result.designs.clear();
  if (kept.empty() && refused != 0) {
    result = searchDesigns(request, foSkrLimit, SearchTally::everyCandidate);
    result.designs.clear();
    result.accepted -= std::min<std::uint64_t>(result.accepted, refused);
    result.rejected[static_cast<std::size_t>(DesignLimit::wave)] += refused;
  }
  return result;
}

// One well of the input, from its reading to its output.
struct WellSlot {
  CsvRecord record;
  std::uint64_t rowNumber = 0;
  DesignRequest request;
  std::optional<Rotation> rotation;    // of the units its designs turn; none: each unit's usual
  const UnitCatalog* units = nullptr;  // the units its designs are installed with
  std::string error;                   // the row gives no request: why
  WaveInputs wave;                     // with the wave model
  DesignSearchResult merged;           // of the shares written so far
  std::vector<WaveDesign> waveMerged;  // with the wave model: the designs kept so far
  // Set by the first share that accepts a design: the others need not count
  // their limits for a reason the well will not give.
  std::atomic<bool> designed{false};
  bool outOfMemory = false;  // a share could not be searched
};

// A unit of the pipeline: a run of consecutive candidates of a well's grid.
struct Share {
  WellSlot* well = nullptr;
  std::size_t index = 0;  // of `count` shares of the well's grid
  std::size_t count = 1;
  DesignSearchResult result;
  std::vector<WaveDesign> waveDesigns;  // with the wave model, instead of result.designs
  bool outOfMemory = false;
};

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
  // time, so that a long list never stands whole in memory.  False when the
  // well has no design (its row then gives the reason).
  bool writeDesigns(PipelineOutput& output, std::string& text, const WellSlot& well,
                    const DesignSearchResult& result) const {
    text.clear();
    const std::size_t count = wave_ ? well.waveMerged.size() : result.designs.size();
    if (count == 0) {
      writeError(text, well, noDesignReason(result, well.request.candidatesOutsideTubing()));
      output.write(text);
      return false;
    }
    CsvWriter writer(text);
    writer.scaleFigures(figureScales_);
    for (std::size_t i = 0; i < count; ++i) {
      const RankedDesign& design = wave_ ? well.waveMerged[i].design : result.designs[i];
      writeLead(writer, well, &design, i + 1);
      if (!wave_) {
        writer.empty();  // no error
        writeResultColumns(writer, design.outcome, design.records);
      } else {
        // A long list takes long: an interruption need not wait for its end.
        if (interruption_ != nullptr && interruption_->requested()) throw RunInterrupted();
        const DesignWave& wave = well.waveMerged[i].wave;
        writeErrorColumn(writer, well.record, wave.error);
        writeResultColumns(writer, design.outcome, design.records,
                           wave.overRating ? "wave_over_rating" : "");
        if (const WaveResult* figures = wave.result())
          writeWaveColumns(writer, *figures);
        else
          writeEmptyWaveColumns(writer);
      }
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
      // The rank, the batch inputs and the loadings.
      for (std::size_t i = 0; i < 1 + batchInputsWritten + std::size(designOwnColumns); ++i)
        writer.empty();
      return;
    }
    writer.wholeNumber(rank);
    for (const DesignInput input : batchInputsOfDesign) {
      switch (input) {
        case DesignInput::unitType:
          writer.number(design->records.wellCase.unitType);
          break;
        case DesignInput::plungerDiameter:
          writer.number(design->choice.plungerDiameter);
          break;
        case DesignInput::rodNumber:
          writer.number(design->choice.rodNumber);
          break;
        case DesignInput::strokeLength:
          writer.number(design->choice.strokeLength);
          break;
        case DesignInput::strokesPerMinute:
          writer.number(design->choice.strokesPerMinute);
          break;
        case DesignInput::pumpingUnit:
          writer.text(design->unit.designation);
          break;
        case DesignInput::crankHole:
          if (design->unit.crankHole != 0)
            writer.wholeNumber(static_cast<std::uint64_t>(design->unit.crankHole));
          else
            writer.empty();
          break;
        default:
          // The well's own field, as the file gives it.
          writer.text(layout_.field(well.record, input));
          break;
      }
    }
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
               std::span<const PumpingUnitRating> catalog, DesignRequest& request, WaveInputs* wave,
               std::optional<Rotation>& rotation, std::string& error) {
  if (recordShapeError(record, layout.fieldCount(), error)) return true;
  if (!readDesignRequest(record, layout, catalog, request, error, wave)) return true;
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
  return std::max<std::size_t>(1, std::min({gridShares, request.rowCount(), byMemory}));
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
             const UnitCatalog& catalog, const RunInterruption* interruption,
             const CardFolder* cards)
      : output_(output),
        writer_(layout, wave, figureScales, interruption),
        layout_(layout),
        units_(catalog),
        // The catalog's units all read and turn: it takes none that does not.
        catalog_(unitRatingsOf(catalog.units()).value()),
        foSkrLimit_(foSkrLimit),
        wave_(wave),
        cards_(wave ? cards : nullptr),
        // Enough shares to keep every worker busy while the oldest is written.
        shares_(2 * RowPipeline::workerCount(parallelism.workers) + 2),
        // Every well in flight has a share in flight, and one more is read.
        wells_(shares_.size() + 1),
        pipeline_(*this, shares_.size(), parallelism.workers),
        // With the wave model a well is one share, its designs solved in
        // rank order until it holds `top`: the wells run side by side.
        gridShares_(wave ? 1
                    : parallelism.gridShares != 0
                        ? parallelism.gridShares
                        : std::max<std::size_t>(1, pipeline_.threadCount())) {
    pipeline_.setInterruption(interruption);
  }

  bool accepting() const { return !tally_.stopReason && !output_.failed(); }
  // The name a well's card files start with: its id, or its row number
  // where the id is missing or blank, as batch mode names a row's cards.
  std::string cardNameOf(const WellSlot& well) const {
    std::string_view id;
    if (layout_.idOf(well.record, id) && !trimBlanks(id).empty()) return std::string(id);
    return std::to_string(well.rowNumber);
  }
  // The well to read into next.
  CsvRecord& incoming() { return wells_[nextWell_].record; }
  // Takes the well just read into the pipeline.
  void add() {
    WellSlot& well = wells_[nextWell_];
    nextWell_ = (nextWell_ + 1) % wells_.size();
    well.rowNumber = ++tally_.records;
    well.merged = DesignSearchResult{};
    well.outOfMemory = false;
    well.designed.store(false, std::memory_order_relaxed);
    well.waveMerged.clear();
    well.units = &units_;
    if (readError(well.record, layout_, catalog_, well.request, wave_ ? &well.wave : nullptr,
                  well.rotation, well.error)) {
      Share& share = shares_[pipeline_.claim()];
      share.well = &well;
      share.index = 0;
      share.count = 1;
      pipeline_.submitCalculated();
    } else {
      well.error.clear();
      const std::size_t count = shareCount(well.request, gridShares_);
      for (std::size_t i = 0; i < count; ++i) {
        Share& share = shares_[pipeline_.claim()];
        share.well = &well;
        share.index = i;
        share.count = count;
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
      Share& share = rows_.shares_[slot];
      const DesignRequest& request = share.well->request;
      const std::size_t rows = request.rowCount();
      share.outOfMemory = false;
      try {
        const std::size_t begin = rows * share.index / share.count;
        const std::size_t end = rows * (share.index + 1) / share.count;
        if (rows_.wave_)
          share.result =
              searchWithWave(request, share.well->wave, *share.well->units, share.well->rotation,
                             rows_.foSkrLimit_, share.waveDesigns, rows_.cards_,
                             rows_.cardNameOf(*share.well), share.well->rowNumber);
        else
          share.result = searchDesigns(request, rows_.foSkrLimit_, begin, end,
                                       SearchTally::untilListed, &share.well->designed);
      } catch (const std::bad_alloc&) {
        share.result = DesignSearchResult{};
        share.waveDesigns.clear();
        share.outOfMemory = true;
      }
    }

   private:
    DesignRows& rows_;
  };
  std::unique_ptr<RowPipeline::Worker> makeWorker() override {
    return std::make_unique<Worker>(*this);
  }

  void beforeWaiting() override {
    if (output_.unflushed()) output_.flush();
  }

  void write(std::size_t slot) override {
    Share& share = shares_[slot];
    WellSlot& well = *share.well;
    if (tally_.stopReason) return;
    try {
      if (share.outOfMemory || well.outOfMemory) {
        well.outOfMemory = true;
        well.merged = DesignSearchResult{};
      } else if (well.error.empty()) {
        if (share.index == 0)
          well.merged = std::move(share.result);
        else
          mergeSearch(well.merged, std::move(share.result), well.request.top);
        if (wave_) mergeWaveDesigns(well.waveMerged, share.waveDesigns, well.request.top);
      }
      share.result = DesignSearchResult{};
      share.waveDesigns.clear();
      if (share.index + 1 != share.count) return;
      text_.clear();
      bool designed = false;
      if (!well.error.empty()) {
        writer_.writeError(text_, well, well.error);
        output_.write(text_);
      } else if (well.outOfMemory) {
        writer_.writeError(text_, well, wellOutOfMemory);
        output_.write(text_);
      } else {
        designed = writer_.writeDesigns(output_, text_, well, well.merged);
        settleCards(well.waveMerged, !output_.failed());
      }
      well.merged = DesignSearchResult{};
      well.waveMerged.clear();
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

  // Puts the card files of a well's designs under their names once its rows
  // are written, and removes them when they are not.
  void settleCards(std::vector<WaveDesign>& designs, bool written) {
    if (cards_ == nullptr) return;
    for (WaveDesign& design : designs) {
      DesignWave& wave = design.wave;
      if (written) noteCardFailures(wave.cardFailures, wave.firstCardFailure);
      for (const StagedCard& card : wave.cards) {
        if (!written) {
          cards_->discard(card);
          continue;
        }
        std::string problem;
        if (!cards_->commit(card, problem)) noteCardFailures(1, problem);
      }
      wave.cards.clear();
    }
  }
  void noteCardFailures(std::uint64_t count, const std::string& first) {
    if (count == 0) return;
    if (tally_.cardFailures == 0) tally_.firstCardFailure = first;
    tally_.cardFailures += count;
  }

  // The designs of one more share merged into a well's, in rank order, at most `top`.
  static void mergeWaveDesigns(std::vector<WaveDesign>& into, std::vector<WaveDesign>& part,
                               std::size_t top) {
    std::vector<WaveDesign> merged;
    auto a = into.begin(), b = part.begin();
    while (merged.size() < top && (a != into.end() || b != part.end())) {
      const bool takeA =
          b == part.end() || (a != into.end() && isRankedBefore(a->design, b->design));
      merged.push_back(std::move(takeA ? *a++ : *b++));
    }
    into = std::move(merged);
  }

  PipelineOutput& output_;
  const WellWriter writer_;
  const DesignLayout& layout_;
  // Worked out once from the units' linkages: every well chooses from it.
  const UnitCatalog& units_;  // the units the designs are installed with
  // Worked out once from the units' linkages: every well chooses from it.
  const std::vector<PumpingUnitRating> catalog_;
  const float foSkrLimit_;
  const bool wave_;
  const CardFolder* const cards_;  // where the card files go; null for none
  std::vector<Share> shares_;
  std::vector<WellSlot> wells_;
  std::size_t nextWell_ = 0;
  std::string text_;      // the rows of the well being written
  RunTally tally_;        // what the run has come to so far
  RowPipeline pipeline_;  // after the shares and wells: its threads end before they go
  const std::size_t gridShares_;
};

}  // namespace

int runDesignSearch(ByteSource& input, std::string_view inputPath, std::ostream& out,
                    std::ostream& diagnostics, float foSkrLimit, DesignParallelism parallelism,
                    bool wave, UnitSystem units, const UnitCatalog* catalog,
                    const RunInterruption* interruption, const DesignCardOptions& cards) {
  // The name comes from the command line: shown with its control characters visible.
  const std::string inputName = visible(inputPath);
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << inputName << ": " << reason << '\n';
    return batchCannotRun;
  };
  RunTally tally;
  PipelineOutput output(out);
  try {
    // The folder is checked before anything is read, so that a mistyped one
    // costs no search; it outlives the rows, whose unwritten cards it removes.
    CardFolder cardFolder;
    if (wave && !cards.directory.empty()) {
      std::string problem;
      if (!cardFolder.open(cards.directory, problem)) {
        diagnostics << "rodpump: " << problem << '\n';
        return batchCannotRun;
      }
      for (const ProtectedFile& file : cards.runFiles) cardFolder.protect(file);
    }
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
                        catalog != nullptr ? *catalog : builtIn, interruption,
                        cardFolder.isOpen() ? &cardFolder : nullptr);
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
                          float foSkrLimit, bool wave, UnitSystem units, const UnitCatalog* catalog,
                          const DesignCardOptions& cards) {
  const FileSizeSignalIgnored fileSizeLimitIsAWriteError;
  RunInterruption interruption;
  const int status = runOnInputFile(
      path, diagnostics, batchCannotRun,
      [&](ByteSource& input, std::string_view inputName) {
        DesignCardOptions options = cards;
        if (!options.directory.empty()) {
          const std::vector<ProtectedFile> files = runFilesOf(path);
          options.runFiles.insert(options.runFiles.end(), files.begin(), files.end());
        }
        return runDesignSearch(input, inputName, out, diagnostics, foSkrLimit, {}, wave, units,
                               catalog, &interruption, options);
      },
      interruption.wakeDescriptor());
  out.flush();
  interruption.endBySignal();
  return status;
}

}  // namespace rodpump
