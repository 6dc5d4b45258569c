#include "batch/batch_case.h"

#include <algorithm>
#include <optional>

#include "design/well_inputs.h"
#include "text/decimal_number.h"
#include "text/visible_text.h"

namespace rodpump {

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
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

// Reads the trimmed field of `input` into `value`; false with the reason in
// `error` when it is empty, not a number, or beyond the float range.
bool readNumber(std::string_view field, BatchInput input, float& value, std::string& error) {
  return readNumberField(field, nameOf(input), value, error);
}

}  // namespace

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
                  WellCase& wellCase, std::string& error) {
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
                         wellCase.tensileStrength, error))
      return false;
  } else {
    error.assign("rod_type is not K, C, D or S: ");
    appendVisible(error, rodType);
    return false;
  }
  wellCase.rodType = rodType;
  return true;
}

bool readTubing(std::string_view tubingField, WellCase& wellCase, std::string& error) {
  const std::string_view tubing = trimBlanks(tubingField);
  if (tubing.empty()) {
    error.assign("missing value for tubing");
    return false;
  }
  if (equalIgnoringCase(tubing, "anchored")) {
    wellCase.tubingLabel = "Anchored";
    wellCase.tubingConstant = 0;
  } else if (const std::optional<float> constant = tubingConstantOfSize(tubing)) {
    wellCase.tubingLabel = "Not anchored";
    wellCase.tubingConstant = *constant;
  } else {
    error.assign("tubing is not anchored or one of ").append(listedTubingSizes()).append(": ");
    appendVisible(error, tubing);
    return false;
  }
  return true;
}

BatchLayout::BatchLayout(std::span<const InputColumn> columns)
    : columns_(columns), positions_(columns.size(), absent) {
  wellPositions_.fill(absent);
}

bool BatchLayout::readHeader(const CsvRecord& header, std::string& problem) {
  std::fill(positions_.begin(), positions_.end(), absent);
  fieldCount_ = header.size();
  columnAt_.assign(header.size(), absent);
  echoed_.clear();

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

  std::vector<std::string_view> unknown;
  std::string_view repeated;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = trimBlanks(header[i]);
    std::size_t column = 0;
    while (column < columns_.size() && !equalIgnoringCase(name, columns_[column].name)) ++column;
    if (column == columns_.size()) {
      unknown.push_back(name);
      continue;
    }
    if (positions_[column] != absent) {
      if (repeated.empty()) repeated = columns_[column].name;
      continue;
    }
    positions_[column] = i;
    columnAt_[i] = column;
  }
  if (!unknown.empty()) {
    problem.assign(unknown.size() == 1 ? "unknown column " : "unknown columns ");
    appendNameList(problem, unknown);
    return false;
  }
  if (!repeated.empty()) {
    problem.assign("column \"").append(repeated).append("\" appears twice");
    return false;
  }
  std::vector<std::string_view> missing;
  for (std::size_t column = 0; column < columns_.size(); ++column)
    if (columns_[column].required && positions_[column] == absent)
      missing.push_back(columns_[column].name);
  if (!missing.empty()) {
    problem.assign(missing.size() == 1 ? "missing column " : "missing columns ");
    appendNameList(problem, missing);
    return false;
  }

  for (std::size_t input = 0; input < batchInputCount; ++input) {
    const std::string_view name = wellCaseColumns[input].name;
    wellPositions_[input] = absent;
    for (std::size_t column = 0; column < columns_.size(); ++column)
      if (columns_[column].name == name) wellPositions_[input] = positions_[column];
  }
  idPosition_ = wellPositions_[static_cast<std::size_t>(BatchInput::id)];
  for (std::size_t i = 0; i < header.size(); ++i)
    if (i != idPosition_) echoed_.push_back(i);
  return true;
}

bool BatchLayout::idOf(const CsvRecord& record, std::string_view& id) const {
  if (idPosition_ == absent || idPosition_ >= record.size()) return false;
  id = record[idPosition_];
  return true;
}

bool readWellCase(const CsvRecord& record, const BatchLayout& layout, WellCase& wellCase,
                  std::string& error) {
  wellCase = WellCase{};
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
    if (!readNumber(layout.field(record, number.input), number.input, wellCase.*number.field,
                    error))
      return false;
  }
  wellCase.unitLabel = unitLabelOf(wellCase.unitType);

  return readRodGrade(layout.field(record, BatchInput::rodType),
                      layout.field(record, BatchInput::tensileStrength), wellCase, error) &&
         readTubing(layout.field(record, BatchInput::tubing), wellCase, error);
}

bool readWaveInputs(const CsvRecord& record, const BatchLayout& layout, float& damping,
                    float& pumpFillage, std::string& error) {
  struct Setting {
    WaveInput input;
    float& value;
    float fallback;
  };
  const Setting settings[] = {{WaveInput::damping, damping, defaultDamping},
                              {WaveInput::pumpFillage, pumpFillage, defaultPumpFillage}};
  for (const Setting& setting : settings) {
    const std::size_t column = static_cast<std::size_t>(setting.input);
    const std::string_view field = layout.field(record, column);
    setting.value = setting.fallback;
    if (trimBlanks(field).empty()) continue;
    if (!readNumberField(field, waveCaseColumns[column].name, setting.value, error)) return false;
  }
  if (!(damping >= 0)) {
    error.assign("damping must be 0 or above: ");
    appendVisible(error,
                  trimBlanks(layout.field(record, static_cast<std::size_t>(WaveInput::damping))));
    return false;
  }
  if (!(pumpFillage > 0 && pumpFillage <= 1)) {
    error.assign("pump_fillage must be above 0 and at most 1: ");
    appendVisible(
        error, trimBlanks(layout.field(record, static_cast<std::size_t>(WaveInput::pumpFillage))));
    return false;
  }
  return true;
}

}  // namespace rodpump
