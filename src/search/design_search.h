#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "design/case_calculation.h"
#include "design/case_records.h"
#include "search/design_request.h"

namespace rodpump {

// The search of one well: every installation (a pumping unit on one of its
// crank holes, with that hole's own stroke) with every rod string a plunger
// runs with, at the lowest speed of the grid that makes the target within
// every limit.  Each candidate is calculated on its own by the one
// calculation of a case, the RP 11L case of a stroke once for every unit
// hole that gives it; the designs are kept and ranked.

// What the search chooses for a well.
struct DesignChoice {
  float plungerDiameter = 0;  // in
  float rodNumber = 0;
  float strokeLength = 0;  // in
  float strokesPerMinute = 0;
  std::size_t unit = 0;  // in the request's units; 0 without units
  int crankHole = 0;     // 0 without units
};

// What can keep a candidate off the list, in the order they are reported.
// A candidate that breaks several counts under each of them, except that a
// candidate with no figures (a calculation fault, or the pump above the
// fluid level) counts under `calculation` alone.  What does not go into the
// tubing is no candidate at all.
enum class DesignLimit {
  calculation,       // no figures
  charts,            // outside the RP 11L charts, without allow_mills
  targetProduction,  // production80 below target_production
  stress,            // maximumStress above stress_factor x allowableStress
  peakLoad,          // peakLoad above max_peak_load
  peakTorque,        // peakTorque above max_peak_torque
  gearbox,           // peakTorque above max_gearbox_loading of the unit's gearbox rating
  structure,         // peakLoad above max_structure_loading of the unit's structure rating
  wave,              // the wave model's card breaks a limit (counted by the mode that solves it)
};
inline constexpr std::size_t designLimitCount = 9;
// How each limit is named in the reason a well has no design.
inline constexpr std::array<const char*, designLimitCount> designLimitNames = {
    "calculation faults", "outside the charts", "target_production",
    "stress_factor",      "max_peak_load",      "max_peak_torque",
    "gearbox rating",     "structure rating",   "wave model"};

// The pumping unit a design is installed with.
struct UnitChoice {
  std::string designation;      // empty when the request has no units
  int crankHole = 0;            // the hole the design's stroke is
  double gearboxRating = 0;     // in-lb
  double structureRating = 0;   // lb
  double gearboxLoading = 0;    // %, peak torque of the gearbox rating
  double structureLoading = 0;  // %, peak load of the structure rating
};

// A design that met the target and every limit, with its figures.
struct RankedDesign {
  float key = 0;  // the value of the request's rank_by (the unit's gearbox rating for `unit`)
  // What orders designs of the same key before the grid's order: for `unit`
  // the speed, the stroke negated and the peak load; zero for the other keys.
  std::array<float, 3> tieKeys{};
  DesignChoice choice;
  CaseOutcome outcome;
  CaseRecords records;
  UnitChoice unit;
  // The couplings its rod string needs in the request's tubing (full size
  // when the request gives no tubing size).
  CouplingFit couplings = CouplingFit::fullSize;
};

// The ranking, a total order on the candidates: the smaller key first, then
// the tie keys, then the smaller plunger, rod number, stroke length and
// speed, then the unit's place in the request and the crank hole.
bool isRankedBefore(const RankedDesign& a, const RankedDesign& b);

// How much of the grid a search counts under its limits.  Only a well without
// a design reports its counts, so by default a search that already holds a
// full list stops calculating the candidates that cannot enter it; a search
// that accepts no candidate counts every one whichever is asked.
enum class SearchTally {
  untilListed,  // stop counting what the list can no longer take
  // Calculate and count every candidate: each installation's speeds up to
  // the lowest that makes a design (all of them when none does).
  everyCandidate,
};

struct DesignSearchResult {
  // The best, in rank order, at most request.top and at most maximumTop.
  std::vector<RankedDesign> designs;
  std::uint64_t candidates = 0;  // candidates of the rows searched, all that fit the tubing
  // Of those, the ones that met the target and the limits, and the ones cut
  // per DesignLimit: every candidate's when tallyComplete, otherwise only
  // those of the candidates the search calculated.
  std::uint64_t accepted = 0;
  std::array<std::uint64_t, designLimitCount> rejected{};
  bool tallyComplete = true;
  bool pumpAboveFluid = false;  // the well's pump is set above its fluid level
  // The largest production80 of the candidates that keep every limit but
  // fall short of the target: what the well can make within its limits.
  bool someShortOfTargetOnly = false;
  float bestProductionShortOfTarget = 0;
};

// The most designs a request may list (its `top`): the most a search keeps,
// so that the memory of a well's search grows with its list, never with its
// grid, whatever top asks for.  A request beyond it is refused by its reader.
inline constexpr std::size_t maximumTop = 100'000;

// Searches the rows [begin, end) of a prepared request
// (prepareDesignRequest): the rod/plunger pairs by the strokes, pair
// pairs[row / strokes] on strokeLengths[row % strokes], each with every
// installation of its stroke and every speed.  The whole grid searched in
// pieces and merged gives what one search of it gives.
//
// The searches of one well's pieces may share `wellDesigned`: each sets it
// once it accepts a design, and a piece without a design of its own, which
// would otherwise go back over its candidates to count them all, stops
// counting once it is set, since the well then lists designs and reports no
// counts.
DesignSearchResult searchDesigns(const DesignRequest& request, float foSkrLimit, std::size_t begin,
                                 std::size_t end, SearchTally tally = SearchTally::untilListed,
                                 std::atomic<bool>* wellDesigned = nullptr);
inline DesignSearchResult searchDesigns(const DesignRequest& request, float foSkrLimit,
                                        SearchTally tally = SearchTally::untilListed) {
  return searchDesigns(request, foSkrLimit, 0, request.rowCount(), tally);
}

// The smallest pump displacement whose production80 reaches a positive,
// finite target, or NaN where there is none: for such a target,
// `displacement >= smallestDisplacementReaching(target)` says exactly what
// `production80(displacement) >= target` says.
float smallestDisplacementReaching(float target);

// allowableStress(tensileStrength, minimumStress), the same float, in the
// processor's SSE unit where the sum it floors is exact in double.
float quickAllowableStress(float tensileStrength, float minimumStress);

// Adds the search of other candidates of the same well to `into`.
void mergeSearch(DesignSearchResult& into, DesignSearchResult&& part, std::size_t top);

// The reason a well without a design gets: the limit that kept the most
// candidates off (the first in the order of DesignLimit on a tie), among the
// candidates that fit the tubing, every limit's count, and the most
// production within the other limits; `outsideTubing` candidates more did
// not go into the tubing (request.candidatesOutsideTubing()).
std::string noDesignReason(const DesignSearchResult& result, std::uint64_t outsideTubing = 0);

}  // namespace rodpump
