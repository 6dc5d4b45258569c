#include "search/design_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace rodpump {

namespace {

void appendNumber(std::string& text, float value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool prepareDesignRequest(DesignRequest& request, std::string& error) {
  if (request.tubingSize != 0 && findTubing(request.tubingSize) == nullptr) {
    error.assign("tubing_size ");
    appendNumber(error, request.tubingSize);
    error.append(" is not a tubing size known (");
    const char* separator = "";
    for (const TubingFitRow& row : tubingFitTable) {
      error.append(separator);
      appendNumber(error, row.outsideDiameter);
      separator = ", ";
    }
    error.append(" in)");
    return false;
  }
  // A conventional well (unit_type 1) is installed with a Class I unit, a front-lever well
  // (unit_type 2) with a Class III one.
  request.units = unitsOfClass(request.units, leverClassOfUnitType(request.well.unitType));
  if (request.strokeLengths.empty()) {
    request.strokeLengths = crankHoleStrokes(request.units);
    if (request.strokeLengths.empty()) {
      error.assign("no stroke lengths, and no pumping units whose crank holes give them");
      return false;
    }
  }
  return true;
}

bool readPumpType(std::string_view text, PumpType& pump, std::string& error) {
  const std::string_view name = trimBlanks(text);
  if (name.empty()) {
    pump = PumpType::insert;
    return true;
  }
  for (std::size_t i = 0; i < pumpTypeNames.size(); ++i) {
    const std::string_view known = pumpTypeNames[i];
    if (std::equal(name.begin(), name.end(), known.begin(), known.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      pump = static_cast<PumpType>(i);
      return true;
    }
  }
  error.assign("pump_type is not tubing or insert: ").append(name);
  return false;
}

}  // namespace rodpump
