#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/unit_catalog.h"

namespace rodpump {

// The pumping units a design search may install a design with: each unit's
// ratings and the stroke of each of its crank holes, worked out once from its
// linkage so that the search compares numbers only.  The caller makes the
// list (from the catalog, or later from units of its own) and passes it in
// the request.
struct PumpingUnitRating {
  std::string designation;
  double gearboxRating = 0;    // in-lb
  double structureRating = 0;  // lb
  LeverClass lever = LeverClass::classI;
  int holeCount = 0;
  // in, crank holes 1 to holeCount, as the linkage gives them
  std::array<double, maximumCrankHoles> holeStrokes{};
};

// The ratings of those units, in their order; fails on a unit whose
// designation does not read or whose crank holes cannot turn.
UnitsOutcome<std::vector<PumpingUnitRating>> unitRatingsOf(std::span<const CatalogUnit> units);

// The ratings of every unit of the catalog, or of its units of one lever class (Class III for
// a front-lever well, unit_type 2; Class I for unit_type 1; both when blank).
std::vector<PumpingUnitRating> catalogUnitRatings(std::optional<LeverClass> lever = std::nullopt);

// The units of one class among those given (all of them when blank), in their order.
std::vector<PumpingUnitRating> unitsOfClass(std::span<const PumpingUnitRating> units,
                                            std::optional<LeverClass> lever);

// The lever class a well's unit_type asks for: 1 Class I, 2 Class III, anything else either.
std::optional<LeverClass> leverClassOfUnitType(float unitType);

// The units of `units` named in `designations` (any case, each at most once
// in the result, in the order of `units`).  An empty list of names chooses
// every unit.  A name that is no unit of the list fails, with the reason.
UnitsOutcome<std::vector<PumpingUnitRating>> chooseUnits(
    std::span<const PumpingUnitRating> units, std::span<const std::string_view> designations);

// A crank hole gives a design's stroke when the two differ by at most 1 % of
// the design's stroke.
inline constexpr double crankHoleStrokeTolerance = 0.01;
bool holeGivesStroke(double holeStroke, float stroke);

}  // namespace rodpump
