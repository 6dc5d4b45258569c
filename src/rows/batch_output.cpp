#include "rows/batch_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "columns/column_table.h"
#include "design/report_figures.h"
#include "design/well_inputs.h"
#include "search/tubing_fit.h"

namespace rodpump {

namespace {

// What one result column is written from: a case that was calculated, with
// the figures the results screen derives from it.
struct CalculatedCase {
  const CaseOutcome& outcome;
  const CaseRecords& records;
  ReportFigures figures;
  WaveRowFlags wave;
  std::string_view moreWarnings = {};            // a calling mode's own flags, after batch mode's
  std::optional<TubingFitCheck> tubingFit = {};  // against unanchored tubing
};

void writeWarnings(CsvWriter& writer, const CalculatedCase& c);

// A column is either a result field of the calculation, written as stored,
// or written by a function of its own.
struct ResultColumn {
  const char* name;
  float DesignResults::*result = nullptr;
  void (*write)(CsvWriter&, const CalculatedCase&) = nullptr;
};

constexpr ResultColumn leadingColumns[] = {
    {"warnings", nullptr, writeWarnings},
    {"in_range", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.boolean(c.outcome.inRange); }},
    {"method", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) {
       w.text(c.outcome.millsUsed ? "Mills" : "RP11L");
     }},
    {"Wr", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.records.rodString.Wr); }},
    {"Er", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.records.rodString.Er); }},
    {"Fc", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.records.rodString.Fc); }},
    {"topRodArea", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.records.topRodArea); }},
};

template <int size>
void writeFootage(CsvWriter& w, const CalculatedCase& c) {
  w.number(c.figures.rodFootage[size]);
}

// Footages follow the rod sizes, largest first, as the fractions do.
constexpr ResultColumn trailingColumns[] = {
    {"millsFactor", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) {
       if (c.outcome.millsUsed)
         w.number(c.records.results.millsFactor);
       else
         w.empty();
     }},
    {"allowableStress", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.figures.allowableStress); }},
    {"production80", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.number(c.figures.production80); }},
    {"footage_10_8", nullptr, writeFootage<0>},
    {"footage_9_8", nullptr, writeFootage<1>},
    {"footage_8_8", nullptr, writeFootage<2>},
    {"footage_7_8", nullptr, writeFootage<3>},
    {"footage_6_8", nullptr, writeFootage<4>},
    {"footage_5_8", nullptr, writeFootage<5>},
    {"footage_4_8", nullptr, writeFootage<6>},
    {"stressWarning", nullptr,
     [](CsvWriter& w, const CalculatedCase& c) { w.boolean(c.figures.stressWarning); }},
};
static_assert(std::size(trailingColumns) == 4 + rodSizeCount);

// Every result column in the order written: the leading ones, the result
// fields of every calculation, the trailing ones.
constexpr auto resultColumns = [] {
  std::array<ResultColumn,
             std::size(leadingColumns) + std::size(calculatedFields) + std::size(trailingColumns)>
      columns{};
  std::size_t n = 0;
  for (const ResultColumn& column : leadingColumns) columns[n++] = column;
  for (const DesignResultField& field : calculatedFields)
    columns[n++] = {field.name, field.member, nullptr};
  for (const ResultColumn& column : trailingColumns) columns[n++] = column;
  return columns;
}();
static_assert(outputColumnsFrom("warnings", resultColumns));

// The pump and rods checked against unanchored tubing, whose size its
// stretch constant tells; anchored tubing holds no size, so nothing.
std::optional<TubingFitCheck> tubingFitOf(const CaseRecords& records) {
  const std::optional<std::string_view> size =
      tubingSizeOfConstant(records.wellCase.tubingConstant);
  if (records.wellCase.tubingConstant == 0 || !size) return std::nullopt;
  float outsideDiameter = 0;
  std::from_chars(size->data(), size->data() + size->size(), outsideDiameter);
  return checkTubingFit(records, outsideDiameter);
}

// The inputs that some well has.  Beam pumps run from a few strokes a minute
// to about 20, short-stroke units at most about 30: 40 is beyond every one,
// and a well at 0 pumps nothing.  Produced liquids run from light oil (about
// 0.7, 70 degrees API) to heavy brine (about 1.2): 0.5 to 1.5 holds them all.
// The longest beam-unit strokes are about 300 in: 400 is beyond any.
struct WellRanges {
  float highestSpeed;  // strokes/min; a speed must be above 0 too
  float lowestSpecificGravity;
  float highestSpecificGravity;
  float longestStroke;  // in
};
constexpr WellRanges wellRanges{40, 0.5f, 1.5f, 400};

// The flags of the warnings column, in the order they are written.
struct Warning {
  std::string_view name;
  bool (*raised)(const CalculatedCase&);
};
constexpr Warning warnings[] = {
    // Outside the charts: the Mills method replaced loads, torque and power.
    {"mills", [](const CalculatedCase& c) { return c.outcome.millsUsed; }},
    // Outside the charts, yet a unit type other than 1 or 2 takes no Mills
    // method: the RP 11L figures are read off the charts beyond their range.
    {"outside_charts",
     [](const CalculatedCase& c) { return !c.outcome.inRange && !c.outcome.millsUsed; }},
    {"rod_stress_over_allowable", [](const CalculatedCase& c) { return c.figures.stressWarning; }},
    // The rods go into compression on the downstroke.
    {"negative_minimum_load",
     [](const CalculatedCase& c) { return c.records.results.minimumLoad < 0; }},
    // The tubing stretch takes more than the whole stroke.
    {"negative_plunger_stroke",
     [](const CalculatedCase& c) { return c.records.results.plungerStroke < 0; }},
    {"negative_production", [](const CalculatedCase& c) { return c.figures.production80 < 0; }},
    // Faster than the string's first natural frequency (N'/No' above 1): no
    // beam pump runs a string there, so the figures describe no real well.
    {"speed_above_natural_frequency",
     [](const CalculatedCase& c) { return c.records.results.nPrimeOverNoPrime > 1; }},
    {"plunger_exceeds_tubing",
     [](const CalculatedCase& c) { return c.tubingFit && c.tubingFit->plungerExceedsTubing; }},
    {"coupling_exceeds_tubing",
     [](const CalculatedCase& c) { return c.tubingFit && c.tubingFit->couplingExceedsTubing; }},
    // A damping factor above 1: no rod string in a well is damped that much,
    // so the wave model's figures describe no real well.
    {"damping_above_one", [](const CalculatedCase& c) { return c.wave.dampingAboveOne; }},
    // The wave model's peak net torque or peak load is above the unit's rating.
    {"wave_over_rating", [](const CalculatedCase& c) { return c.wave.overRating; }},
    // Inputs that no well has.  The calculation takes them as the
    // interactive program takes what is typed, and these say so.
    {"speed_out_of_range",
     [](const CalculatedCase& c) {
       const float speed = c.records.wellCase.strokesPerMinute;
       return !(speed > 0 && speed <= wellRanges.highestSpeed);
     }},
    {"specific_gravity_out_of_range",
     [](const CalculatedCase& c) {
       const float gravity = c.records.wellCase.specificGravity;
       return !(gravity >= wellRanges.lowestSpecificGravity &&
                gravity <= wellRanges.highestSpecificGravity);
     }},
    {"stroke_above_400_in",
     [](const CalculatedCase& c) {
       return !(c.records.wellCase.strokeLength <= wellRanges.longestStroke);
     }},
    {"unknown_unit_type",
     [](const CalculatedCase& c) {
       return c.records.wellCase.unitType != 1 && c.records.wellCase.unitType != 2;
     }},
    {"negative_allowable_stress",
     [](const CalculatedCase& c) { return c.figures.allowableStress < 0; }},
};

// Every flag at once, with the separators between them.
constexpr std::size_t longestWarnings = [] {
  std::size_t length = 0;
  for (const Warning& warning : warnings) length += warning.name.size() + 1;
  return length;
}();

void writeWarnings(CsvWriter& writer, const CalculatedCase& c) {
  // A buffer on the stack: the column costs no allocation.
  std::array<char, longestWarnings> text;
  std::size_t length = 0;
  for (const Warning& warning : warnings) {
    if (!warning.raised(c)) continue;
    if (length > 0) text[length++] = ';';
    warning.name.copy(text.data() + length, warning.name.size());
    length += warning.name.size();
  }
  const std::string_view flags(text.data(), length);
  if (c.moreWarnings.empty())
    writer.text(flags);
  else
    writer.text(std::string(flags).append(flags.empty() ? "" : ";").append(c.moreWarnings));
}

void writeId(CsvWriter& writer, const BatchRowId& id) {
  if (id.hasText)
    writer.text(id.text);
  else
    writer.wholeNumber(id.rowNumber);
}

// The input fields as read: data, written as they came (CSV-quoted where
// needed, control characters and all), so the row reads back to the input.
// A record read as plain fields needs no look at its bytes.
void writeInputColumns(CsvWriter& writer, const BatchLayout& layout, const CsvRecord& record) {
  if (record.plainFields()) {
    for (const std::size_t position : layout.echoedPositions())
      writer.plainText(position < record.size() ? record[position] : std::string_view());
    return;
  }
  for (const std::size_t position : layout.echoedPositions())
    writer.text(position < record.size() ? record[position] : std::string_view());
}

// The wave model's figures, in the order written; an empty value is an
// empty field (a loading against a rating the unit does not have).
struct WaveColumn {
  const char* name;
  std::optional<float> (*value)(const WaveResult&);
};
template <float WaveResult::*figure>
std::optional<float> waveFigure(const WaveResult& r) {
  return r.*figure;
}
template <std::optional<float> WaveResult::*figure>
std::optional<float> optionalWaveFigure(const WaveResult& r) {
  return r.*figure;
}
constexpr WaveColumn waveResultColumns[] = {
    {"wave_peakLoad", waveFigure<&WaveResult::peakLoad>},
    {"wave_minimumLoad", waveFigure<&WaveResult::minimumLoad>},
    {"wave_peakTorque", waveFigure<&WaveResult::peakTorque>},
    {"wave_polishedRodHorsepower", waveFigure<&WaveResult::polishedRodHorsepower>},
    {"wave_grossPlungerStroke", waveFigure<&WaveResult::grossPlungerStroke>},
    {"wave_plungerStroke", waveFigure<&WaveResult::netPlungerStroke>},
    {"wave_pumpDisplacement", waveFigure<&WaveResult::pumpDisplacement>},
    {"wave_maximumStress", waveFigure<&WaveResult::maximumStress>},
    {"wave_minimumStress", waveFigure<&WaveResult::minimumStress>},
    {"wave_strokeLength", waveFigure<&WaveResult::strokeLength>},
    {"wave_counterbalanceMoment",
     [](const WaveResult& r) -> std::optional<float> {
       return static_cast<float>(r.counterbalanceMoment);
     }},
    {"wave_counterbalanceEffect", waveFigure<&WaveResult::counterbalanceEffect>},
    {"wave_gearboxLoading", optionalWaveFigure<&WaveResult::gearboxLoading>},
    {"wave_structureLoading", optionalWaveFigure<&WaveResult::structureLoading>},
    {"wave_rodLoading", optionalWaveFigure<&WaveResult::rodLoading>},
    {"wave_dischargePressure", waveFigure<&WaveResult::dischargePressure>},
    {"wave_intakePressure", waveFigure<&WaveResult::intakePressure>},
};
static_assert(outputColumnsFrom("wave_peakLoad", waveResultColumns));

void writeRowStart(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                   const CsvRecord& record, std::string_view error) {
  writeId(writer, id);
  writeInputColumns(writer, layout, record);
  writeErrorColumn(writer, record, error);
}

}  // namespace

void appendLineReference(std::string& text, std::uint64_t line) {
  text.append("line ").append(std::to_string(line)).append(": ");
}

void writeErrorColumn(CsvWriter& writer, const CsvRecord& record, std::string_view error) {
  if (error.empty()) {
    writer.empty();
    return;
  }
  std::string text;
  appendLineReference(text, record.line());
  text.append(error);
  writer.text(text);
}

std::string failedRowSummary(std::string_view what, std::uint64_t failed, std::uint64_t records,
                             std::uint64_t firstFailedLine) {
  std::string text(what);
  text.append(": ")
      .append(std::to_string(failed))
      .append(" of ")
      .append(std::to_string(records))
      .append(records == 1 ? " data record" : " data records")
      .append(", the first on line ")
      .append(std::to_string(firstFailedLine))
      .append(" (see the error column)");
  return text;
}

std::size_t waveColumnCount() { return std::size(waveResultColumns); }

void writeWaveColumnNames(CsvWriter& writer) {
  for (const WaveColumn& column : waveResultColumns) writer.text(column.name);
}

void writeWaveColumns(CsvWriter& writer, const WaveResult& result) {
  for (const WaveColumn& column : waveResultColumns) {
    if (const std::optional<float> value = column.value(result))
      writer.number(*value);
    else
      writer.empty();
  }
}

void writeEmptyWaveColumns(CsvWriter& writer) {
  for (std::size_t i = 0; i < std::size(waveResultColumns); ++i) writer.empty();
}

bool waveColumnsAreFinite(const WaveResult& result) {
  return std::all_of(std::begin(waveResultColumns), std::end(waveResultColumns),
                     [&](const WaveColumn& column) {
                       const std::optional<float> value = column.value(result);
                       return !value || std::isfinite(*value);
                     });
}

std::size_t resultColumnCount() { return resultColumns.size(); }

void writeResultColumnNames(CsvWriter& writer) {
  for (const ResultColumn& column : resultColumns) writer.text(column.name);
}

void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        WaveRowFlags wave) {
  writeResultColumns(writer, outcome, records, wave, {});
}

void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        std::string_view moreWarnings) {
  writeResultColumns(writer, outcome, records, WaveRowFlags{}, moreWarnings);
}

void writeResultColumns(CsvWriter& writer, const CaseOutcome& outcome, const CaseRecords& records,
                        WaveRowFlags wave, std::string_view moreWarnings) {
  // The tubing fit once for the row: two of the warnings ask it.
  const CalculatedCase c{
      outcome, records,      reportFigures(records.wellCase, records.rodString, records.results),
      wave,    moreWarnings, tubingFitOf(records)};
  for (const ResultColumn& column : resultColumns) {
    if (column.result != nullptr)
      writer.number(records.results.*column.result);
    else
      column.write(writer, c);
  }
}

void writeEmptyResultColumns(CsvWriter& writer) {
  for (std::size_t i = 0; i < resultColumns.size(); ++i) writer.empty();
}

void writeBatchHeader(CsvWriter& writer, const BatchLayout& layout, bool waveColumns,
                      bool cardFileColumn) {
  writer.text("id");
  for (const std::size_t position : layout.echoedPositions()) writer.text(layout.nameAt(position));
  writer.text("error");
  writeResultColumnNames(writer);
  if (waveColumns) writeWaveColumnNames(writer);
  if (cardFileColumn) writer.text("card_file");
  writer.endRecord();
}

void writeBatchResults(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                       const CsvRecord& record, const CaseOutcome& outcome,
                       const CaseRecords& records) {
  writeRowStart(writer, id, layout, record, {});
  writeResultColumns(writer, outcome, records);
  writer.endRecord();
}

void writeBatchWaveResults(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                           const CsvRecord& record, const CaseOutcome& outcome,
                           const CaseRecords& records, const WaveResult* wave,
                           std::string_view waveError, const std::string* cardFile,
                           WaveRowFlags flags) {
  writeRowStart(writer, id, layout, record, wave != nullptr ? std::string_view() : waveError);
  writeResultColumns(writer, outcome, records, flags);
  if (wave != nullptr)
    writeWaveColumns(writer, *wave);
  else
    writeEmptyWaveColumns(writer);
  if (cardFile != nullptr) writer.text(*cardFile);
  writer.endRecord();
}

void writeBatchError(CsvWriter& writer, const BatchRowId& id, const BatchLayout& layout,
                     const CsvRecord& record, std::string_view error, bool waveColumns,
                     bool cardFileColumn) {
  writeRowStart(writer, id, layout, record, error);
  writeEmptyResultColumns(writer);
  if (waveColumns) writeEmptyWaveColumns(writer);
  if (cardFileColumn) writer.empty();
  writer.endRecord();
}

std::vector<double> figureScalesOf(std::string_view header, UnitSystem units) {
  std::vector<double> scales;
  if (units == UnitSystem::imperial) return scales;
  // The header's names as CSV: a name of the file's own may be quoted and
  // hold commas and doubled quotes.
  std::string name;
  bool quoted = false;
  auto endName = [&] {
    scales.push_back(fromImperial(quantityOfColumn(name), units));
    name.clear();
  };
  for (std::size_t i = 0; i < header.size(); ++i) {
    const char c = header[i];
    if (quoted) {
      if (c != '"')
        name += c;
      else if (i + 1 < header.size() && header[i + 1] == '"')
        name += header[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      endName();
    } else if (c == '\n') {
      break;
    } else {
      name += c;
    }
  }
  endName();
  return scales;
}

}  // namespace rodpump
