#include "search/pumping_units.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rodpump {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

UnitsOutcome<std::vector<PumpingUnitRating>> unitRatingsOf(std::span<const CatalogUnit> units) {
  std::vector<PumpingUnitRating> ratings;
  ratings.reserve(units.size());
  for (const CatalogUnit& unit : units) {
    const UnitsOutcome<Designation> designation = parseDesignation(unit.designation);
    if (!designation.ok()) return designation.error();
    PumpingUnitRating rating;
    rating.designation = std::string(unit.designation);
    rating.gearboxRating = designation.value().gearboxRating();
    rating.structureRating = designation.value().structureRating();
    rating.lever = unit.lever();
    for (int hole = 1; hole <= unit.holeCount(); ++hole) {
      const UnitsOutcome<UnitKinematics> kinematics = kinematicsOf(unit, hole);
      if (!kinematics.ok()) return kinematics.error();
      rating.holeStrokes[rating.holeCount++] = kinematics.value().stroke();
    }
    ratings.push_back(std::move(rating));
  }
  return ratings;
}

std::vector<PumpingUnitRating> catalogUnitRatings(std::optional<LeverClass> lever) {
  // The catalog's rows all read and turn; the units tests hold them to it.
  const std::vector<PumpingUnitRating> all = unitRatingsOf(unitCatalog()).value();
  return lever ? unitsOfClass(all, lever) : all;
}

std::vector<PumpingUnitRating> unitsOfClass(std::span<const PumpingUnitRating> units,
                                            std::optional<LeverClass> lever) {
  std::vector<PumpingUnitRating> chosen;
  for (const PumpingUnitRating& unit : units)
    if (!lever || unit.lever == *lever) chosen.push_back(unit);
  return chosen;
}

std::optional<LeverClass> leverClassOfUnitType(float unitType) {
  if (unitType == 1.0f) return LeverClass::classI;
  if (unitType == 2.0f) return LeverClass::classIII;
  return std::nullopt;
}

UnitsOutcome<std::vector<PumpingUnitRating>> chooseUnits(
    std::span<const PumpingUnitRating> units, std::span<const std::string_view> designations) {
  if (designations.empty()) return std::vector<PumpingUnitRating>(units.begin(), units.end());
  std::vector<bool> chosen(units.size(), false);
  for (std::string_view name : designations) {
    const auto at = std::find_if(units.begin(), units.end(), [&](const PumpingUnitRating& unit) {
      return equalIgnoringCase(unit.designation, name);
    });
    if (at != units.end()) {
      chosen[static_cast<std::size_t>(at - units.begin())] = true;
      continue;
    }
    const UnitsOutcome<Designation> parsed = parseDesignation(name);
    if (!parsed.ok()) return parsed.error();
    return UnitsError{UnitsFault::unknownDesignation,
                      "no pumping unit " + std::string(name) + " among the units known"};
  }
  std::vector<PumpingUnitRating> result;
  for (std::size_t i = 0; i < units.size(); ++i)
    if (chosen[i]) result.push_back(units[i]);
  return result;
}

bool holeGivesStroke(double holeStroke, float stroke) {
  return std::fabs(holeStroke - stroke) <= crankHoleStrokeTolerance * stroke;
}

}  // namespace rodpump
