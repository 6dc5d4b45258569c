#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "columns/column_table.h"
#include "csv/csv_reader.h"
#include "design/well_case.h"
#include "units/unit_catalog.h"

namespace rodpump {

// The input columns of a batch file and the reading of one case from a
// record.  Each record is a case of its own: every input of the WellCase is
// set from that record alone.  The columns themselves are those of the table
// (columns/column_table.h).

// The well-case columns, in the table's order for batch mode.
enum class BatchInput {
  unitType,
  pumpDepth,
  fluidLevel,
  plungerDiameter,
  strokeLength,
  strokesPerMinute,
  specificGravity,
  rodNumber,
  rodType,
  tensileStrength,  // read for grade S rods only
  tubing,
  id,  // optional, echoed in the output
};
inline constexpr std::size_t batchInputCount = columnCountOf(batchMode);

// One column a file may have: its header name (matched without regard to
// case) and whether every file must have it.
struct InputColumn {
  std::string_view name;
  bool required;
};

// The columns a mode reads, in the table's order, each with whether the mode
// requires it.
template <std::uint8_t mode>
constexpr std::array<InputColumn, columnCountOf(mode)> inputColumnsOf() {
  std::array<InputColumn, columnCountOf(mode)> columns{};
  std::size_t n = 0;
  for (const std::size_t at : columnsOf<mode>())
    columns[n++] = {inputColumns[at].name, (inputColumns[at].requiredBy & mode) != 0};
  return columns;
}

// The columns of a file of well cases, in the order of BatchInput.
inline constexpr auto wellCaseColumns = inputColumnsOf<batchMode>();
static_assert(static_cast<std::size_t>(BatchInput::id) + 1 == batchInputCount,
              "one BatchInput per column of batch mode");
static_assert(wellCaseColumns[static_cast<std::size_t>(BatchInput::id)].name == "id" &&
              wellCaseColumns[static_cast<std::size_t>(BatchInput::tubing)].name == "tubing");

// The columns of a file of well cases in a run with the wave model: the
// well-case columns, then its own, all optional.  waveOnlyColumns are its
// own alone: what a run without the model refuses.
enum class WaveInput : std::size_t {
  damping = batchInputCount,  // the damping factor nu, blank for the default
  pumpFillage,                // share of the plunger's intake travel that fills, blank for 1
  pumpingUnit,                // a catalog designation; blank for simple harmonic motion
  crankHole,                  // 1 to 5, blank for 1 (the longest stroke)
  crankRotation,              // clockwise or counterclockwise, blank the unit's usual direction
  counterbalanceMoment,       // in-lb; blank: the unit in balance
  serviceFactor,              // of the modified Goodman allowable stress, blank for 1
  tubingPressure,             // psi at the wellhead, blank for 0
  casingPressure,             // psi, blank for 0
  pumpIntakePressure,         // psi; blank: the annulus's liquid column plus the casing
  gasExponent,                // n of p V^n = const, blank for 1
  rodString,                  // the tapers as run; blank: rod_number's string
  surveyFile,                 // the deviation survey's file; blank: a vertical hole
  rodFriction,                // Coulomb coefficient on the tubing, blank for 0.2
};
inline constexpr std::size_t waveInputCount = columnCountOf(waveMode) - batchInputCount;
inline constexpr float defaultDamping = 0.1f;
inline constexpr float defaultPumpFillage = 1;
inline constexpr auto waveCaseColumns = inputColumnsOf<waveMode>();
static_assert(static_cast<std::size_t>(WaveInput::rodFriction) + 1 ==
                  batchInputCount + waveInputCount,
              "one WaveInput per column of the wave model's own");
static_assert(waveCaseColumns[static_cast<std::size_t>(WaveInput::damping)].name == "damping" &&
              waveCaseColumns[static_cast<std::size_t>(WaveInput::gasExponent)].name ==
                  "gas_exponent" &&
              waveCaseColumns[static_cast<std::size_t>(WaveInput::rodFriction)].name ==
                  "rod_friction");
inline constexpr std::span<const InputColumn> waveOnlyColumns =
    std::span<const InputColumn>(waveCaseColumns).subspan(batchInputCount);
// The table's entry of a wave input.
constexpr const InputColumnDefinition& definitionOf(WaveInput input) {
  return inputColumns[columnsOf<waveMode>()[static_cast<std::size_t>(input)]];
}

// Telling a typed name from a column of the file's own: a header name
// within two edits (insertions, deletions, substitutions or transpositions of
// neighbours, case aside) of a column the run reads, or a cut-off start of
// one holding at least half of it ("plunger_diam"), is taken for a typo of
// it, so that a mistyped optional column is never quietly dropped.  Short
// names take fewer edits (fewer than half their letters), so that "No" or
// "x" is not taken for "id".

// The restricted Damerau-Levenshtein distance, ASCII letters compared
// without regard to case.
std::size_t editDistance(std::string_view a, std::string_view b);
// The name of `known` that `name` (trimmed) resembles, the nearest one and
// the first of equals; empty when it resembles none.  An exact match is not
// a resemblance: callers look for those first.
std::string_view resembledName(std::string_view name, std::span<const std::string_view> known);

// Columns named like one rodpump writes.  A file of the user's own that
// would pass such a column through would give its output the name twice, and
// a reader would take either: that is refused, with a new name suggested.
// A file that is rodpump's own output read back (its error column and every
// result column of a mode's output) is taken as such: the columns this run
// writes are written once, recalculated where the run writes them, and the
// other output columns of the earlier run pass through.

// The output column of that name (matched without regard to case, blanks
// around it ignored); null for none.
const OutputColumnDefinition* outputColumnNamed(std::string_view name);
// Whether a run of `mode` (a ModeBit) writes the output column, card_file
// and sheet_file only when it writes card files.
bool runWrites(const OutputColumnDefinition& column, std::uint8_t mode, bool cardFiles);

// The outputs a mode reads back, as a ModeBit set of the modes that wrote
// them: batch mode (with the wave model or without) those of batch mode and
// of the design search; the diagnosis those of batch mode (rows with
// card_file) and its own; the design search none (its rows carry no well).
std::uint8_t outputsReadBackBy(std::uint8_t mode);
// Whether the names of a header are those of an output of a mode in
// `readBack`: error and every result column of batch mode, or error and
// every figure of the diagnosis.
bool isOutputOf(std::span<const std::string_view> names, std::uint8_t readBack);

// The header problems a run refuses, gathered so that one message names
// every name of a kind at once.
struct HeaderProblems {
  // Names that resemble a column the run reads, each with that column.
  std::vector<std::pair<std::string_view, std::string_view>> nearMisses;
  // Exact names of columns that only another kind of run reads.
  std::vector<std::string_view> refused;
  // Columns of the file's own named like one rodpump writes.
  std::vector<std::string_view> written;
  std::string_view repeated;  // the first column named twice
  std::vector<std::string_view> missing;
  // The problem in plain words, names made visible; false when there is none.
  // Names that resemble or belong to other runs come first, then a
  // repeated column, then the missing ones.
  bool describe(std::string& problem) const;
};

// "columns passed through unread: "a", "b" and "c"": the header's names at
// `positions`, trimmed and made visible.
void describePassedThrough(std::string& text, std::span<const std::string> names,
                           std::span<const std::size_t> positions);
// "rodpump's own output read back: its columns "a" and "b" are written anew
// by this run, each once, in their places": the header's names at
// `positions`.
void describeReplaced(std::string& text, std::span<const std::string> names,
                      std::span<const std::size_t> positions);

// Where each column of a column set sits in the records of one file.  The
// set is that of the well cases unless another is given (say the well-case
// columns with some of their own added); the well-case inputs are found in
// it by name, and one the set or the file lacks reads as an empty field.
// Columns of no set pass through: echoed in their place, never read.
// `refused` names columns that only another kind of run reads (the wave
// model's in a run without it): those are a problem, not data to pass on.
class BatchLayout {
 public:
  explicit BatchLayout(std::span<const InputColumn> columns = wellCaseColumns,
                       std::span<const InputColumn> refused = {});

  // The run's output columns, for readHeader to tell the file's columns
  // from them: those of `mode` (a ModeBit), card_file or sheet_file with
  // `cardFiles`.  Unset, the run is batch mode's without card files.
  void setOutput(std::uint8_t mode, bool cardFiles);

  // Reads the header record.  A stray byte order mark, a name that
  // resembles a column of the set (or of `refused`) or is one of `refused`,
  // a column of the file's own named like an output column (unless the file
  // is an output the run reads back), a name given twice or missing required
  // columns are a problem of the whole file: false, with the problem in
  // plain words naming the columns (every one of a kind).
  bool readHeader(const CsvRecord& header, std::string& problem);

  // The units the file's figures are in (imperial unless set).
  void setUnits(UnitSystem units);
  UnitSystem units() const { return units_; }
  // The factor that turns a figure of the set's column `column`, or of a
  // well-case input, as the file gives it into the imperial one.
  double toImperial(std::size_t column) const { return toImperial_[column]; }
  double toImperial(BatchInput input) const {
    return wellToImperial_[static_cast<std::size_t>(input)];
  }

  std::size_t fieldCount() const { return fieldCount_; }
  // The field of the set's column `column`, or an empty one when the file
  // has no such column or the record is too short to hold it.
  std::string_view field(const CsvRecord& record, std::size_t column) const {
    return fieldAt(record, positions_[column]);
  }
  // The field of a well-case input, wherever the set has it.
  std::string_view field(const CsvRecord& record, BatchInput input) const {
    return fieldAt(record, wellPositions_[static_cast<std::size_t>(input)]);
  }
  bool hasId() const { return idPosition_ != absent; }
  // Whether the file has the set's column `column`.
  bool hasColumn(std::size_t column) const {
    return column < positions_.size() && positions_[column] != absent;
  }
  // The id of a record, or nothing when the file has no id column or the
  // record is too short to hold it.
  bool idOf(const CsvRecord& record, std::string_view& id) const;

  // The file's columns in its own order, the id left out: what an output row
  // repeats after the id.  Each is a field position; nameAt gives the name
  // of the set's column there, as the set spells it, or the header's own
  // name, as read, of a column passed through.
  std::span<const std::size_t> echoedPositions() const { return echoed_; }
  std::string_view nameAt(std::size_t position) const {
    return columnAt_[position] == absent ? std::string_view(headerNames_[position])
                                         : columns_[columnAt_[position]].name;
  }
  // The positions of the columns passed through, in the file's order.
  std::span<const std::size_t> passedThrough() const { return passedThrough_; }
  // "columns passed through unread: ..."; false when there are none.
  bool describePassedThrough(std::string& text) const;
  // The positions of the columns of an output read back that this run
  // writes anew: neither echoed nor passed through.
  std::span<const std::size_t> replaced() const { return replaced_; }
  // "rodpump's own output read back: ..."; false when there are none.
  bool describeReplaced(std::string& text) const;

 private:
  static constexpr std::size_t absent = static_cast<std::size_t>(-1);
  static std::string_view fieldAt(const CsvRecord& record, std::size_t position) {
    return position < record.size() ? record[position] : std::string_view();
  }

  std::span<const InputColumn> columns_;
  std::span<const InputColumn> refused_;
  std::vector<std::size_t> positions_;                        // per column of the set
  std::array<std::size_t, batchInputCount> wellPositions_{};  // per BatchInput
  std::vector<std::size_t> columnAt_;                         // per field position
  std::vector<std::string> headerNames_;                      // per field position, as read
  std::vector<std::size_t> echoed_;
  std::vector<std::size_t> passedThrough_;
  std::vector<std::size_t> replaced_;
  std::uint8_t outputMode_ = batchMode;
  bool cardFiles_ = false;
  std::size_t idPosition_ = absent;
  std::size_t fieldCount_ = 0;
  UnitSystem units_ = UnitSystem::imperial;
  std::vector<double> toImperial_;                      // per column of the set
  std::array<double, batchInputCount> wellToImperial_;  // per BatchInput
};

// What a row's pumping unit fixes of its RP 11L inputs where the row leaves
// them blank: the stroke (the unit's for the crank hole used, to the nearest
// float) and the unit type of its lever class.
struct UnitDefaults {
  float strokeLength = 0;
  float unitType = 0;
  // Whether a blank stroke_length or unit_type takes the two above; off, a blank is missing.
  bool fillsStrokeAndUnitType = true;
  // A blank rod_number reads as 0, no RP 11L string: the row's rod_string is the wave model's.
  bool rodNumberMayBeBlank = false;
};

// Fills `wellCase` from a record that has the header's number of fields.  On
// the first input that is missing or does not read (in the order of
// BatchInput), returns false with the reason in `error`.  Numbers follow the
// grammar of the interactive program (text/decimal_number.h) with blanks
// around them allowed, and go to the nearest float; the rod type is one
// letter K, C, D or S in either case (S takes tensile_strength, the others
// ignore it); the tubing is "anchored" in any case or one of the listed
// sizes.  Text of the record quoted in `error` is made visible
// (text/visible_text.h).  With `unitDefaults`, a blank stroke_length or
// unit_type takes the unit's.
bool readWellCase(const CsvRecord& record, const BatchLayout& layout, WellCase& wellCase,
                  std::string& error, const UnitDefaults* unitDefaults = nullptr);

// The pumping unit a record of waveCaseColumns names, on its crank hole and
// turning its crank_rotation (blank: the unit's usual direction), from
// `catalog`: nothing (and true) when pumping_unit is blank.  An unknown
// designation, a crank hole the unit lacks, a rotation that is neither
// direction, or a crank_hole or crank_rotation without a unit is refused,
// with the reason, naming the column, in `error`.
bool readPumpingUnit(const CsvRecord& record, const BatchLayout& layout, const UnitCatalog& catalog,
                     std::optional<SurfaceUnit>& unit, int& crankHole, std::string& error);
// The same from the three fields themselves, for files that lay their columns out otherwise.
bool readPumpingUnit(std::string_view pumpingUnit, std::string_view crankHoleField,
                     std::string_view crankRotationField, const UnitCatalog& catalog,
                     std::optional<SurfaceUnit>& unit, int& crankHole, std::string& error);
// A crank_rotation field: clockwise or counterclockwise in any case, blanks
// around it allowed; nothing when blank.  False with the reason otherwise.
bool readCrankRotation(std::string_view field, std::optional<Rotation>& rotation,
                       std::string& error);
// The blanks a unit fills in: its stroke and the unit type of its class.
UnitDefaults unitDefaultsOf(const SurfaceUnit& unit);
// Whether the RP 11L inputs of a case agree with its unit: a stroke within
// 1 % of the unit's and the unit type of its lever class (1 for Class I, 2
// for Class III).  False with the reason, both figures given, in `error`.
bool agreesWithUnit(const WellCase& wellCase, const SurfaceUnit& unit, int crankHole,
                    std::string& error);

// The wave model's own inputs of a record, beside the unit.
struct WaveInputs {
  float damping = defaultDamping;
  float pumpFillage = defaultPumpFillage;
  std::optional<double> counterbalanceMoment;  // in-lb; none: in balance
  float serviceFactor = 1;
  float tubingPressure = 0;                 // psi
  float casingPressure = 0;                 // psi
  std::optional<float> pumpIntakePressure;  // psi
  float gasExponent = 1;
  std::string_view rodString;   // as the row gives it, trimmed; empty: rod_number's string
  std::string_view surveyFile;  // trimmed; empty: a vertical hole
  float rodFriction = 0.2f;
};

// The wave model's inputs of a record read with waveCaseColumns: a missing
// column or a blank field takes the default; a damping factor below 0, a
// fillage outside (0, 1], a counterbalance moment, a pressure below 0, a
// service factor of 0 or below or a gas exponent outside [1, 1.67] is
// refused, with the reason naming the column in `error`.  The inputs are read
// in column order, so those before a refused one hold what the row gave.
bool readWaveInputs(const CsvRecord& record, const BatchLayout& layout, WaveInputs& inputs,
                    std::string& error);

// The readers of single fields that readWellCase is made of, for other
// files of wells (the design search's) to read their fields the same way.
std::string_view trimBlanks(std::string_view text);              // blanks and tabs at either end
bool equalIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters only
// A number in the interactive program's grammar to the nearest float, blanks
// around it allowed; false with the reason (naming `column`) when the field
// is empty, not a number or beyond the float range.
bool readNumberField(std::string_view field, std::string_view column, float& value,
                     std::string& error);
// The same for a figure in other units: the number read times `toImperial`,
// rounded once to a float.
bool readNumberField(std::string_view field, std::string_view column, float& value,
                     std::string& error, double toImperial);
// The rod_type letter and, for S, the tensile_strength field.
bool readRodGrade(std::string_view rodType, std::string_view tensileStrength, WellCase& wellCase,
                  std::string& error, UnitSystem units = UnitSystem::imperial);
// "anchored" in any case, or one of the listed tubing sizes.
bool readTubing(std::string_view tubing, WellCase& wellCase, std::string& error);

}  // namespace rodpump
