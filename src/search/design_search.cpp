#include "search/design_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "design/display_figures.h"
#include "design/range_handling.h"
#include "design/staged_case.h"
#include "text/shortest_float.h"

namespace rodpump {

namespace {

auto rankTuple(float key, const std::array<float, 3>& ties, const DesignChoice& c) {
  return std::make_tuple(key, ties[0], ties[1], ties[2], c.plungerDiameter, c.rodNumber,
                         c.strokeLength, c.strokesPerMinute);
}

float rankKeyOf(RankKey rankBy, const DesignChoice& choice, const DesignResults& results,
                const UnitChoice& unit) {
  switch (rankBy) {
    case RankKey::peakTorque:
      return results.peakTorque;
    case RankKey::polishedRodHorsepower:
      return results.polishedRodHorsepower;
    case RankKey::peakLoad:
      return results.peakLoad;
    case RankKey::maximumStress:
      return results.maximumStress;
    case RankKey::strokesPerMinute:
      return choice.strokesPerMinute;
    case RankKey::unit:
      // Whole thousands of in-lb, exact in a float.
      return static_cast<float>(unit.gearboxRating);
  }
  return 0;
}

std::array<float, 3> tieKeysOf(RankKey rankBy, const DesignChoice& choice,
                               const DesignResults& results) {
  if (rankBy != RankKey::unit) return {};
  return {choice.strokesPerMinute, -choice.strokeLength, results.peakLoad};
}

// The best `top` designs seen so far, kept as a heap with the last-ranked on
// top, so a candidate is compared with one design before it is copied.
class BestDesigns {
 public:
  BestDesigns(std::vector<RankedDesign>& designs, std::size_t top)
      : heap_(designs), top_(std::min(top, maximumTop)) {}

  bool full() const { return top_ != 0 && heap_.size() == top_; }
  // The last-ranked design kept; only when full().
  const RankedDesign& last() const { return heap_.front(); }

  bool wouldKeep(float key, const std::array<float, 3>& ties, const DesignChoice& choice) const {
    if (top_ == 0) return false;
    return heap_.size() < top_ ||
           rankTuple(key, ties, choice) <
               rankTuple(heap_.front().key, heap_.front().tieKeys, heap_.front().choice);
  }
  void keep(RankedDesign&& design) {
    if (heap_.size() == top_) {
      std::pop_heap(heap_.begin(), heap_.end(), isRankedBefore);
      heap_.back() = std::move(design);
    } else {
      heap_.push_back(std::move(design));
    }
    std::push_heap(heap_.begin(), heap_.end(), isRankedBefore);
  }
  void finish() { std::sort_heap(heap_.begin(), heap_.end(), isRankedBefore); }

 private:
  std::vector<RankedDesign>& heap_;
  std::size_t top_;
};

// A unit that can give one stroke of the grid, with the crank hole that gives it.
struct UnitOption {
  double gearboxRating;
  double structureRating;
  std::size_t unit;  // in request.units
  int crankHole;     // 1 to 3
};

// For each stroke of the grid, the units with a hole that gives it, smallest
// gearbox rating first, then smallest structure rating, then in the request's
// order; a unit with two such holes is listed at the first.
std::vector<std::vector<UnitOption>> unitOptionsByStroke(const DesignRequest& request) {
  std::vector<std::vector<UnitOption>> options(request.strokeLengths.size());
  for (std::size_t s = 0; s < request.strokeLengths.size(); ++s) {
    for (std::size_t u = 0; u < request.units.size(); ++u) {
      const PumpingUnitRating& unit = request.units[u];
      for (int hole = 0; hole < unit.holeCount; ++hole) {
        if (!holeGivesStroke(unit.holeStrokes[hole], request.strokeLengths[s])) continue;
        options[s].push_back({unit.gearboxRating, unit.structureRating, u, hole + 1});
        break;
      }
    }
    std::stable_sort(options[s].begin(), options[s].end(),
                     [](const UnitOption& a, const UnitOption& b) {
                       return std::tie(a.gearboxRating, a.structureRating) <
                              std::tie(b.gearboxRating, b.structureRating);
                     });
  }
  return options;
}

// The first option that carries the peak torque and the peak load, or null.
const UnitOption* smallestCarrying(const std::vector<UnitOption>& options, const DesignResults& r) {
  for (const UnitOption& option : options)
    if (option.gearboxRating >= r.peakTorque && option.structureRating >= r.peakLoad)
      return &option;
  return nullptr;
}

// Whether a full list can take no candidate of this choice, whatever its
// figures.  Before a candidate is calculated its place in the ranking is known
// in part: for `unit` its key is at least the smallest gearbox its stroke can
// have (`unitFloor`, infinite when none can) and its first two tie keys are
// its speed and its stroke; for `spm` the whole of it is known.
bool listIsClosedTo(const BestDesigns& best, RankKey rankBy, float unitFloor,
                    const DesignChoice& choice) {
  if (!best.full()) return false;
  switch (rankBy) {
    case RankKey::unit: {
      const RankedDesign& last = best.last();
      return std::make_tuple(unitFloor, choice.strokesPerMinute, -choice.strokeLength) >
             std::make_tuple(last.key, last.tieKeys[0], last.tieKeys[1]);
    }
    case RankKey::strokesPerMinute:
      return !best.wouldKeep(choice.strokesPerMinute, {}, choice);
    default:
      return false;
  }
}

// The fit of a rod string and plunger in the request's tubing.
struct PairFit {
  bool fits = true;
  CouplingFit couplings = CouplingFit::fullSize;
};
PairFit pairFit(const TubingFitRow* tubing, PumpType pump, float plungerDiameter,
                const RodStringData& rodString) {
  if (tubing == nullptr) return {};
  const std::optional<int> rod = largestRodEighths(rodString);
  const CouplingFit couplings = rod ? couplingFit(*rod, *tubing) : CouplingFit::fullSize;
  return {plungerDiameter <= largestPumpBore(*tubing, pump) && couplings != CouplingFit::none,
          couplings};
}

}  // namespace

DesignChoice candidateAt(const DesignRequest& request, std::size_t index) {
  const std::size_t speeds = request.speeds.size();
  const std::size_t strokes = request.strokeLengths.size();
  const RodPlunger pair = rodPlungerPairs[index / (speeds * strokes)];
  DesignChoice choice;
  choice.plungerDiameter = pair.plungerDiameter;
  choice.rodNumber = pair.rodNumber;
  choice.strokeLength = request.strokeLengths[index / speeds % strokes];
  choice.strokesPerMinute = request.speeds[index % speeds];
  return choice;
}

// production80 never falls as the displacement grows, and positive floats
// order as their bit patterns, so a bisection on the patterns finds the
// threshold.
float smallestDisplacementReaching(float target) {
  if (!(target > 0) || !std::isfinite(target)) return std::numeric_limits<float>::quiet_NaN();
  std::uint32_t low = 0;  // +0: short of any positive target
  std::uint32_t high = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max());
  if (!(production80(std::bit_cast<float>(high)) >= target))
    return std::numeric_limits<float>::quiet_NaN();
  while (high - low > 1) {
    const std::uint32_t middle = low + (high - low) / 2;
    if (production80(std::bit_cast<float>(middle)) >= target)
      high = middle;
    else
      low = middle;
  }
  return std::bit_cast<float>(high);
}

bool isRankedBefore(const RankedDesign& a, const RankedDesign& b) {
  return rankTuple(a.key, a.tieKeys, a.choice) < rankTuple(b.key, b.tieKeys, b.choice);
}

namespace {

// One search over a range of a well's grid.  Each candidate is calculated as a
// case on its own (calculateCase of records that start at zero); the stages
// only share what depends on the rod string, the stroke or the speed alone.
class GridSearch {
 public:
  GridSearch(const DesignRequest& request, float foSkrLimit, std::size_t begin, std::size_t end,
             SearchTally tally, std::atomic<bool>* wellDesigned, DesignSearchResult& result)
      : request_(request),
        foSkrLimit_(foSkrLimit),
        begin_(begin),
        end_(end),
        tally_(tally),
        wellDesigned_(wellDesigned),
        speeds_(request.speeds.size()),
        strokes_(request.strokeLengths.size()),
        result_(result),
        best_(result.designs, request.top),
        wellCase_(request.well),
        unitOptions_(unitOptionsByStroke(request)),
        tubing_(request.tubingSize > 0 ? findTubing(request.tubingSize) : nullptr),
        chooseUnit_(!request.units.empty()) {}

  void run() {
    if (begin_ >= end_ || speeds_ == 0 || strokes_ == 0) return;
    result_.candidates = end_ - begin_;
    if (wellCase_.pumpDepth < wellCase_.fluidLevel) {
      result_.pumpAboveFluid = true;
      count(DesignLimit::calculation, end_ - begin_);
      return;
    }
    speedStages_.resize(speeds_);
    for (std::size_t i = 0; i < speeds_; ++i) {
      wellCase_.strokesPerMinute = request_.speeds[i];
      speedStages_[i] = speedStage(wellCase_);
    }
    rodSpeeds_.resize(speeds_);
    speedInRange_.resize(speeds_);
    for (std::size_t i = 0; i < speeds_; ++i)
      speedInRange_[i] = isSpeedWithinChartRange(speedStages_[i].figures.nOverNo);
    const std::size_t firstPair = begin_ / (speeds_ * strokes_);
    const std::size_t lastPair = (end_ - 1) / (speeds_ * strokes_);
    for (const std::vector<std::size_t>& group : strokeGroups()) {
      if (tally_ == SearchTally::untilListed && groupIsClosed(group.front())) {
        result_.tallyComplete = false;
        break;
      }
      for (std::size_t pair = firstPair; pair <= lastPair; ++pair) {
        if (otherPieceDesigned()) {
          result_.tallyComplete = false;
          break;
        }
        if (!visitPair(pair, group)) continue;
        for (std::size_t stroke : group) searchStroke(pair, stroke);
      }
    }
    best_.finish();
  }

 private:
  // The strokes in groups of the same smallest gearbox (the key `unit` cannot
  // go below), the groups in ascending order of it, each in the grid's order.
  // Ranked by `unit`, the groups of small units fill the list first, and the
  // list then closes out most of the rest; for the other keys (and a request
  // without units) all strokes are one group, the grid's order.
  std::vector<std::vector<std::size_t>> strokeGroups() {
    unitFloors_.assign(strokes_, 0.0f);
    if (chooseUnit_ && request_.rankBy == RankKey::unit)
      for (std::size_t s = 0; s < strokes_; ++s)
        unitFloors_[s] = unitOptions_[s].empty()
                             ? std::numeric_limits<float>::infinity()
                             : static_cast<float>(unitOptions_[s].front().gearboxRating);
    std::vector<std::size_t> order(strokes_);
    for (std::size_t s = 0; s < strokes_; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return unitFloors_[a] < unitFloors_[b]; });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t s : order) {
      if (groups.empty() || unitFloors_[groups.back().front()] != unitFloors_[s])
        groups.emplace_back();
      groups.back().push_back(s);
    }
    return groups;
  }

  // Whether a search counting every candidate of a piece without a design
  // can stop: another piece of the well has one.
  bool otherPieceDesigned() const {
    return tally_ == SearchTally::everyCandidate && result_.accepted == 0 &&
           wellDesigned_ != nullptr && wellDesigned_->load(std::memory_order_relaxed);
  }

  // Whether a full list already ranks before every candidate of a group.
  bool groupIsClosed(std::size_t stroke) const {
    return request_.rankBy == RankKey::unit && best_.full() &&
           best_.last().key < unitFloors_[stroke];
  }

  // The stages of a rod string and plunger, once for each group that visits
  // them; false (its candidates of the group counted) when they do not fit.
  bool visitPair(std::size_t pair, const std::vector<std::size_t>& group) {
    wellCase_.plungerDiameter = rodPlungerPairs[pair].plungerDiameter;
    wellCase_.rodNumber = rodPlungerPairs[pair].rodNumber;
    rod_ = rodStringStage(wellCase_);
    fit_ = pairFit(tubing_, request_.pumpType, wellCase_.plungerDiameter, rod_.rodString);
    if (!fit_.fits) {
      for (std::size_t stroke : group) {
        const auto [first, last] = speedsInRange(pair, stroke);
        count(DesignLimit::fit, last - first);
      }
      return false;
    }
    for (std::size_t i = 0; i < speeds_; ++i) rodSpeeds_[i] = rodSpeedStage(rod_, speedStages_[i]);
    return true;
  }

  // The speeds of a rod string's stroke inside the searched range, [first, last).
  std::pair<std::size_t, std::size_t> speedsInRange(std::size_t pair, std::size_t stroke) const {
    const std::size_t start = (pair * strokes_ + stroke) * speeds_;
    const std::size_t first = std::clamp(begin_, start, start + speeds_) - start;
    const std::size_t last = std::clamp(end_, start, start + speeds_) - start;
    return {first, std::max(first, last)};
  }

  void searchStroke(std::size_t pair, std::size_t strokeIndex) {
    const auto [first, last] = speedsInRange(pair, strokeIndex);
    if (first == last) return;
    wellCase_.strokeLength = request_.strokeLengths[strokeIndex];
    stroke_ = strokeStage(wellCase_, rod_);
    // Outside the charts without Mills, every speed of the stroke is cut.
    if (tally_ == SearchTally::untilListed && !request_.allowMills &&
        !isLoadWithinChartRange(stroke_.figures.foOverSkr, foSkrLimit_)) {
      result_.tallyComplete = false;
      return;
    }
    DesignChoice choice;
    choice.plungerDiameter = rodPlungerPairs[pair].plungerDiameter;
    choice.rodNumber = rodPlungerPairs[pair].rodNumber;
    choice.strokeLength = wellCase_.strokeLength;
    for (std::size_t speed = first; speed < last; ++speed) {
      choice.strokesPerMinute = request_.speeds[speed];
      wellCase_.strokesPerMinute = choice.strokesPerMinute;
      if (tally_ == SearchTally::untilListed) {
        if (listIsClosedTo(best_, request_.rankBy, unitFloors_[strokeIndex], choice)) {
          result_.tallyComplete = false;
          // The speeds after this one rank after it too.
          if (speedsAscending_) break;
          continue;
        }
        if (turnedAwayEarly(strokeIndex, speed, choice)) {
          result_.tallyComplete = false;
          continue;
        }
      }
      searchCandidate(strokeIndex, speed, choice);
    }
  }

  // Whether the first figures of a candidate already keep it off the list:
  // outside the charts without Mills, short of the target production, above
  // a peak limit or every unit, or ranked after a full list.
  bool turnedAwayEarly(std::size_t strokeIndex, std::size_t speedIndex,
                       const DesignChoice& choice) const {
    if (!request_.allowMills && !speedInRange_[speedIndex]) return true;
    const SpeedStage& speed = speedStages_[speedIndex];
    const RodSpeedStage& rodSpeed = rodSpeeds_[speedIndex];
    const StagedPreview displacement =
        previewPumpDisplacement(wellCase_, rod_, stroke_, speed, rodSpeed, foSkrLimit_);
    if (displacement.known && !reachesTarget(displacement.value)) return true;

    const StagedPeaks peaks = previewPeaks(wellCase_, rod_, stroke_, speed, rodSpeed, foSkrLimit_);
    if (!peaks.peakLoad.known) return false;
    DesignResults r;
    r.peakLoad = peaks.peakLoad.value;
    r.peakTorque = peaks.peakTorque.value;
    if (!(r.peakLoad <= request_.maxPeakLoad) || !(r.peakTorque <= request_.maxPeakTorque))
      return true;
    const UnitOption* unit = chooseUnit_ ? smallestCarrying(unitOptions_[strokeIndex], r) : nullptr;
    if (chooseUnit_ && unit == nullptr) return true;
    // For these keys the peaks give the whole rank.
    const RankKey key = request_.rankBy;
    if (!best_.full() || (key != RankKey::unit && key != RankKey::peakTorque &&
                          key != RankKey::peakLoad && key != RankKey::strokesPerMinute))
      return false;
    UnitChoice unitChoice;
    if (unit != nullptr) unitChoice.gearboxRating = unit->gearboxRating;
    return !best_.wouldKeep(rankKeyOf(key, choice, r, unitChoice), tieKeysOf(key, choice, r),
                            choice);
  }

  void searchCandidate(std::size_t strokeIndex, std::size_t speedIndex,
                       const DesignChoice& choice) {
    DesignResults& r = figures_;
    const CaseOutcome outcome = calculateStagedCase(
        wellCase_, rod_, stroke_, speedStages_[speedIndex], rodSpeeds_[speedIndex], foSkrLimit_, r);
    if (outcome.pumpAboveFluid || !outcome.combinationInTable || outcome.fault) {
      result_.pumpAboveFluid |= outcome.pumpAboveFluid;
      count(DesignLimit::calculation);
      return;
    }
    const float production = production80(r.pumpDisplacement);
    const float allowable = allowableStress(wellCase_.tensileStrength, r.minimumStress);
    int broken = 0;
    auto check = [&](bool holds, DesignLimit limit) {
      if (holds) return;
      ++broken;
      count(limit);
    };
    const bool reachesTarget = production >= request_.targetProduction;
    check(outcome.inRange || request_.allowMills, DesignLimit::charts);
    check(reachesTarget, DesignLimit::targetProduction);
    // A product of two floats is exact in double, so the bound is the true one.
    check(double{r.maximumStress} <= double{request_.stressFactor} * allowable,
          DesignLimit::stress);
    check(r.peakLoad <= request_.maxPeakLoad, DesignLimit::peakLoad);
    check(r.peakTorque <= request_.maxPeakTorque, DesignLimit::peakTorque);
    const UnitOption* unit = chooseUnit_ ? smallestCarrying(unitOptions_[strokeIndex], r) : nullptr;
    check(!chooseUnit_ || unit != nullptr, DesignLimit::unit);
    if (broken == 1 && !reachesTarget) {
      if (!result_.someShortOfTargetOnly || production > result_.bestProductionShortOfTarget)
        result_.bestProductionShortOfTarget = production;
      result_.someShortOfTargetOnly = true;
    }
    if (broken != 0) return;

    ++result_.accepted;
    if (wellDesigned_ != nullptr) wellDesigned_->store(true, std::memory_order_relaxed);
    UnitChoice unitChoice;
    if (unit != nullptr) {
      unitChoice.crankHole = unit->crankHole;
      unitChoice.gearboxRating = unit->gearboxRating;
      unitChoice.structureRating = unit->structureRating;
    }
    const float key = rankKeyOf(request_.rankBy, choice, r, unitChoice);
    const std::array<float, 3> ties = tieKeysOf(request_.rankBy, choice, r);
    if (!best_.wouldKeep(key, ties, choice)) return;
    if (unit != nullptr) {
      unitChoice.designation = request_.units[unit->unit].designation;
      unitChoice.gearboxLoading = 100.0 * r.peakTorque / unit->gearboxRating;
      unitChoice.structureLoading = 100.0 * r.peakLoad / unit->structureRating;
    }
    RankedDesign design{key,           ties, choice, outcome, CaseRecords{}, std::move(unitChoice),
                        fit_.couplings};
    design.records.wellCase = wellCase_;
    design.records.rodString = rod_.rodString;
    design.records.topRodArea = rod_.topRodArea;
    design.records.results = r;
    best_.keep(std::move(design));
  }

  bool reachesTarget(float pumpDisplacement) const {
    if (minimumDisplacement_ != minimumDisplacement_)
      return production80(pumpDisplacement) >= request_.targetProduction;
    return pumpDisplacement >= minimumDisplacement_;
  }

  void count(DesignLimit limit, std::uint64_t candidates = 1) {
    result_.rejected[static_cast<std::size_t>(limit)] += candidates;
  }

  const DesignRequest& request_;
  const float foSkrLimit_;
  const std::size_t begin_, end_;
  const SearchTally tally_;
  std::atomic<bool>* const wellDesigned_;
  const std::size_t speeds_, strokes_;
  DesignSearchResult& result_;
  BestDesigns best_;
  WellCase wellCase_;  // the well, carrying the candidate's four inputs
  const std::vector<std::vector<UnitOption>> unitOptions_;
  const TubingFitRow* const tubing_;
  const bool chooseUnit_;
  const bool speedsAscending_ = std::is_sorted(request_.speeds.begin(), request_.speeds.end());
  const float minimumDisplacement_ = smallestDisplacementReaching(request_.targetProduction);
  std::vector<float> unitFloors_;
  std::vector<SpeedStage> speedStages_;
  std::vector<RodSpeedStage> rodSpeeds_;
  std::vector<char> speedInRange_;  // N/No of each speed within the charts
  RodStringStage rod_;
  StrokeStage stroke_;
  PairFit fit_;
  DesignResults figures_;
};

}  // namespace

DesignSearchResult searchDesigns(const DesignRequest& request, float foSkrLimit, std::size_t begin,
                                 std::size_t end, SearchTally tally,
                                 std::atomic<bool>* wellDesigned) {
  // A list of no designs reports the counts whatever is accepted.
  if (request.top == 0) tally = SearchTally::everyCandidate;
  DesignSearchResult result;
  GridSearch(request, foSkrLimit, begin, end, tally, wellDesigned, result).run();
  // A search that turned candidates away unseen and found no design has to
  // give every count after all: the well may have no design.
  if (result.accepted == 0 && !result.tallyComplete &&
      !(wellDesigned != nullptr && wellDesigned->load(std::memory_order_relaxed))) {
    result = DesignSearchResult{};
    GridSearch(request, foSkrLimit, begin, end, SearchTally::everyCandidate, wellDesigned, result)
        .run();
  }
  return result;
}

void mergeSearch(DesignSearchResult& into, DesignSearchResult&& part, std::size_t top) {
  into.candidates += part.candidates;
  into.accepted += part.accepted;
  for (std::size_t i = 0; i < designLimitCount; ++i) into.rejected[i] += part.rejected[i];
  into.pumpAboveFluid |= part.pumpAboveFluid;
  into.tallyComplete &= part.tallyComplete;
  if (part.someShortOfTargetOnly &&
      (!into.someShortOfTargetOnly ||
       part.bestProductionShortOfTarget > into.bestProductionShortOfTarget))
    into.bestProductionShortOfTarget = part.bestProductionShortOfTarget;
  into.someShortOfTargetOnly |= part.someShortOfTargetOnly;
  top = std::min(top, maximumTop);
  std::vector<RankedDesign> merged;
  merged.reserve(std::min(top, into.designs.size() + part.designs.size()));
  auto a = into.designs.begin(), b = part.designs.begin();
  while (merged.size() < top && (a != into.designs.end() || b != part.designs.end())) {
    const bool takeA =
        b == part.designs.end() || (a != into.designs.end() && isRankedBefore(*a, *b));
    merged.push_back(std::move(takeA ? *a++ : *b++));
  }
  into.designs = std::move(merged);
}

std::string noDesignReason(const DesignSearchResult& result) {
  if (result.pumpAboveFluid) return "the pump is set above the fluid level";
  std::size_t most = 0;
  for (std::size_t i = 1; i < designLimitCount; ++i)
    if (result.rejected[i] > result.rejected[most]) most = i;
  std::string reason = "no design meets the target and the limits: most cut by ";
  reason.append(designLimitNames[most])
      .append(" (")
      .append(std::to_string(result.rejected[most]))
      .append(" of ")
      .append(std::to_string(result.candidates))
      .append(" candidates); per limit:");
  const char* separator = " ";
  for (std::size_t i = 0; i < designLimitCount; ++i) {
    if (result.rejected[i] == 0) continue;
    reason.append(separator)
        .append(designLimitNames[i])
        .append(" ")
        .append(std::to_string(result.rejected[i]));
    separator = ", ";
  }
  if (result.someShortOfTargetOnly) {
    reason.append("; within the other limits production80 reaches at most ");
    appendShortestFloat(reason, result.bestProductionShortOfTarget);
  } else {
    reason.append("; no candidate keeps the other limits");
  }
  return reason;
}

}  // namespace rodpump
