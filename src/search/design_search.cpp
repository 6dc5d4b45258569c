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
#include "design/well_inputs.h"
#include "text/shortest_float.h"

namespace rodpump {

namespace {

auto rankTuple(float key, const std::array<float, 3>& ties, const DesignChoice& c) {
  return std::make_tuple(key, ties[0], ties[1], ties[2], c.plungerDiameter, c.rodNumber,
                         c.strokeLength, c.strokesPerMinute, c.unit, c.crankHole);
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

}  // namespace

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

// The quarter of a float and 0.5625 times one are exact in double; where
// their sum is as well (its rounding error, by the exact two-sum, zero), the
// floor of the double sum is the floor of the extended one, which the SSE
// unit gives without the x87's slow rounding to a whole number.
float quickAllowableStress(float tensileStrength, float minimumStress) {
  const double a = double{tensileStrength} / 4;
  const double b = 0.5625 * double{minimumStress};
  const double sum = a + b;
  const double aPart = sum - b;
  const double error = (a - aPart) + (b - (sum - aPart));
  if (error == 0 && std::isfinite(sum)) return static_cast<float>(std::floor(sum));
  return allowableStress(tensileStrength, minimumStress);
}

bool isRankedBefore(const RankedDesign& a, const RankedDesign& b) {
  return rankTuple(a.key, a.tieKeys, a.choice) < rankTuple(b.key, b.tieKeys, b.choice);
}

namespace {

// Whether a full list can take no design of this installation at this speed
// or any higher one, whatever its figures.  Before a candidate is calculated
// its place in the ranking is known in part: for `unit` its key is its
// unit's gearbox rating and its first two tie keys are its speed and its
// stroke; for `spm` the whole of it is known.  Both only grow with the
// speed.
bool listIsClosedTo(const BestDesigns& best, RankKey rankBy, float gearbox,
                    const DesignChoice& choice) {
  if (!best.full()) return false;
  switch (rankBy) {
    case RankKey::unit: {
      const RankedDesign& last = best.last();
      return std::make_tuple(gearbox, choice.strokesPerMinute, -choice.strokeLength) >
             std::make_tuple(last.key, last.tieKeys[0], last.tieKeys[1]);
    }
    case RankKey::strokesPerMinute:
      return !best.wouldKeep(choice.strokesPerMinute, {}, choice);
    default:
      return false;
  }
}

// One search over a range of a well's rows.  Each candidate is calculated as
// a case on its own (calculateCase of records that start at zero); the
// stages only share what depends on the rod string, the stroke or the speed
// alone, so the case of a stroke serves every unit hole that gives it.
class GridSearch {
 public:
  GridSearch(const DesignRequest& request, float foSkrLimit, std::size_t begin, std::size_t end,
             SearchTally tally, std::atomic<bool>* wellDesigned, DesignSearchResult& result)
      : request_(request),
        foSkrLimit_(foSkrLimit),
        begin_(begin),
        end_(std::min(end, request.rowCount())),
        tally_(tally),
        wellDesigned_(wellDesigned),
        speeds_(request.speeds.size()),
        strokes_(request.strokeLengths.size()),
        result_(result),
        best_(result.designs, request.top),
        wellCase_(request.well),
        tubing_(request.tubingSize > 0 ? findTubing(request.tubingSize) : nullptr),
        chooseUnit_(!request.units.empty()) {}

  void run() {
    if (begin_ >= end_ || speeds_ == 0 || strokes_ == 0) return;
    for (std::size_t row = begin_; row < end_; ++row)
      result_.candidates += installationsOf(row % strokes_) * speeds_;
    if (wellCase_.pumpDepth < wellCase_.fluidLevel) {
      result_.pumpAboveFluid = true;
      count(DesignLimit::calculation, result_.candidates);
      return;
    }
    findCarryLimits();
    speedStages_.resize(speeds_);
    for (std::size_t i = 0; i < speeds_; ++i) {
      wellCase_.strokesPerMinute = request_.speeds[i];
      speedStages_[i] = speedStage(wellCase_);
    }
    // The Mills factor of each stroke at each speed, shared by the rod
    // strings, where the table stays small (a grid of fine speeds makes each
    // case its own).
    if (strokes_ * speeds_ <= millsTableLimit) {
      millsFactors_.resize(strokes_ * speeds_);
      for (std::size_t stroke = 0; stroke < strokes_; ++stroke) {
        wellCase_.strokeLength = request_.strokeLengths[stroke];
        for (std::size_t i = 0; i < speeds_; ++i) {
          wellCase_.strokesPerMinute = request_.speeds[i];
          millsFactors_[stroke * speeds_ + i] = millsFactorStage(wellCase_);
        }
      }
    }
    rodSpeeds_.resize(speeds_);
    rodSpeedKnown_.resize(speeds_);
    speedInRange_.resize(speeds_);
    shortOfTarget_.resize(speeds_);
    for (std::size_t i = 0; i < speeds_; ++i)
      speedInRange_[i] = isSpeedWithinChartRange(speedStages_[i].figures.nOverNo);
    const std::size_t firstPair = begin_ / strokes_;
    const std::size_t lastPair = (end_ - 1) / strokes_;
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
        bool visited = false;
        for (std::size_t stroke : group) {
          const std::size_t row = pair * strokes_ + stroke;
          if (row < begin_ || row >= end_) continue;
          if (!visited) visitPair(pair);
          visited = true;
          searchRow(pair, stroke);
        }
      }
    }
    best_.finish();
  }

 private:
  std::size_t installationsOf(std::size_t stroke) const {
    return request_.strokeStarts[stroke + 1] - request_.strokeStarts[stroke];
  }
  const PumpingUnitRating& unitOf(std::size_t installation) const {
    return request_.units[request_.installations[installation].unit];
  }
  // The gearbox rating of an installation's unit, the key `unit` ranks it by
  // (0 without units).
  float gearboxOf(std::size_t installation) const {
    return chooseUnit_ ? static_cast<float>(unitOf(installation).gearboxRating) : 0.0f;
  }
  // The smallest gearbox of a stroke's installations: its first.
  float gearboxFloor(std::size_t stroke) const {
    if (!chooseUnit_ || request_.rankBy != RankKey::unit) return 0;
    return static_cast<float>(unitOf(request_.strokeStarts[stroke]).gearboxRating);
  }

  // The strokes in groups of the same smallest gearbox (the key `unit` cannot
  // go below), the groups in ascending order of it, each in the grid's order.
  // Ranked by `unit`, the groups of small units fill the list first, and the
  // list then closes out most of the rest; for the other keys (and a request
  // without units) all strokes are one group, the grid's order.
  std::vector<std::vector<std::size_t>> strokeGroups() const {
    std::vector<std::size_t> order(strokes_);
    for (std::size_t s = 0; s < strokes_; ++s) order[s] = s;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return gearboxFloor(a) < gearboxFloor(b);
    });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t s : order) {
      if (groups.empty() || gearboxFloor(groups.back().front()) != gearboxFloor(s))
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
    return request_.rankBy == RankKey::unit && chooseUnit_ && best_.full() &&
           best_.last().key < gearboxFloor(stroke);
  }

  // The stages of a rod string and plunger; those of it at a speed are made
  // when a row first needs them.
  void visitPair(std::size_t pair) {
    wellCase_.plungerDiameter = request_.pairs[pair].plungerDiameter;
    wellCase_.rodNumber = request_.pairs[pair].rodNumber;
    rod_ = rodStringStage(wellCase_);
    couplings_ =
        pairFit(tubing_, request_.pumpType, wellCase_.plungerDiameter, rod_.rodString).couplings;
    std::fill(rodSpeedKnown_.begin(), rodSpeedKnown_.end(), char{0});
  }
  const RodSpeedStage& rodSpeed(std::size_t speed) {
    if (!rodSpeedKnown_[speed]) {
      rodSpeeds_[speed] = rodSpeedStage(rod_, speedStages_[speed]);
      rodSpeedKnown_[speed] = 1;
    }
    return rodSpeeds_[speed];
  }

  // Whether an installation's unit carries these peaks within the loadings
  // allowed, each as the loading written for it; true without units.
  static bool carries(float peak, double rating, double maxLoading) {
    return 100.0 * peak / rating <= maxLoading;
  }
  bool gearboxCarries(std::size_t installation, float peakTorque) const {
    if (!chooseUnit_) return true;
    if (!carryLimits_.empty()) return peakTorque <= carryLimits_[installation].gearbox;
    return carries(peakTorque, unitOf(installation).gearboxRating, request_.maxGearboxLoading);
  }
  bool structureCarries(std::size_t installation, float peakLoad) const {
    if (!chooseUnit_) return true;
    if (!carryLimits_.empty()) return peakLoad <= carryLimits_[installation].structure;
    return carries(peakLoad, unitOf(installation).structureRating, request_.maxStructureLoading);
  }

  // The loading of a positive, finite rating, 100 x peak / rating in double,
  // never falls as the peak grows, so each installation's unit carries
  // exactly the peaks up to the largest float it carries: found once by a
  // bisection on the floats in their order, it turns the division of every
  // candidate into a comparison.  NaN where it carries no float (a NaN peak
  // is carried by no rating either way).
  static float largestCarried(double rating, double maxLoading) {
    // The floats in their order as integers, -infinity to +infinity.
    auto order = [](float x) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
      return bits < 0x80000000u ? std::int64_t{bits} : -std::int64_t{bits & 0x7fffffffu};
    };
    auto floatAt = [](std::int64_t k) {
      return k >= 0 ? std::bit_cast<float>(static_cast<std::uint32_t>(k))
                    : std::bit_cast<float>(static_cast<std::uint32_t>(-k) | 0x80000000u);
    };
    constexpr float infinity = std::numeric_limits<float>::infinity();
    if (carries(infinity, rating, maxLoading)) return infinity;
    if (!carries(-infinity, rating, maxLoading)) return std::numeric_limits<float>::quiet_NaN();
    std::int64_t low = order(-infinity), high = order(infinity);
    while (high - low > 1) {
      const std::int64_t middle = low + (high - low) / 2;
      if (carries(floatAt(middle), rating, maxLoading))
        low = middle;
      else
        high = middle;
    }
    return floatAt(low);
  }
  void findCarryLimits() {
    if (!chooseUnit_) return;
    for (const PumpingUnitRating& unit : request_.units)
      if (!(unit.gearboxRating > 0 && unit.structureRating > 0 &&
            std::isfinite(unit.gearboxRating) && std::isfinite(unit.structureRating)))
        return;
    std::vector<CarryLimits> limits(request_.units.size());
    for (std::size_t u = 0; u < limits.size(); ++u) {
      limits[u].gearbox =
          largestCarried(request_.units[u].gearboxRating, request_.maxGearboxLoading);
      limits[u].structure =
          largestCarried(request_.units[u].structureRating, request_.maxStructureLoading);
    }
    carryLimits_.resize(request_.installations.size());
    for (std::size_t i = 0; i < carryLimits_.size(); ++i)
      carryLimits_[i] = limits[request_.installations[i].unit];
  }

  float allowableStressOf(float minimumStress) const {
    return quickAllowableStress(request_.well.tensileStrength, minimumStress);
  }

  DesignChoice choiceOf(std::size_t pair, std::size_t installation, std::size_t speed) const {
    const Installation& at = request_.installations[installation];
    DesignChoice choice;
    choice.plungerDiameter = request_.pairs[pair].plungerDiameter;
    choice.rodNumber = request_.pairs[pair].rodNumber;
    choice.strokeLength = at.stroke;
    choice.strokesPerMinute = request_.speeds[speed];
    choice.unit = at.unit;
    choice.crankHole = at.crankHole;
    return choice;
  }

  // One pair on one stroke: for each installation of the stroke, the lowest
  // speed that makes a design, the speeds taken in ascending order.
  void searchRow(std::size_t pair, std::size_t strokeIndex) {
    const std::size_t first = request_.strokeStarts[strokeIndex];
    const std::size_t last = request_.strokeStarts[strokeIndex + 1];
    wellCase_.strokeLength = request_.strokeLengths[strokeIndex];
    wellCase_.unitType = request_.strokeUnitTypes[strokeIndex];
    wellCase_.unitLabel = unitLabelOf(wellCase_.unitType);
    stroke_ = strokeStage(wellCase_, rod_);
    strokeIndex_ = strokeIndex;
    // Outside the charts without Mills, every speed of the stroke is cut.
    if (tally_ == SearchTally::untilListed && !request_.allowMills &&
        !isLoadWithinChartRange(stroke_.figures.foOverSkr, foSkrLimit_)) {
      result_.tallyComplete = false;
      return;
    }
    pending_.clear();
    for (std::size_t i = first; i < last; ++i) pending_.push_back(i);
    if (tally_ == SearchTally::untilListed) findRunsShortOfTarget();
    for (std::size_t speed = 0; speed < speeds_ && !pending_.empty(); ++speed) {
      wellCase_.strokesPerMinute = request_.speeds[speed];
      if (tally_ == SearchTally::untilListed && best_.full()) {
        const std::size_t before = pending_.size();
        std::erase_if(pending_, [&](std::size_t i) {
          return listIsClosedTo(best_, request_.rankBy, gearboxOf(i), choiceOf(pair, i, speed));
        });
        if (pending_.size() != before) result_.tallyComplete = false;
        if (pending_.empty()) break;
      }
      if (tally_ == SearchTally::untilListed) {
        if (turnedAwayEarly(pair, speed)) {
          result_.tallyComplete = false;
          continue;
        }
      }
      searchSpeed(pair, speed);
    }
  }

  // The row's speeds whose pump displacement, as previewed, is short of the
  // target, found from the fastest of each run of speeds on one line of the
  // plunger stroke factor: there the displacement never falls as the speed
  // grows.  N/No and N'/No' grow with the speed (a positive depth and Fc);
  // on one of its three lines in N'/No' (for the row's Fo/Skr, which picks
  // the same formula at every speed) Sp/S is a sum and products of N'/No'
  // with positive constants, so it grows with it, each operation rounded
  // the same way; Sp grows with Sp/S on a positive stroke; and D^2 0.1166 Sp
  // N grows with Sp and N where Sp is positive, and is not positive where
  // it is not, short of any positive target.  A run is marked only where the
  // slowest of it is previewed too, with 1 more than its displacement times
  // the ratio of the speeds within 1e37 (so that every displacement between,
  // at most that or the fastest's, is a float, and every preview between is
  // known), and no speed of it has a fault of its own.
  void findRunsShortOfTarget() {
    std::fill(shortOfTarget_.begin(), shortOfTarget_.end(), char{0});
    if (minimumDisplacement_ != minimumDisplacement_ || !(rod_.rodString.Fc > 0) ||
        !(wellCase_.strokeLength > 0) || !(wellCase_.pumpDepth > 0) ||
        !isLoadWithinChartRange(stroke_.figures.foOverSkr, foSkrLimit_))
      return;
    auto lineOf = [](float x) {
      const long double xPrime = x;
      return xPrime >= 0.35f ? 2 : xPrime > 0.2f ? 1 : 0;
    };
    auto previewAt = [&](std::size_t speed) {
      wellCase_.strokesPerMinute = request_.speeds[speed];
      return previewPumpDisplacement(wellCase_, rod_, stroke_, speedStages_[speed], rodSpeed(speed),
                                     foSkrLimit_);
    };
    const float keptSpeed = wellCase_.strokesPerMinute;
    std::size_t start = 0;
    while (start < speeds_) {
      auto usable = [&](std::size_t speed) {
        return speedInRange_[speed] && !speedStages_[speed].nOverNoFault &&
               !rodSpeed(speed).fault && request_.speeds[speed] > 0;
      };
      if (!usable(start)) {
        ++start;
        continue;
      }
      std::size_t end = start + 1;  // the run is [start, end)
      const int line = lineOf(rodSpeed(start).nPrimeOverNoPrime);
      while (end < speeds_ && usable(end) && lineOf(rodSpeed(end).nPrimeOverNoPrime) == line) ++end;
      if (end - start > 2) {
        const StagedPreview fastest = previewAt(end - 1);
        if (fastest.known && !reachesTarget(fastest.value)) {
          const StagedPreview slowest = previewAt(start);
          const double ratio = double{request_.speeds[end - 1]} / request_.speeds[start];
          if (slowest.known && (std::fabs(double{slowest.value}) + 1) * ratio <= 1e37)
            std::fill(shortOfTarget_.begin() + static_cast<std::ptrdiff_t>(start),
                      shortOfTarget_.begin() + static_cast<std::ptrdiff_t>(end), char{1});
        }
      }
      start = end;
    }
    wellCase_.strokesPerMinute = keptSpeed;
  }

  // Whether the first figures of a speed already keep every pending
  // installation's candidate off the list: outside the charts without Mills,
  // short of the target production, above a peak limit or every pending
  // unit, or ranked after a full list.
  bool turnedAwayEarly(std::size_t pair, std::size_t speedIndex) {
    if (!request_.allowMills && !speedInRange_[speedIndex]) return true;
    if (shortOfTarget_[speedIndex]) return true;
    const SpeedStage& speed = speedStages_[speedIndex];
    const RodSpeedStage& rodSpeedStage = rodSpeed(speedIndex);
    const StagedPreview displacement =
        previewPumpDisplacement(wellCase_, rod_, stroke_, speed, rodSpeedStage, foSkrLimit_);
    if (displacement.known && !reachesTarget(displacement.value)) return true;

    const StagedPeaks peaks =
        previewPeaks(wellCase_, rod_, stroke_, speed, rodSpeedStage, foSkrLimit_);
    if (!peaks.peakLoad.known) return false;
    DesignResults r;
    r.peakLoad = peaks.peakLoad.value;
    r.peakTorque = peaks.peakTorque.value;
    if (!(r.peakLoad <= request_.maxPeakLoad) || !(r.peakTorque <= request_.maxPeakTorque))
      return true;
    // For these keys the peaks give the whole rank.
    const RankKey key = request_.rankBy;
    const bool rankKnown =
        best_.full() && (key == RankKey::unit || key == RankKey::peakTorque ||
                         key == RankKey::peakLoad || key == RankKey::strokesPerMinute);
    for (const std::size_t i : pending_) {
      if (!gearboxCarries(i, r.peakTorque) || !structureCarries(i, r.peakLoad)) continue;
      if (!rankKnown) return false;
      const DesignChoice choice = choiceOf(pair, i, speedIndex);
      UnitChoice unitChoice;
      if (chooseUnit_) unitChoice.gearboxRating = unitOf(i).gearboxRating;
      if (best_.wouldKeep(rankKeyOf(key, choice, r, unitChoice), tieKeysOf(key, choice, r), choice))
        return false;
    }
    return true;
  }

  void searchSpeed(std::size_t pair, std::size_t speedIndex) {
    DesignResults& r = figures_;
    // The limits read a few of the figures; a design listed gets the whole
    // case, calculated again when one is accepted.
    CaseOutcome outcome = calculateStagedLimitFigures(
        wellCase_, rod_, stroke_, speedStages_[speedIndex], rodSpeed(speedIndex), foSkrLimit_, r,
        millsFactors_.empty() ? nullptr : &millsFactors_[strokeIndex_ * speeds_ + speedIndex]);
    bool wholeCase = false;
    const std::uint64_t candidates = pending_.size();
    if (outcome.pumpAboveFluid || !outcome.combinationInTable || outcome.fault) {
      result_.pumpAboveFluid |= outcome.pumpAboveFluid;
      count(DesignLimit::calculation, candidates);
      return;
    }
    const float allowable = allowableStressOf(r.minimumStress);
    // The limits of the well, which every installation of the stroke shares.
    int wellBroken = 0;
    auto check = [&](bool holds, DesignLimit limit) {
      if (holds) return;
      ++wellBroken;
      count(limit, candidates);
    };
    const bool reachesTarget = this->reachesTarget(r.pumpDisplacement);
    check(outcome.inRange || request_.allowMills, DesignLimit::charts);
    check(reachesTarget, DesignLimit::targetProduction);
    // A product of two floats is exact in double, so the bound is the true one.
    check(double{r.maximumStress} <= double{request_.stressFactor} * allowable,
          DesignLimit::stress);
    check(r.peakLoad <= request_.maxPeakLoad, DesignLimit::peakLoad);
    check(r.peakTorque <= request_.maxPeakTorque, DesignLimit::peakTorque);

    std::size_t kept = 0;
    const float peakTorque = r.peakTorque, peakLoad = r.peakLoad;
    std::uint64_t gearboxCut = 0, structureCut = 0;
    for (const std::size_t i : pending_) {
      int broken = wellBroken;
      if (!gearboxCarries(i, peakTorque)) {
        ++broken;
        ++gearboxCut;
      }
      if (!structureCarries(i, peakLoad)) {
        ++broken;
        ++structureCut;
      }
      if (broken == 1 && !reachesTarget) {
        const float production = production80(r.pumpDisplacement);
        if (!result_.someShortOfTargetOnly || production > result_.bestProductionShortOfTarget)
          result_.bestProductionShortOfTarget = production;
        result_.someShortOfTargetOnly = true;
      }
      if (broken != 0) {
        pending_[kept++] = i;
        continue;
      }
      if (!wholeCase) {
        outcome = calculateStagedCase(wellCase_, rod_, stroke_, speedStages_[speedIndex],
                                      rodSpeed(speedIndex), foSkrLimit_, r);
        wholeCase = true;
      }
      accept(pair, i, speedIndex, outcome);
    }
    pending_.resize(kept);
    count(DesignLimit::gearbox, gearboxCut);
    count(DesignLimit::structure, structureCut);
  }

  // The lowest speed of an installation that makes a design: its row.
  void accept(std::size_t pair, std::size_t installation, std::size_t speedIndex,
              const CaseOutcome& outcome) {
    const DesignResults& r = figures_;
    ++result_.accepted;
    if (wellDesigned_ != nullptr) wellDesigned_->store(true, std::memory_order_relaxed);
    const DesignChoice choice = choiceOf(pair, installation, speedIndex);
    UnitChoice unitChoice;
    if (chooseUnit_) {
      const PumpingUnitRating& unit = unitOf(installation);
      unitChoice.crankHole = choice.crankHole;
      unitChoice.gearboxRating = unit.gearboxRating;
      unitChoice.structureRating = unit.structureRating;
    }
    const float key = rankKeyOf(request_.rankBy, choice, r, unitChoice);
    const std::array<float, 3> ties = tieKeysOf(request_.rankBy, choice, r);
    if (!best_.wouldKeep(key, ties, choice)) return;
    if (chooseUnit_) {
      const PumpingUnitRating& unit = unitOf(installation);
      unitChoice.designation = unit.designation;
      unitChoice.gearboxLoading = 100.0 * r.peakTorque / unit.gearboxRating;
      unitChoice.structureLoading = 100.0 * r.peakLoad / unit.structureRating;
    }
    RankedDesign design{key,       ties, choice, outcome, CaseRecords{}, std::move(unitChoice),
                        couplings_};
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
  const TubingFitRow* const tubing_;
  const bool chooseUnit_;
  const float minimumDisplacement_ = smallestDisplacementReaching(request_.targetProduction);
  struct CarryLimits {
    float gearbox = 0, structure = 0;  // the largest peak torque and peak load carried
  };
  std::vector<CarryLimits> carryLimits_;  // by installation; empty: divide each time
  std::vector<SpeedStage> speedStages_;
  std::vector<RodSpeedStage> rodSpeeds_;
  std::vector<char> rodSpeedKnown_;   // of the pair visited
  std::vector<char> speedInRange_;    // N/No of each speed within the charts
  std::vector<char> shortOfTarget_;   // of the row's speeds, previewed short of the target
  std::vector<std::size_t> pending_;  // the row's installations without a design yet
  RodStringStage rod_;
  StrokeStage stroke_;
  std::size_t strokeIndex_ = 0;                 // of stroke_
  std::vector<MillsFactorStage> millsFactors_;  // by stroke, then speed; empty: none
  // The most entries of that table, 1 MB of them.
  static constexpr std::size_t millsTableLimit = (std::size_t{1} << 20) / sizeof(MillsFactorStage);
  CouplingFit couplings_ = CouplingFit::fullSize;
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

std::string noDesignReason(const DesignSearchResult& result, std::uint64_t outsideTubing) {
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
      .append(" candidates");
  if (outsideTubing != 0)
    reason.append(" that fit the tubing; ")
        .append(std::to_string(outsideTubing))
        .append(" more do not go into it");
  reason.append("); per limit:");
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
