#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "design/well_case.h"
#include "roddata/equipment_fit.h"
#include "roddata/rod_string_table.h"
#include "search/pumping_units.h"

namespace rodpump {

// The input of a design search: one well, the production it must reach and
// the limits its design must keep.  The search chooses the plunger, the rod
// string, the stroke length and the pumping speed.

// What orders the designs that meet a well's target, the smallest first.
// `unit` orders by the gearbox rating of the design's pumping unit, then the
// lowest speed, the longest stroke and the smallest peak load: the smallest
// unit that does the job, run slowly on its longest stroke for the life of
// the rods and the pump.
enum class RankKey {
  peakTorque,
  polishedRodHorsepower,
  peakLoad,
  maximumStress,
  strokesPerMinute,
  unit,
};
inline constexpr std::array<std::string_view, 6> rankKeyNames = {
    "peak_torque",    "polished_rod_horsepower", "peak_load",
    "maximum_stress", "strokes_per_minute",      "unit"};

// The stroke lengths of common pumping units, in.
inline constexpr std::array<float, 16> defaultStrokeLengths = {
    24, 30, 36, 42, 48, 54, 64, 74, 86, 100, 120, 144, 168, 192, 216, 240};
inline constexpr float defaultMinSpm = 4;
inline constexpr float defaultMaxSpm = 20;
inline constexpr float defaultSpmStep = 0.5f;
inline constexpr std::size_t defaultTop = 10;
// About eight seconds of one core (a hundred times the default grid); a
// larger grid is almost certainly a mistyped step, so the well gets an error.
inline constexpr std::size_t maximumCandidates = 10'000'000;

// A plunger and a rod string that can be run together.
struct RodPlunger {
  float plungerDiameter;  // in
  float rodNumber;
};

namespace design_grid_detail {

constexpr bool isListedPlunger(float diameter, std::size_t before) {
  for (std::size_t i = 0; i < before; ++i)
    if (!rodStringTable[i].anyPlunger && rodStringTable[i].plungerDiameter == diameter) return true;
  return false;
}

constexpr std::size_t countPairs() {
  std::size_t plungers = 0, tapered = 0, straight = 0;
  for (std::size_t i = 0; i < rodStringTable.size(); ++i) {
    if (rodStringTable[i].anyPlunger) {
      ++straight;
    } else {
      ++tapered;
      if (!isListedPlunger(rodStringTable[i].plungerDiameter, i)) ++plungers;
    }
  }
  return tapered + straight * plungers;
}

}  // namespace design_grid_detail

inline constexpr std::size_t rodPlungerPairCount = design_grid_detail::countPairs();

namespace design_grid_detail {

constexpr std::array<RodPlunger, rodPlungerPairCount> makePairs() {
  std::array<RodPlunger, rodPlungerPairCount> pairs{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < rodStringTable.size(); ++i) {
    const RodStringRow& row = rodStringTable[i];
    if (row.anyPlunger || isListedPlunger(row.plungerDiameter, i)) continue;
    for (const RodStringRow& string : rodStringTable)
      if (string.anyPlunger || string.plungerDiameter == row.plungerDiameter)
        pairs[n++] = {row.plungerDiameter, string.rodNumber};
  }
  std::sort(pairs.begin(), pairs.end(), [](const RodPlunger& a, const RodPlunger& b) {
    return a.plungerDiameter != b.plungerDiameter ? a.plungerDiameter < b.plungerDiameter
                                                  : a.rodNumber < b.rodNumber;
  });
  return pairs;
}

}  // namespace design_grid_detail

// Every plunger diameter of the rod string table with every tapered string
// the table lists for it and with every straight string (which take any
// plunger), ordered by plunger diameter, then rod number.
inline constexpr std::array<RodPlunger, rodPlungerPairCount> rodPlungerPairs =
    design_grid_detail::makePairs();

// One well and what its design must do.
struct DesignRequest {
  // Every input of a case but the four a design chooses (plunger diameter,
  // rod number, stroke length, strokes per minute), which stay 0 here.
  WellCase well;
  float targetProduction = 0;                                    // bbl/day at 80 % pump efficiency
  float maxPeakTorque = std::numeric_limits<float>::infinity();  // in-lb
  float maxPeakLoad = std::numeric_limits<float>::infinity();    // lb
  float stressFactor = 1;  // share of the allowable stress the maximum stress may reach
  // in, ascending, each once.  Left empty, prepareDesignRequest fills it with
  // the crank-hole strokes of `units`.
  std::vector<float> strokeLengths;
  std::vector<float> speeds;  // strokes/min, ascending
  bool allowMills = false;    // designs outside the charts may be listed
  std::size_t top = defaultTop;
  RankKey rankBy = RankKey::unit;

  // The tubing's outside diameter, in, one of tubingFitTable (also for
  // anchored tubing, whose size the well case does not hold); 0: not given,
  // and nothing is checked against it.  With it, a plunger above the largest
  // bore of `pumpType` in that tubing, or a rod string whose largest rod's
  // couplings (full size, else slim hole) do not pass its inside diameter,
  // is cut under DesignLimit::fit.
  float tubingSize = 0;
  PumpType pumpType = PumpType::insert;

  // The pumping units a design may be installed with (e.g.
  // catalogUnitRatings(), or chooseUnits of it).  Each design gets the one
  // with the smallest gearbox rating, then the smallest structure rating, that
  // carries its peak torque and peak load and has a crank hole giving its
  // stroke; a design none carries is cut under DesignLimit::unit.  Empty: the
  // search names no unit and cuts nothing for it.
  std::vector<PumpingUnitRating> units;

  std::size_t candidateCount() const {
    return rodPlungerPairCount * strokeLengths.size() * speeds.size();
  }
};

// Makes a request ready for the search: a tubing size the fit table does not
// know is refused (false, with the reason in `error`), and stroke lengths
// left empty become the crank-hole strokes of the request's units (refused
// when it has none either).
bool prepareDesignRequest(DesignRequest& request, std::string& error);

// The pump type named, in any case and with blanks around it; a blank text
// is an insert pump.  Anything else is refused with the reason.
bool readPumpType(std::string_view text, PumpType& pump, std::string& error);

}  // namespace rodpump
