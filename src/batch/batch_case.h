#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "batch/csv_reader.h"
#include "design/well_case.h"

namespace rodpump {

// The input columns of a batch file and the reading of one case from a
// record.  Each record is a case of its own: every input of the WellCase is
// set from that record alone.

enum class BatchInput {
  id,  // optional, echoed in the output
  unitType,
  pumpDepth,
  fluidLevel,
  plungerDiameter,
  strokeLength,
  strokesPerMinute,
  specificGravity,
  rodNumber,
  rodType,
  tensileStrength,
  tubing,
};
inline constexpr std::size_t batchInputCount = 12;

// Header names, in the order of BatchInput.  Matched without regard to case.
inline constexpr std::array<std::string_view, batchInputCount> batchInputNames = {
    "id",
    "unit_type",
    "pump_depth",
    "fluid_level",
    "plunger_diameter",
    "stroke_length",
    "strokes_per_minute",
    "specific_gravity",
    "rod_number",
    "rod_type",
    "tensile_strength",
    "tubing",
};

// Where each input column sits in the records of one file.
class BatchLayout {
 public:
  // Reads the header record.  An unknown name, a name given twice or a
  // missing required column is a problem of the whole file: false, with the
  // problem in plain words naming the column.
  bool readHeader(const CsvRecord& header, std::string& problem);

  std::size_t fieldCount() const { return fieldCount_; }
  bool hasId() const { return position(BatchInput::id) != absent; }
  // The field of `input` in a record with the header's number of fields.
  std::string_view field(const CsvRecord& record, BatchInput input) const {
    return record[position(input)];
  }
  // The id of a record, or nothing when the file has no id column or the
  // record is too short to hold it.
  bool idOf(const CsvRecord& record, std::string_view& id) const;

 private:
  static constexpr std::size_t absent = static_cast<std::size_t>(-1);
  std::size_t position(BatchInput input) const {
    return positions_[static_cast<std::size_t>(input)];
  }
  std::array<std::size_t, batchInputCount> positions_{};
  std::size_t fieldCount_ = 0;
};

// Fills `wellCase` from a record that has the header's number of fields.  On
// the first input that is missing or does not read (in the order of
// BatchInput), returns false with the reason in `error`.  Numbers are read to
// the nearest float, blanks around them allowed; the rod type is one letter
// K, C, D or S in either case (S takes tensile_strength, the others ignore
// it); the tubing is "anchored" in any case or one of the listed sizes.
bool readWellCase(const CsvRecord& record, const BatchLayout& layout, WellCase& wellCase,
                  std::string& error);

// The readings readWellCase is made of, for other inputs that carry the same
// well columns.  Each reads one field as readWellCase does and gives the same
// reasons; `column` names the field in the reason.
std::string_view trimBlanks(std::string_view text);              // blanks and tabs at either end
bool equalIgnoringCase(std::string_view a, std::string_view b);  // ASCII letters only
// A number to the nearest float, blanks around it allowed; false when the
// field is empty, not a finite number or beyond the float range.
bool readNumberField(std::string_view field, std::string_view column, float& value,
                     std::string& error);
// The rod_type letter and, for S, the tensile_strength field.
bool readRodGrade(std::string_view rodType, std::string_view tensileStrength, WellCase& wellCase,
                  std::string& error);
bool readTubing(std::string_view tubing, WellCase& wellCase, std::string& error);

}  // namespace rodpump
