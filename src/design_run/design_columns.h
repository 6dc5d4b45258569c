#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columns/column_table.h"
#include "columns/well_columns.h"
#include "csv/csv_reader.h"
#include "search/design_request.h"

namespace rodpump {

// The columns of the design search mode: one well per record, read into the
// request the search takes.

// The design search's columns, in the table's order for the mode.
enum class DesignInput {
  unitType,
  pumpDepth,
  fluidLevel,
  // Optional: the hardware already in the hole, which fixes that choice.
  plungerDiameter,
  strokeLength,
  strokesPerMinute,
  specificGravity,
  rodNumber,
  rodType,
  tensileStrength,  // optional column; needed for rod type S
  tubing,
  id,  // optional, echoed in the output
  // Optional: the wave model's, read as batch mode reads them, with --wave.
  damping,
  pumpFillage,
  pumpingUnit,    // optional: the unit on the well
  crankHole,      // optional: its crank hole
  crankRotation,  // optional: the direction the units turn, blank each unit's usual one
  counterbalanceMoment,
  serviceFactor,
  tubingPressure,
  casingPressure,
  pumpIntakePressure,
  gasExponent,
  targetProduction,
  // Optional from here on: a missing column or a blank field takes the default.
  maxPeakTorque,
  maxPeakLoad,
  stressFactor,
  strokeLengths,
  minSpm,
  maxSpm,
  spmStep,
  allowMills,
  top,
  rankBy,
  tubingSize,           // in, outside diameter; blank: unanchored tubing's size, else no fit check
  pumpType,             // tubing or insert, blank insert
  pumpingUnits,         // ";"-list of catalog designations, blank every unit of the catalog
  plungerDiameters,     // ";"-list, blank every plunger
  rodNumbers,           // ";"-list, blank every rod string
  maxGearboxLoading,    // %, blank 100
  maxStructureLoading,  // %, blank 100
  maxRodLoading,        // %, blank 100; with the wave model
};
inline constexpr std::size_t designInputCount = columnCountOf(designMode);
static_assert(static_cast<std::size_t>(DesignInput::maxRodLoading) + 1 == designInputCount,
              "one DesignInput per column of the design search");

// The table's entries of the columns, in the order of DesignInput.
inline constexpr auto designInputColumns = columnsOf<designMode>();
// The table's entry of a design input.
constexpr const InputColumnDefinition& definitionOf(DesignInput input) {
  return inputColumns[designInputColumns[static_cast<std::size_t>(input)]];
}
static_assert(definitionOf(DesignInput::tubing).name == "tubing" &&
              definitionOf(DesignInput::targetProduction).name == "target_production" &&
              definitionOf(DesignInput::pumpingUnits).name == "pumping_units" &&
              definitionOf(DesignInput::plungerDiameter).name == "plunger_diameter" &&
              definitionOf(DesignInput::crankHole).name == "crank_hole" &&
              definitionOf(DesignInput::damping).name == "damping" &&
              definitionOf(DesignInput::gasExponent).name == "gas_exponent" &&
              definitionOf(DesignInput::maxRodLoading).name == "max_rod_loading");
// Header names, in the order of DesignInput.  Matched without regard to case.
inline constexpr std::array<std::string_view, designInputCount> designInputNames = [] {
  std::array<std::string_view, designInputCount> names{};
  for (std::size_t i = 0; i < designInputCount; ++i)
    names[i] = inputColumns[designInputColumns[i]].name;
  return names;
}();

// Where each input column sits in the records of one file.  Columns the
// search does not read pass through: their fields are echoed after the id.
class DesignLayout {
 public:
  // Reads the header record.  A name that resembles an input column (as
  // columns/well_columns.h tells a typo), a name given twice or a missing
  // required column is a problem of the whole file:
  // false, with the problem in plain words naming the columns.
  bool readHeader(const CsvRecord& header, std::string& problem);

  // The units the file's figures are in (imperial unless set), and the
  // factor that turns a figure of `input` as the file gives it into the
  // imperial one.
  void setUnits(UnitSystem units) { units_ = units; }
  UnitSystem units() const { return units_; }
  double toImperial(DesignInput input) const {
    return rodpump::toImperial(definitionOf(input).quantity, units_);
  }

  std::size_t fieldCount() const { return fieldCount_; }
  // The field of `input` in a record with the header's number of fields;
  // empty when the file has no such column.
  std::string_view field(const CsvRecord& record, DesignInput input) const {
    const std::size_t at = positions_[static_cast<std::size_t>(input)];
    return at == absent ? std::string_view() : record[at];
  }
  // The id of a record, or nothing when the file has no id column or the
  // record is too short to hold it.
  bool idOf(const CsvRecord& record, std::string_view& id) const;

  // The positions of the columns passed through, in the file's order, and
  // their names as the header has them.
  std::span<const std::size_t> passedThrough() const { return passedThrough_; }
  std::string_view nameAt(std::size_t position) const { return headerNames_[position]; }
  // "columns passed through unread: ..."; false when there are none.
  bool describePassedThrough(std::string& text) const;

 private:
  static constexpr std::size_t absent = static_cast<std::size_t>(-1);
  std::array<std::size_t, designInputCount> positions_{};
  std::vector<std::string> headerNames_;
  std::vector<std::size_t> passedThrough_;
  std::size_t fieldCount_ = 0;
  UnitSystem units_ = UnitSystem::imperial;
};

// Fills `request` from a record that has the header's number of fields.  On
// the first input that is missing, does not read or is out of bounds (in the
// order of DesignInput, then the size of the grid), returns false with the
// reason in `error`.  The well's columns read as in batch mode.  The speeds
// run from min_spm up by spm_step to max_spm (reached when within a
// ten-thousandth of a step, to absorb the decimal step's rounding).  The
// units a design may be installed with are those of `catalog` that
// pumping_units names, or all of them; the tubing size is tubing_size or,
// left blank, the size of unanchored tubing.  The request comes back
// prepared for the search (prepareDesignRequest): stroke_lengths left blank
// are the crank-hole strokes of those units.
// The wave model's columns read as batch mode reads them into `wave`, when
// given (each blank takes batch mode's default).
bool readDesignRequest(const CsvRecord& record, const DesignLayout& layout,
                       std::span<const PumpingUnitRating> catalog, DesignRequest& request,
                       std::string& error, WaveInputs* wave = nullptr);
// The same over the whole unit catalog.
bool readDesignRequest(const CsvRecord& record, const DesignLayout& layout, DesignRequest& request,
                       std::string& error);

// The crank_rotation of a well: the direction the units its designs are
// installed with turn, or nothing for each unit's usual direction.  False
// with the reason when it is neither clockwise nor counterclockwise.
bool readDesignRotation(const CsvRecord& record, const DesignLayout& layout,
                        std::optional<Rotation>& rotation, std::string& error);

}  // namespace rodpump
