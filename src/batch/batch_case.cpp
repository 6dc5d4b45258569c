#include "batch/batch_case.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "design/well_inputs.h"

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
  return batchInputNames[static_cast<std::size_t>(input)];
}

std::optional<BatchInput> inputNamed(std::string_view name) {
  for (std::size_t i = 0; i < batchInputCount; ++i)
    if (equalIgnoringCase(name, batchInputNames[i])) return static_cast<BatchInput>(i);
  return std::nullopt;
}

void quoteName(std::string& out, std::string_view name) {
  out += '"';
  out += name;
  out += '"';
}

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
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem == std::errc::result_out_of_range) {
    error.assign(column).append(" is outside the float range: ").append(text);
    return false;
  }
  // from_chars also reads "inf" and "nan", which are no input of a well.
  if (problem != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    error.assign(column).append(" is not a number: ").append(text);
    return false;
  }
  return true;
}

bool BatchLayout::readHeader(const CsvRecord& header, std::string& problem) {
  positions_.fill(absent);
  fieldCount_ = header.size();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string_view name = trimBlanks(header[i]);
    const std::optional<BatchInput> input = inputNamed(name);
    if (!input) {
      problem.assign("unknown column ");
      quoteName(problem, name);
      return false;
    }
    std::size_t& at = positions_[static_cast<std::size_t>(*input)];
    if (at != absent) {
      problem.assign("column ");
      quoteName(problem, nameOf(*input));
      problem.append(" appears twice");
      return false;
    }
    at = i;
  }
  for (std::size_t i = 0; i < batchInputCount; ++i) {
    if (static_cast<BatchInput>(i) != BatchInput::id && positions_[i] == absent) {
      problem.assign("missing column ");
      quoteName(problem, batchInputNames[i]);
      return false;
    }
  }
  return true;
}

bool BatchLayout::idOf(const CsvRecord& record, std::string_view& id) const {
  const std::size_t at = position(BatchInput::id);
  if (at == absent || at >= record.size()) return false;
  id = record[at];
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
    if (!readNumber(tensileStrengthField, BatchInput::tensileStrength, wellCase.tensileStrength,
                    error))
      return false;
  } else {
    error.assign("rod_type is not K, C, D or S: ").append(rodType);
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
    error.assign("tubing is not anchored or one of ")
        .append(listedTubingSizes())
        .append(": ")
        .append(tubing);
    return false;
  }
  return true;
}

}  // namespace rodpump
