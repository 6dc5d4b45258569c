#include "search/design_search.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "design/display_figures.h"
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

bool isRankedBefore(const RankedDesign& a, const RankedDesign& b) {
  return rankTuple(a.key, a.tieKeys, a.choice) < rankTuple(b.key, b.tieKeys, b.choice);
}

DesignSearchResult searchDesigns(const DesignRequest& request, float foSkrLimit, std::size_t begin,
                                 std::size_t end) {
  DesignSearchResult result;
  BestDesigns best(result.designs, request.top);
  const std::size_t speeds = request.speeds.size();
  const std::size_t strokes = request.strokeLengths.size();
  if (begin >= end || speeds == 0 || strokes == 0) return result;

  // Each candidate is calculated as a case on its own (calculateCase of
  // records that start at zero); the stages only share what depends on the
  // rod string, the stroke or the speed alone.  One copy of the well carries
  // the candidate's four inputs.
  WellCase wellCase = request.well;
  const bool pumpAboveFluid = wellCase.pumpDepth < wellCase.fluidLevel;
  std::vector<SpeedStage> speedStages(speeds);
  for (std::size_t i = 0; i < speeds; ++i) {
    wellCase.strokesPerMinute = request.speeds[i];
    speedStages[i] = speedStage(wellCase);
  }
  const std::vector<std::vector<UnitOption>> unitOptions = unitOptionsByStroke(request);
  const TubingFitRow* tubing = request.tubingSize > 0 ? findTubing(request.tubingSize) : nullptr;
  const bool chooseUnit = !request.units.empty();

  RodStringStage rod;
  StrokeStage stroke;
  std::vector<RodSpeedStage> rodSpeeds(speeds);
  PairFit fit;
  DesignResults r;
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t pairAt = none, strokeAt = none;
  for (std::size_t index = begin; index < end; ++index) {
    const std::size_t pairIndex = index / (speeds * strokes);
    const std::size_t strokeIndex = index / speeds % strokes;
    const std::size_t speedIndex = index % speeds;
    ++result.candidates;
    if (pumpAboveFluid) {
      result.pumpAboveFluid = true;
      ++result.rejected[static_cast<std::size_t>(DesignLimit::calculation)];
      continue;
    }
    if (pairIndex != pairAt) {
      pairAt = pairIndex;
      strokeAt = none;
      wellCase.plungerDiameter = rodPlungerPairs[pairIndex].plungerDiameter;
      wellCase.rodNumber = rodPlungerPairs[pairIndex].rodNumber;
      rod = rodStringStage(wellCase);
      fit = pairFit(tubing, request.pumpType, wellCase.plungerDiameter, rod.rodString);
      if (fit.fits)
        for (std::size_t i = 0; i < speeds; ++i) rodSpeeds[i] = rodSpeedStage(rod, speedStages[i]);
    }
    if (!fit.fits) {
      ++result.rejected[static_cast<std::size_t>(DesignLimit::fit)];
      continue;
    }
    if (strokeIndex != strokeAt) {
      strokeAt = strokeIndex;
      wellCase.strokeLength = request.strokeLengths[strokeIndex];
      stroke = strokeStage(wellCase, rod);
    }
    wellCase.strokesPerMinute = request.speeds[speedIndex];
    const CaseOutcome outcome = calculateStagedCase(wellCase, rod, stroke, speedStages[speedIndex],
                                                    rodSpeeds[speedIndex], foSkrLimit, r);

    if (outcome.pumpAboveFluid || !outcome.combinationInTable || outcome.fault) {
      result.pumpAboveFluid |= outcome.pumpAboveFluid;
      ++result.rejected[static_cast<std::size_t>(DesignLimit::calculation)];
      continue;
    }
    const float production = production80(r.pumpDisplacement);
    const float allowable = allowableStress(wellCase.tensileStrength, r.minimumStress);
    int broken = 0;
    auto check = [&](bool holds, DesignLimit limit) {
      if (holds) return;
      ++broken;
      ++result.rejected[static_cast<std::size_t>(limit)];
    };
    const bool reachesTarget = production >= request.targetProduction;
    check(outcome.inRange || request.allowMills, DesignLimit::charts);
    check(reachesTarget, DesignLimit::targetProduction);
    // A product of two floats is exact in double, so the bound is the true one.
    check(double{r.maximumStress} <= double{request.stressFactor} * allowable, DesignLimit::stress);
    check(r.peakLoad <= request.maxPeakLoad, DesignLimit::peakLoad);
    check(r.peakTorque <= request.maxPeakTorque, DesignLimit::peakTorque);
    const UnitOption* unit = chooseUnit ? smallestCarrying(unitOptions[strokeIndex], r) : nullptr;
    check(!chooseUnit || unit != nullptr, DesignLimit::unit);
    if (broken == 1 && !reachesTarget) {
      if (!result.someShortOfTargetOnly || production > result.bestProductionShortOfTarget)
        result.bestProductionShortOfTarget = production;
      result.someShortOfTargetOnly = true;
    }
    if (broken != 0) continue;

    ++result.accepted;
    const DesignChoice choice = candidateAt(request, index);
    UnitChoice unitChoice;
    if (unit != nullptr) {
      unitChoice.crankHole = unit->crankHole;
      unitChoice.gearboxRating = unit->gearboxRating;
      unitChoice.structureRating = unit->structureRating;
    }
    const float key = rankKeyOf(request.rankBy, choice, r, unitChoice);
    const std::array<float, 3> ties = tieKeysOf(request.rankBy, choice, r);
    if (!best.wouldKeep(key, ties, choice)) continue;
    if (unit != nullptr) {
      unitChoice.designation = request.units[unit->unit].designation;
      unitChoice.gearboxLoading = 100.0 * r.peakTorque / unit->gearboxRating;
      unitChoice.structureLoading = 100.0 * r.peakLoad / unit->structureRating;
    }
    RankedDesign design{key,          ties, choice, outcome, CaseRecords{}, std::move(unitChoice),
                        fit.couplings};
    design.records.wellCase = wellCase;
    design.records.rodString = rod.rodString;
    design.records.topRodArea = rod.topRodArea;
    design.records.results = r;
    best.keep(std::move(design));
  }
  best.finish();
  return result;
}

void mergeSearch(DesignSearchResult& into, DesignSearchResult&& part, std::size_t top) {
  into.candidates += part.candidates;
  into.accepted += part.accepted;
  for (std::size_t i = 0; i < designLimitCount; ++i) into.rejected[i] += part.rejected[i];
  into.pumpAboveFluid |= part.pumpAboveFluid;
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
