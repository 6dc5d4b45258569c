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
// RP 11L cases of one well (DesignRequest::caseCount): about two seconds of
// one core, some four times the default grid of a Class I well; a larger
// grid is almost certainly a mistyped step, so the well gets an error.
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

// One installation a design may be: a pumping unit on one of its crank
// holes, with the stroke that hole gives as the unit's linkage gives it
// (rounded once to a float, as every stroke of a case is stored).  Without
// units, an installation is a stroke alone.
struct Installation {
  std::size_t unit = 0;  // in DesignRequest::units; unused without units
  int crankHole = 0;     // 1 to maximumCrankHoles; 0 without units
  float stroke = 0;      // in
};

// One well and what its design must do.
struct DesignRequest {
  // Every input of a case but the four a design chooses (plunger diameter,
  // rod number, stroke length, strokes per minute), which stay 0 here.
  WellCase well;
  float targetProduction = 0;                                    // bbl/day at 80 % pump efficiency
  float maxPeakTorque = std::numeric_limits<float>::infinity();  // in-lb
  float maxPeakLoad = std::numeric_limits<float>::infinity();    // lb
  float stressFactor = 1;  // share of the allowable stress the maximum stress may reach
  // The most a design may ask of its unit, % of the gearbox and the structure
  // rating, and with the wave model of the rods' modified Goodman range.
  float maxGearboxLoading = 100;
  float maxStructureLoading = 100;
  float maxRodLoading = 100;
  // in, ascending, each once.  With units, the strokes asked for: only the
  // crank holes within 1 % of one of them are installations (left empty,
  // every hole is); prepareDesignRequest then replaces them with the
  // installations' own strokes.  Without units, the strokes searched.
  std::vector<float> strokeLengths;
  std::vector<float> speeds;  // strokes/min, ascending
  bool allowMills = false;    // designs outside the charts may be listed
  std::size_t top = defaultTop;
  RankKey rankBy = RankKey::unit;

  // The plungers and rod numbers a design may have; empty: every one.
  std::vector<float> plungerDiameters;
  std::vector<float> rodNumbers;
  // The crank hole every installation uses, 1 to maximumCrankHoles; 0: any.
  int crankHole = 0;
  // The units were named by the well (its pumping_units or pumping_unit),
  // so that one of the other lever class, or lacking crankHole, is the
  // well's error rather than left out.
  bool unitsNamed = false;

  // The tubing's outside diameter, in, one of tubingFitTable (also for
  // anchored tubing, whose size the well case does not hold); 0: not given,
  // and nothing is checked against it.  With it, a plunger above the largest
  // bore of `pumpType` in that tubing, or a rod string whose largest rod's
  // couplings (full size, else slim hole) do not pass its inside diameter,
  // is no candidate: prepareDesignRequest leaves it out of `pairs`.
  float tubingSize = 0;
  PumpType pumpType = PumpType::insert;

  // The pumping units a design may be installed with (e.g.
  // catalogUnitRatings(), or chooseUnits of it).  Each of their crank holes
  // is an installation; a design whose peak torque or peak load is above its
  // unit's ratings times the loadings allowed is cut under
  // DesignLimit::gearbox or DesignLimit::structure.  Empty: the search names
  // no unit and cuts nothing for it.
  std::vector<PumpingUnitRating> units;

  // Made by prepareDesignRequest.  The rod/plunger pairs that go into the
  // tubing and that the well allows, in the order of rodPlungerPairs, and
  // how many of the allowed ones do not go in.
  std::vector<RodPlunger> pairs;
  std::size_t pairsOutsideTubing = 0;
  // The installations, by stroke: those of strokeLengths[s] are
  // [strokeStarts[s], strokeStarts[s + 1]), the smallest gearbox rating
  // first, then the smallest structure rating, then the units' order and
  // the hole.
  std::vector<Installation> installations;
  std::vector<std::size_t> strokeStarts;
  // The unit type each stroke's RP 11L case is calculated with: the well's,
  // or, where the well leaves it blank (0), that of the class of the stroke's
  // units (1 Class I, 2 Class III), a stroke of both classes then listed once
  // for each.
  std::vector<float> strokeUnitTypes;

  // A candidate is an installation with a rod/plunger pair at one speed; a
  // row, a pair on one stroke with every installation and speed of it.
  std::size_t candidateCount() const { return pairs.size() * installations.size() * speeds.size(); }
  std::size_t rowCount() const { return pairs.size() * strokeLengths.size(); }
  // The RP 11L cases the candidates take, each stroke's shared by its
  // installations: what a search's time follows.
  std::size_t caseCount() const { return rowCount() * speeds.size(); }
  std::size_t candidatesOutsideTubing() const {
    return pairsOutsideTubing * installations.size() * speeds.size();
  }
};

// Makes a request ready for the search (false, with the reason in `error`,
// when it cannot be): a tubing size the fit table does not know is refused;
// the units are those of the well's lever class; the installations are
// their crank holes (crankHole alone when given) within 1 % of a stroke
// asked for, and the pairs those the plunger and rod lists allow that go
// into the tubing.  A unit named of the other class or without crankHole, a
// plunger or rod that no pair has, or pairs of which none goes into the
// tubing, is refused naming both sides; so is a request with no
// installation.  The speeds are sorted.
bool prepareDesignRequest(DesignRequest& request, std::string& error);

// The fit of a rod string (as the rod string table gives it) and a plunger in
// tubing; every pair fits when no tubing is given.
struct PairFit {
  bool fits = true;
  CouplingFit couplings = CouplingFit::fullSize;
};
PairFit pairFit(const TubingFitRow* tubing, PumpType pump, float plungerDiameter,
                const RodStringData& rodString);

// The pump type named, in any case and with blanks around it; a blank text
// is an insert pump.  Anything else is refused with the reason.
bool readPumpType(std::string_view text, PumpType& pump, std::string& error);

}  // namespace rodpump
