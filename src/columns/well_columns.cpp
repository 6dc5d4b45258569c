#include "columns/well_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "design/well_inputs.h"
#include "text/decimal_number.h"
#include "text/shortest_float.h"
#include "text/visible_text.h"

namespace rodpump {

std::string_view trimBlanks(std::string_view text) {
  // Fields are short and seldom padded: a look at either end settles most.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && blank(*first)) ++first;
  while (last != first && blank(last[-1])) --last;
  return std::string_view(first, static_cast<std::size_t>(last - first));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

std::string_view nameOf(BatchInput input) {
  return wellCaseColumns[static_cast<std::size_t>(input)].name;
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Names as a message lists them: "a"; "a" and "b"; "a", "b" and "c".
void appendNameList(std::string& out, const std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += '"';
    appendVisible(out, names[i]);
    out += '"';
  }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void appendQuoted(std::string& out, std::string_view name) {
  out += '"';
  appendVisible(out, name);
  out += '"';
}

// Sets a label the row fills in, copying only when it differs from the row
// before's: most rows repeat their neighbours' rod type and tubing.
void setLabel(std::string& label, std::string_view text) {
  if (label != text) label.assign(text);
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
  // Three rows of the distance table: two back for a transposition.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lowerAscii(a[i - 1]) == lowerAscii(b[j - 2]) &&
          lowerAscii(a[i - 2]) == lowerAscii(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string_view resembledName(std::string_view rawName, std::span<const std::string_view> known) {
  const std::string_view name = trimBlanks(rawName);
  constexpr std::size_t mostEdits = 2;
  constexpr std::size_t shortestCutOff = 4;
  std::string_view nearest;
  std::size_t nearestDistance = mostEdits + 1;
  for (const std::string_view column : known) {
    std::size_t distance = editDistance(name, column);
    if (distance == 0 || 2 * distance >= column.size()) distance = mostEdits + 1;
    const bool cutOff = name.size() >= shortestCutOff && 2 * name.size() >= column.size() &&
                        name.size() < column.size() &&
                        equalIgnoringCase(name, column.substr(0, name.size()));
    if (cutOff) distance = std::min(distance, mostEdits);
    if (distance < nearestDistance) {
      nearest = column;
      nearestDistance = distance;
    }
  }
  return nearest;
}

const OutputColumnDefinition* outputColumnNamed(std::string_view rawName) {
  const std::string_view name = trimBlanks(rawName);
  for (const OutputColumnDefinition& column : outputColumns)
    if (equalIgnoringCase(name, column.name)) return &column;
  return nullptr;
}

bool runWrites(const OutputColumnDefinition& column, std::uint8_t mode, bool cardFiles) {
  if ((column.writtenBy & mode) == 0) return false;
  return cardFiles || (column.name != "card_file" && column.name != "sheet_file");
}

std::uint8_t outputsReadBackBy(std::uint8_t mode) {
  if (mode & diagnoseMode) return batchMode | waveMode | diagnoseMode;
  if (mode & (batchMode | waveMode)) return batchMode | waveMode | designMode;
  return 0;
}

bool isOutputOf(std::span<const std::string_view> names, std::uint8_t readBack) {
  auto has = [&](std::string_view wanted) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      return equalIgnoringCase(trimBlanks(name), wanted);
    });
  };
  // Every column of a group: the result columns that every mode that
  // calculates cases writes, or the figures of the diagnosis.
  auto hasGroup = [&](std::uint8_t writtenBy) {
    bool any = false;
    for (const OutputColumnDefinition& column : outputColumns) {
      if (column.writtenBy != writtenBy || column.name == "sheet_file") continue;
      if (!has(column.name)) return false;
      any = true;
    }
    return any;
  };
  if (!has("error")) return false;
  if ((readBack & (batchMode | waveMode | designMode)) && hasGroup(resultModes)) return true;
  return (readBack & diagnoseMode) && hasGroup(diagnoseMode);
}

bool HeaderProblems::describe(std::string& problem) const {
  problem.clear();
  if (!nearMisses.empty()) {
    std::vector<std::string_view> given, meant;
    for (const auto& [name, column] : nearMisses) {
      given.push_back(name);
      meant.push_back(column);
    }
    appendNameList(problem, given);
    problem.append(given.size() == 1 ? " is not a column rodpump reads; did you mean "
                                     : " are not columns rodpump reads; did you mean ");
    appendNameList(problem, meant);
    problem += '?';
  }
  if (!refused.empty()) {
    if (!problem.empty()) problem.append("; ");
    problem.append(refused.size() == 1 ? "unknown column " : "unknown columns ");
    appendNameList(problem, refused);
  }
  if (!written.empty()) {
    if (!problem.empty()) problem.append("; ");
    appendNameList(problem, written);
    problem.append(written.size() == 1 ? " is a column rodpump writes itself; rename it"
                                       : " are columns rodpump writes itself; rename them");
    problem.append(" (say \"");
    appendVisible(problem, written.front());
    problem.append("_given\")");
  }
  if (!problem.empty()) return true;
  if (!repeated.empty()) {
    problem.assign("column ");
    appendQuoted(problem, repeated);
    problem.append(" appears twice");
    return true;
  }
  if (!missing.empty()) {
    problem.assign(missing.size() == 1 ? "missing column " : "missing columns ");
    appendNameList(problem, missing);
    return true;
  }
  return false;
}

void describePassedThrough(std::string& text, std::span<const std::string> names,
                           std::span<const std::size_t> positions) {
  std::vector<std::string_view> shown;
  for (const std::size_t position : positions) shown.push_back(trimBlanks(names[position]));
  text.assign(shown.size() == 1 ? "column passed through unread: "
                                : "columns passed through unread: ");
  appendNameList(text, shown);
}

void describeReplaced(std::string& text, std::span<const std::string> names,
                      std::span<const std::size_t> positions) {
  std::vector<std::string_view> shown;
  for (const std::size_t position : positions) shown.push_back(trimBlanks(names[position]));
  text.assign("rodpump's own output read back: ");
  text.append(shown.size() == 1 ? "its column " : "its columns ");
  appendNameList(text, shown);
  text.append(shown.size() == 1 ? " is written anew by this run, once, in its place"
                                : " are written anew by this run, each once, in their places");
}

bool readNumberField(std::string_view field, std::string_view column, float& value,
                     std::string& error, double toImperial) {
  if (!readNumberField(field, column, value, error)) return false;
  if (toImperial == 1 || value == 0) return true;
  // The number again in double, so that the product is rounded once: 38.1
  // mm is then exactly the 1.5 in plunger the tables list.  The grammar is
  // the one readDecimalNumber has just accepted; strtod wants "e" and no "+".
  std::string text(trimBlanks(field));
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'e';
  const char* first = text.c_str();
  if (*first == '+') ++first;
  double number = 0;
  const auto [end, problem] = std::from_chars(first, text.c_str() + text.size(), number);
  if (problem != std::errc() || end != text.c_str() + text.size())
    number = value;  // a form from_chars does not take (".5e"): the float as read
  value = static_cast<float>(number * toImperial);
  return true;
}

bool readNumberField(std::string_view field, std::string_view column, float& value,
                     std::string& error) {
  const std::string_view text = trimBlanks(field);
  if (text.empty()) {
    error.assign("missing value for ").append(column);
    return false;
  }
  const DecimalNumber number = readDecimalNumber(text);
  if (number.outcome == DecimalOutcome::notANumber || number.length != text.size()) {
    error.assign(column).append(" is not a number: ");
    appendVisible(error, text);
    return false;
  }
  if (number.outcome == DecimalOutcome::overflow) {
    error.assign(column).append(" is outside the float range: ");
    appendVisible(error, text);
    return false;
  }
  value = number.value;
  return true;
}

bool readRodGrade(std::string_view rodTypeField, std::string_view tensileStrengthField,
                  WellCase& wellCase, std::string& error, UnitSystem units) {
  const std::string_view rodType = trimBlanks(rodTypeField);
  if (rodType.empty()) {
    error.assign("missing value for rod_type");
    return false;
  }
  if (const std::optional<float> strength = tensileStrengthOfGrade(rodType)) {
    wellCase.tensileStrength = *strength;
  } else if (isTypedStrengthGrade(rodType)) {
    if (trimBlanks(tensileStrengthField).empty()) {
      error.assign("missing value for tensile_strength (needed for rod type S)");
      return false;
    }
    if (!readNumberField(tensileStrengthField, nameOf(BatchInput::tensileStrength),
                         wellCase.tensileStrength, error,
                         toImperial(inputColumn("tensile_strength").quantity, units)))
      return false;
  } else {
    constexpr const InputColumnDefinition& column = inputColumn("rod_type");
    error.assign(column.name).append(" is not ").append(column.rule).append(": ");
    appendVisible(error, rodType);
    return false;
  }
  setLabel(wellCase.rodType, rodType);
  return true;
}

bool readTubing(std::string_view tubingField, WellCase& wellCase, std::string& error) {
  const std::string_view tubing = trimBlanks(tubingField);
  if (tubing.empty()) {
    error.assign("missing value for tubing");
    return false;
  }
  if (equalIgnoringCase(tubing, "anchored")) {
    setLabel(wellCase.tubingLabel, "Anchored");
    wellCase.tubingConstant = 0;
  } else if (const std::optional<float> constant = tubingConstantOfSize(tubing)) {
    setLabel(wellCase.tubingLabel, "Not anchored");
    wellCase.tubingConstant = *constant;
  } else {
    error.assign("tubing is not anchored or one of ").append(listedTubingSizes()).append(": ");
    appendVisible(error, tubing);
    return false;
  }
  return true;
}

BatchLayout::BatchLayout(std::span<const InputColumn> columns, std::span<const InputColumn> refused)
    : columns_(columns), refused_(refused), positions_(columns.size(), absent) {
  wellPositions_.fill(absent);
  setUnits(UnitSystem::imperial);
}

void BatchLayout::setOutput(std::uint8_t mode, bool cardFiles) {
  outputMode_ = mode;
  cardFiles_ = cardFiles;
}

void BatchLayout::setUnits(UnitSystem units) {
  units_ = units;
  auto factorOf = [&](std::string_view name) {
    const InputColumnDefinition* column = inputColumnNamed(name);
    return column == nullptr ? 1.0 : rodpump::toImperial(column->quantity, units);
  };
  toImperial_.clear();
  for (const InputColumn& column : columns_) toImperial_.push_back(factorOf(column.name));
  for (std::size_t input = 0; input < batchInputCount; ++input)
    wellToImperial_[input] = factorOf(wellCaseColumns[input].name);
}

bool BatchLayout::readHeader(const CsvRecord& header, std::string& problem) {
  std::fill(positions_.begin(), positions_.end(), absent);
  fieldCount_ = header.size();
  columnAt_.assign(header.size(), absent);
  headerNames_.clear();
  echoed_.clear();
  passedThrough_.clear();

  // A second mark, e.g. from files joined with cat, would otherwise make the
  // first name an unknown column whose quotes seem to hold the right name.
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string_view name = header[i];
    if (name.find(byteOrderMark) == std::string_view::npos) continue;
    std::string shown;
    for (std::size_t at; (at = name.find(byteOrderMark)) != std::string_view::npos;) {
      shown.append(name.substr(0, at));
      name.remove_prefix(at + byteOrderMark.size());
    }
    shown.append(name);
    problem.assign("a byte order mark inside the file (a second one?), at the column \"");
    appendVisible(problem, trimBlanks(shown));
    problem += '"';
    return false;
  }

  std::vector<std::string_view> known;
  for (const InputColumn& column : columns_) known.push_back(column.name);
  for (const InputColumn& column : refused_) known.push_back(column.name);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < header.size(); ++i) names.push_back(header[i]);
  const bool readBack = isOutputOf(names, outputsReadBackBy(outputMode_));
  replaced_.clear();
  HeaderProblems problems;
  for (std::size_t i = 0; i < header.size(); ++i) {
    headerNames_.emplace_back(header[i]);
    const std::string_view name = trimBlanks(header[i]);
    std::size_t column = 0;
    while (column < columns_.size() && !equalIgnoringCase(name, columns_[column].name)) ++column;
    if (column == columns_.size()) {
      const OutputColumnDefinition* output = outputColumnNamed(name);
      if (output != nullptr && readBack) {
        // An earlier run's column: this run's own written anew, another
        // mode's (a design's rank, its unit) passed on.
        if (runWrites(*output, outputMode_, cardFiles_))
          replaced_.push_back(i);
        else
          passedThrough_.push_back(i);
      } else if (std::any_of(refused_.begin(), refused_.end(), [&](const InputColumn& other) {
                   return equalIgnoringCase(name, other.name);
                 }))
        problems.refused.push_back(name);
      else if (output != nullptr)
        problems.written.push_back(name);
      else if (const std::string_view meant = resembledName(name, known); !meant.empty())
        problems.nearMisses.emplace_back(name, meant);
      else
        passedThrough_.push_back(i);
      continue;
    }
    if (positions_[column] != absent) {
      if (problems.repeated.empty()) problems.repeated = columns_[column].name;
      continue;
    }
    positions_[column] = i;
    columnAt_[i] = column;
  }
  for (std::size_t column = 0; column < columns_.size(); ++column)
    if (columns_[column].required && positions_[column] == absent)
      problems.missing.push_back(columns_[column].name);
  if (problems.describe(problem)) return false;

  for (std::size_t input = 0; input < batchInputCount; ++input) {
    const std::string_view name = wellCaseColumns[input].name;
    wellPositions_[input] = absent;
    for (std::size_t column = 0; column < columns_.size(); ++column)
      if (columns_[column].name == name) wellPositions_[input] = positions_[column];
  }
  idPosition_ = wellPositions_[static_cast<std::size_t>(BatchInput::id)];
  for (std::size_t i = 0; i < header.size(); ++i)
    if (i != idPosition_ && std::find(replaced_.begin(), replaced_.end(), i) == replaced_.end())
      echoed_.push_back(i);
  return true;
}

bool BatchLayout::describeReplaced(std::string& text) const {
  if (replaced_.empty()) return false;
  rodpump::describeReplaced(text, headerNames_, replaced_);
  return true;
}

bool BatchLayout::describePassedThrough(std::string& text) const {
  if (passedThrough_.empty()) return false;
  rodpump::describePassedThrough(text, headerNames_, passedThrough_);
  return true;
}

bool BatchLayout::idOf(const CsvRecord& record, std::string_view& id) const {
  if (idPosition_ == absent || idPosition_ >= record.size()) return false;
  id = record[idPosition_];
  return true;
}

namespace {

// Every input of `wellCase` back to that of a fresh WellCase, keeping the
// labels' storage; a failed row leaves no label of an earlier one.
void clearWellCase(WellCase& wellCase) {
  std::string unitLabel = std::move(wellCase.unitLabel);
  std::string rodType = std::move(wellCase.rodType);
  std::string tubingLabel = std::move(wellCase.tubingLabel);
  unitLabel.clear();
  rodType.clear();
  tubingLabel.clear();
  wellCase = WellCase{};
  wellCase.unitLabel = std::move(unitLabel);
  wellCase.rodType = std::move(rodType);
  wellCase.tubingLabel = std::move(tubingLabel);
}

bool readFilledWellCase(const CsvRecord& record, const BatchLayout& layout, WellCase& wellCase,
                        std::string& error, const UnitDefaults* unitDefaults) {
  struct NumberInput {
    BatchInput input;
    float WellCase::*field;
  };
  constexpr NumberInput numbersBeforeRodType[] = {
      {BatchInput::unitType, &WellCase::unitType},
      {BatchInput::pumpDepth, &WellCase::pumpDepth},
      {BatchInput::fluidLevel, &WellCase::fluidLevel},
      {BatchInput::plungerDiameter, &WellCase::plungerDiameter},
      {BatchInput::strokeLength, &WellCase::strokeLength},
      {BatchInput::strokesPerMinute, &WellCase::strokesPerMinute},
      {BatchInput::specificGravity, &WellCase::specificGravity},
      {BatchInput::rodNumber, &WellCase::rodNumber},
  };
  for (const NumberInput& number : numbersBeforeRodType) {
    const std::string_view field = layout.field(record, number.input);
    if (unitDefaults != nullptr && trimBlanks(field).empty()) {
      if (number.input == BatchInput::strokeLength && unitDefaults->fillsStrokeAndUnitType) {
        wellCase.strokeLength = unitDefaults->strokeLength;
        continue;
      }
      if (number.input == BatchInput::unitType && unitDefaults->fillsStrokeAndUnitType) {
        wellCase.unitType = unitDefaults->unitType;
        continue;
      }
      if (number.input == BatchInput::rodNumber && unitDefaults->rodNumberMayBeBlank) {
        wellCase.rodNumber = 0;
        continue;
      }
    }
    if (!readNumberField(field, nameOf(number.input), wellCase.*number.field, error,
                         layout.toImperial(number.input)))
      return false;
  }
  setLabel(wellCase.unitLabel, unitLabelOf(wellCase.unitType));

  return readRodGrade(layout.field(record, BatchInput::rodType),
                      layout.field(record, BatchInput::tensileStrength), wellCase, error,
                      layout.units()) &&
         readTubing(layout.field(record, BatchInput::tubing), wellCase, error);
}

}  // namespace

bool readWellCase(const CsvRecord& record, const BatchLayout& layout, WellCase& wellCase,
                  std::string& error, const UnitDefaults* unitDefaults) {
  // The numbers and labels are set in place: a row reads without allocating
  // and keeps the labels of the row before where they repeat.
  wellCase.date.clear();
  wellCase.operatorName.clear();
  wellCase.wellName.clear();
  if (readFilledWellCase(record, layout, wellCase, error, unitDefaults)) return true;
  clearWellCase(wellCase);
  return false;
}

namespace {

std::string_view waveField(const CsvRecord& record, const BatchLayout& layout, WaveInput input) {
  return layout.field(record, static_cast<std::size_t>(input));
}

std::string_view waveColumnName(WaveInput input) {
  return waveCaseColumns[static_cast<std::size_t>(input)].name;
}

// "COLUMN must be ...: FIELD", the field made visible.
bool refuseWaveField(const CsvRecord& record, const BatchLayout& layout, WaveInput input,
                     std::string_view rule, std::string& error) {
  error.assign(waveColumnName(input)).append(" must be ").append(rule).append(": ");
  appendVisible(error, trimBlanks(waveField(record, layout, input)));
  return false;
}

}  // namespace

bool readPumpingUnit(const CsvRecord& record, const BatchLayout& layout, const UnitCatalog& catalog,
                     std::optional<SurfaceUnit>& unit, int& crankHole, std::string& error) {
  return readPumpingUnit(waveField(record, layout, WaveInput::pumpingUnit),
                         waveField(record, layout, WaveInput::crankHole),
                         waveField(record, layout, WaveInput::crankRotation), catalog, unit,
                         crankHole, error);
}

bool readCrankRotation(std::string_view field, std::optional<Rotation>& rotation,
                       std::string& error) {
  rotation.reset();
  const std::string_view text = trimBlanks(field);
  if (text.empty()) return true;
  if (equalIgnoringCase(text, "clockwise")) {
    rotation = Rotation::clockwise;
  } else if (equalIgnoringCase(text, "counterclockwise")) {
    rotation = Rotation::counterclockwise;
  } else {
    error.assign(waveColumnName(WaveInput::crankRotation))
        .append(" must be ")
        .append(definitionOf(WaveInput::crankRotation).rule)
        .append(": ");
    appendVisible(error, text);
    return false;
  }
  return true;
}

bool readPumpingUnit(std::string_view pumpingUnit, std::string_view crankHoleField,
                     std::string_view crankRotationField, const UnitCatalog& catalog,
                     std::optional<SurfaceUnit>& unit, int& crankHole, std::string& error) {
  unit.reset();
  crankHole = 1;
  const std::string_view designation = trimBlanks(pumpingUnit);
  const std::string_view holeField = trimBlanks(crankHoleField);
  if (!holeField.empty()) {
    float hole = 0;
    if (!readNumberField(holeField, waveColumnName(WaveInput::crankHole), hole, error))
      return false;
    if (!definitionOf(WaveInput::crankHole).bounds.holds(hole) || hole != std::floor(hole)) {
      error.assign(waveColumnName(WaveInput::crankHole))
          .append(" must be ")
          .append(definitionOf(WaveInput::crankHole).rule)
          .append(": ");
      appendVisible(error, holeField);
      return false;
    }
    crankHole = static_cast<int>(hole);
  }
  std::optional<Rotation> rotation;
  if (!readCrankRotation(crankRotationField, rotation, error)) return false;
  if (designation.empty()) {
    if (holeField.empty() && !rotation) return true;
    error.assign(holeField.empty() ? "crank_rotation" : "crank_hole")
        .append(" needs a pumping_unit: a row without one runs in simple harmonic motion");
    return false;
  }
  UnitsOutcome<SurfaceUnit> found = catalog.surfaceUnit(designation, crankHole, rotation);
  if (!found.ok()) {
    const UnitsError& why = found.error();
    error.assign(why.reason == UnitsFault::noSuchCrankHole ? "crank_hole: " : "pumping_unit: ");
    appendVisible(error, why.message);
    if (why.reason != UnitsFault::noSuchCrankHole)
      error.append(" (rodpump --units lists the catalog)");
    return false;
  }
  unit = std::move(found.value());
  return true;
}

UnitDefaults unitDefaultsOf(const SurfaceUnit& unit) {
  UnitDefaults defaults;
  defaults.strokeLength = static_cast<float>(unit.kinematics.stroke());
  defaults.unitType = unit.kinematics.geometry().lever == LeverClass::classI ? 1.0f : 2.0f;
  return defaults;
}

bool agreesWithUnit(const WellCase& wellCase, const SurfaceUnit& unit, int crankHole,
                    std::string& error) {
  const UnitDefaults expected = unitDefaultsOf(unit);
  const double unitStroke = unit.kinematics.stroke();
  auto appendUnit = [&] {
    appendVisible(error, unit.designation);
    error.append(" on crank hole ").append(std::to_string(crankHole));
  };
  if (!(std::abs(wellCase.strokeLength - unitStroke) <= 0.01 * unitStroke)) {
    error.assign("stroke_length ");
    appendShortestFloat(error, wellCase.strokeLength);
    error.append(" in is more than 1 % off the ");
    appendShortestFloat(error, expected.strokeLength);
    error.append(" in stroke of ");
    appendUnit();
    error.append(" (leave stroke_length blank to take the unit's)");
    return false;
  }
  if (wellCase.unitType != expected.unitType) {
    error.assign("unit_type ");
    appendShortestFloat(error, wellCase.unitType);
    error.append(" contradicts ");
    appendVisible(error, unit.designation);
    error.append(expected.unitType == 1.0f ? ", a Class I unit (unit_type 1)"
                                           : ", a Class III unit (unit_type 2)");
    return false;
  }
  return true;
}

bool readWaveInputs(const CsvRecord& record, const BatchLayout& layout, WaveInputs& inputs,
                    std::string& error) {
  inputs = WaveInputs{};
  // Reads a field into `value` when it is not blank and holds it to the
  // column's bounds; false when it does not read as a number or breaks them.
  // A blank keeps the default, which the bounds hold.
  auto read = [&](WaveInput input, float& value, bool& given) {
    const std::string_view field = waveField(record, layout, input);
    given = !trimBlanks(field).empty();
    const std::size_t at = static_cast<std::size_t>(input);
    if (given &&
        !readNumberField(field, waveColumnName(input), value, error, layout.toImperial(at)))
      return false;
    const InputColumnDefinition& column = definitionOf(input);
    if (column.bounds.holds(value)) return true;
    std::string rule(column.rule);
    if (const std::string_view unit = unitLabel(column.quantity, layout.units()); !unit.empty())
      rule.append(" (").append(unit).append(")");
    return refuseWaveField(record, layout, input, rule, error);
  };
  bool given = false;
  if (!read(WaveInput::damping, inputs.damping, given) ||
      !read(WaveInput::pumpFillage, inputs.pumpFillage, given))
    return false;
  float moment = 0;
  if (!read(WaveInput::counterbalanceMoment, moment, given)) return false;
  if (given) inputs.counterbalanceMoment = moment;
  if (!read(WaveInput::serviceFactor, inputs.serviceFactor, given) ||
      !read(WaveInput::tubingPressure, inputs.tubingPressure, given) ||
      !read(WaveInput::casingPressure, inputs.casingPressure, given))
    return false;
  float intake = 0;
  if (!read(WaveInput::pumpIntakePressure, intake, given)) return false;
  if (given) inputs.pumpIntakePressure = intake;
  if (!read(WaveInput::gasExponent, inputs.gasExponent, given)) return false;
  inputs.rodString = trimBlanks(waveField(record, layout, WaveInput::rodString));
  inputs.surveyFile = trimBlanks(waveField(record, layout, WaveInput::surveyFile));
  return read(WaveInput::rodFriction, inputs.rodFriction, given);
}

}  // namespace rodpump
