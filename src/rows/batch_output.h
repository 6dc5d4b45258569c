#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "columns/column_table.h"
#include "columns/well_columns.h"
#include "csv/csv_writer.h"
#include "design/case_calculation.h"
#include "design/case_records.h"
#include "wave/wave_solver.h"

namespace rodpump {

// The output of a batch run: one header record, then one record per case.
// A record holds the case's id, its input fields as read, the reason it has
// no figures (error) and then the result columns: the warnings and every
// figure of the case, all empty for a case without figures.

// How a case is named in the first column: the id the input gave, or else
// its 1-based row number.
struct BatchRowId {
  bool hasText = false;
  std::string_view text;
  std::uint64_t rowNumber = 0;
};

// The result columns, from warnings to stressWarning.  The warnings column
// holds flags separated by ';' for figures that must not be taken at face
// value (the man page lists them), and is empty when there are none.  Another mode that
// calculates cases (a search over designs, say) writes the same columns with
// these three, and puts columns of its own after them.
void writeResultColumnNames(CsvWriter& writer);
// What the warnings of a row with the wave model add to those of its RP 11L
// figures.
struct WaveRowFlags {
  bool dampingAboveOne = false;  // no rod string in a well is damped that much
  bool overRating = false;  // the wave card asks more torque or load than the unit is rated for
};
// The figures as the results screen has them after the range test and the
// front-lever step: every stored float, the Mills factor only when the Mills
// method was used, and the allowable stress, 80 % production, rod footages
// and stress warning from reportFigures.
void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        WaveRowFlags wave = {});
// The same with flags of the calling mode's own (separated by ';') after
// batch mode's in the warnings column.
void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        std::string_view moreWarnings);
void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        WaveRowFlags wave, std::string_view moreWarnings);
void writeEmptyResultColumns(CsvWriter& writer);
std::size_t resultColumnCount();

// The wave model's columns, after the result columns in a run that has the
// model: its polished-rod loads, peak net gearbox torque, polished-rod
// horsepower, gross and net plunger strokes, pump displacement, the highest
// and lowest stress over the tapers' tops, then the polished rod's stroke,
// the counterbalance moment and its effect, the unit's gearbox and structure
// loadings (empty without a unit), the rods' loading and the pressures at the
// pump.
void writeWaveColumnNames(CsvWriter& writer);
void writeWaveColumns(CsvWriter& writer, const WaveResult& result);
void writeEmptyWaveColumns(CsvWriter& writer);
std::size_t waveColumnCount();
// Whether every figure the wave columns take from `result` is a finite number.
bool waveColumnsAreFinite(const WaveResult& result);

// Where a message about the input points: "line 7: " for a record that
// starts on line 7 of the input.
void appendLineReference(std::string& text, std::uint64_t line);
// The error column of a record: empty, or "line N: " and the reason.
void writeErrorColumn(CsvWriter& writer, const CsvRecord& record, std::string_view error);
// The closing count of a run with failed rows, after "rodpump: FILE: ":
// "rows with an error: 2 of 9 data records, the first on line 4 (see the
// error column)", with `what` for "rows with an error".
std::string failedRowSummary(std::string_view what, std::uint64_t failed, std::uint64_t records,
                             std::uint64_t firstFailedLine);

// The whole record: id, input columns (BatchLayout::echoedPositions, under
// the names the column set gives them, with the columns passed through),
// error, result columns and, in a run with the wave model, its columns, and
// in a run that writes card files, card_file: the name of the row's cards
// in their folder, without the extension, empty when none was written.
void writeBatchHeader(CsvWriter& writer, const BatchLayout& layout, bool waveColumns = false,
                      bool cardFileColumn = false);
void writeBatchResults(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                       const CsvRecord& record, const CaseOutcome& outcome,
                       const CaseRecords& records);
// A row of a run with the wave model whose RP 11L figures were calculated:
// those figures, then the wave model's, or, when `wave` is null, its columns
// empty and the reason in the error column; then, when `cardFile` is not
// null (a run that writes card files), the card_file column.
void writeBatchWaveResults(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                           const CsvRecord& record, const CaseOutcome& outcome,
                           const CaseRecords& records, const WaveResult* wave,
                           std::string_view waveError, const std::string* cardFile = nullptr,
                           WaveRowFlags flags = {});
// A case without figures: the id, the inputs, the reason, every result
// column empty (the wave model's and card_file too, when the run has them).
void writeBatchError(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                     const CsvRecord& record, std::string_view error, bool waveColumns = false,
                     bool cardFileColumn = false);

// The scales of a run's figures for CsvWriter::scaleFigures, from the
// header line the run wrote (`header`, as CSV): for each field, the factor
// that turns its imperial figure into `units`' (1 for a column without a
// unit, for text and for a column of the file's own).  Empty when no figure
// changes.
std::vector<double> figureScalesOf(std::string_view header, UnitSystem units);

}  // namespace rodpump
