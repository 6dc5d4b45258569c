#include "search/design_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <tuple>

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

PairFit pairFit(const TubingFitRow* tubing, PumpType pump, float plungerDiameter,
                const RodStringData& rodString) {
  if (tubing == nullptr) return {};
  const std::optional<int> rod = largestRodEighths(rodString);
  const CouplingFit couplings = rod ? couplingFit(*rod, *tubing) : CouplingFit::fullSize;
  return {plungerDiameter <= largestPumpBore(*tubing, pump) && couplings != CouplingFit::none,
          couplings};
}

namespace {

bool listed(const std::vector<float>& list, float value) {
  return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
}

std::string lookedFor(const DesignRequest& request) {
  std::string text;
  const char* separator = "";
  if (!request.plungerDiameters.empty()) {
    text.append(request.plungerDiameters.size() == 1 ? "plunger_diameter " : "plunger_diameters ");
    for (std::size_t i = 0; i < request.plungerDiameters.size(); ++i) {
      if (i > 0) text.append(";");
      appendNumber(text, request.plungerDiameters[i]);
    }
    separator = " with ";
  }
  if (!request.rodNumbers.empty()) {
    text.append(separator).append(request.rodNumbers.size() == 1 ? "rod_number " : "rod_numbers ");
    for (std::size_t i = 0; i < request.rodNumbers.size(); ++i) {
      if (i > 0) text.append(";");
      appendNumber(text, request.rodNumbers[i]);
    }
  }
  return text;
}

const char* className(LeverClass lever) {
  return lever == LeverClass::classI ? "Class I" : "Class III";
}

// The pairs the plunger and rod lists allow, those that go into the tubing.
bool choosePairs(DesignRequest& request, std::string& error) {
  const TubingFitRow* tubing = request.tubingSize > 0 ? findTubing(request.tubingSize) : nullptr;
  request.pairs.clear();
  request.pairsOutsideTubing = 0;
  std::size_t allowed = 0;
  for (const RodPlunger& pair : rodPlungerPairs) {
    if (!listed(request.plungerDiameters, pair.plungerDiameter) ||
        !listed(request.rodNumbers, pair.rodNumber))
      continue;
    ++allowed;
    RodStringData data;
    lookupRodString(pair.rodNumber, pair.plungerDiameter, data);
    if (pairFit(tubing, request.pumpType, pair.plungerDiameter, data).fits)
      request.pairs.push_back(pair);
    else
      ++request.pairsOutsideTubing;
  }
  if (allowed == 0) {
    error = lookedFor(request).append(": no rod string of the table runs with that plunger");
    return false;
  }
  if (request.pairs.empty()) {
    error = lookedFor(request).append(": does not go into ");
    appendNumber(error, request.tubingSize);
    error.append(" in tubing with ")
        .append(request.pumpType == PumpType::tubing ? "a tubing pump" : "an insert pump")
        .append(" (largest plunger ");
    appendNumber(error, largestPumpBore(*tubing, request.pumpType));
    error.append(" in, or the rods' couplings do not pass)");
    return false;
  }
  return true;
}

bool strokeAskedFor(const std::vector<float>& strokes, double holeStroke) {
  return strokes.empty() || std::any_of(strokes.begin(), strokes.end(),
                                        [&](float s) { return holeGivesStroke(holeStroke, s); });
}

bool chooseInstallations(DesignRequest& request, std::string& error) {
  request.installations.clear();
  request.strokeStarts.clear();
  request.strokeUnitTypes.clear();
  const bool classUnitType = request.well.unitType == 0;
  if (request.units.empty()) {
    if (classUnitType) {
      error.assign("unit_type is blank, and there are no pumping units to take it from");
      return false;
    }
    // No unit to choose: each stroke asked for is an installation of its own.
    for (const float stroke : request.strokeLengths) {
      request.strokeStarts.push_back(request.installations.size());
      request.strokeUnitTypes.push_back(request.well.unitType);
      request.installations.push_back({0, 0, stroke});
    }
    request.strokeStarts.push_back(request.installations.size());
    if (request.installations.empty()) {
      error.assign("no stroke lengths, and no pumping units whose crank holes give them");
      return false;
    }
    return true;
  }
  for (std::size_t u = 0; u < request.units.size(); ++u) {
    const PumpingUnitRating& unit = request.units[u];
    if (request.crankHole > unit.holeCount && request.unitsNamed) {
      error.assign("crank_hole ").append(std::to_string(request.crankHole)).append(": ");
      error.append(unit.designation)
          .append(" has ")
          .append(std::to_string(unit.holeCount))
          .append(unit.holeCount == 1 ? " crank hole" : " crank holes");
      return false;
    }
    for (int hole = 1; hole <= unit.holeCount; ++hole) {
      if (request.crankHole != 0 && hole != request.crankHole) continue;
      const double stroke = unit.holeStrokes[static_cast<std::size_t>(hole - 1)];
      if (!strokeAskedFor(request.strokeLengths, stroke)) continue;
      request.installations.push_back({u, hole, static_cast<float>(stroke)});
    }
  }
  if (request.installations.empty()) {
    if (request.strokeLengths.empty()) {
      error.assign("no crank hole of the pumping units allowed");
    } else {
      error.assign(request.strokeLengths.size() == 1 ? "stroke_length " : "stroke_lengths ");
      for (std::size_t i = 0; i < request.strokeLengths.size(); ++i) {
        if (i > 0) error.append(";");
        appendNumber(error, request.strokeLengths[i]);
      }
      error.append(": no crank hole");
      if (request.crankHole != 0) error.append(" ").append(std::to_string(request.crankHole));
      error.append(" of the pumping units allowed gives it within 1 %");
    }
    return false;
  }
  const std::vector<PumpingUnitRating>& units = request.units;
  // The unit type of an installation's RP 11L case.
  auto unitTypeOf = [&](const Installation& at) {
    if (!classUnitType) return request.well.unitType;
    return units[at.unit].lever == LeverClass::classI ? 1.0f : 2.0f;
  };
  std::sort(request.installations.begin(), request.installations.end(),
            [&](const Installation& a, const Installation& b) {
              return std::make_tuple(a.stroke, unitTypeOf(a), units[a.unit].gearboxRating,
                                     units[a.unit].structureRating, a.unit, a.crankHole) <
                     std::make_tuple(b.stroke, unitTypeOf(b), units[b.unit].gearboxRating,
                                     units[b.unit].structureRating, b.unit, b.crankHole);
            });
  request.strokeLengths.clear();
  for (std::size_t i = 0; i < request.installations.size(); ++i) {
    const Installation& at = request.installations[i];
    if (i == 0 || at.stroke != request.strokeLengths.back() ||
        unitTypeOf(at) != request.strokeUnitTypes.back()) {
      request.strokeStarts.push_back(i);
      request.strokeLengths.push_back(at.stroke);
      request.strokeUnitTypes.push_back(unitTypeOf(at));
    }
  }
  request.strokeStarts.push_back(request.installations.size());
  return true;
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
  const std::optional<LeverClass> lever = leverClassOfUnitType(request.well.unitType);
  if (request.unitsNamed && lever)
    for (const PumpingUnitRating& unit : request.units)
      if (unit.lever != *lever) {
        error.assign("pumping unit ")
            .append(unit.designation)
            .append(" is a ")
            .append(className(unit.lever))
            .append(" unit, and unit_type ");
        appendNumber(error, request.well.unitType);
        error.append(" takes ").append(className(*lever)).append(" units");
        return false;
      }
  request.units = unitsOfClass(request.units, lever);
  std::sort(request.speeds.begin(), request.speeds.end());
  request.speeds.erase(std::unique(request.speeds.begin(), request.speeds.end()),
                       request.speeds.end());
  return choosePairs(request, error) && chooseInstallations(request, error);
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
