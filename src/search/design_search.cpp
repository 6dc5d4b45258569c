#include "search/design_search.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "design/report_figures.h"
#include "text/shortest_float.h"

namespace rodpump {

namespace {

auto rankTuple(float key, const DesignChoice& c) {
  return std::make_tuple(key, c.plungerDiameter, c.rodNumber, c.strokeLength, c.strokesPerMinute);
}

float rankKeyOf(RankKey rankBy, const DesignChoice& choice, const DesignResults& results) {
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
  }
  return 0;
}

// The best `top` designs seen so far, kept as a heap with the last-ranked on
// top, so a candidate is compared with one design before it is copied.
class BestDesigns {
 public:
  BestDesigns(std::vector<RankedDesign>& designs, std::size_t top)
      : heap_(designs), top_(std::min(top, maximumTop)) {}

  bool wouldKeep(float key, const DesignChoice& choice) const {
    return heap_.size() < top_ ||
           rankTuple(key, choice) < rankTuple(heap_.front().key, heap_.front().choice);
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
  return rankTuple(a.key, a.choice) < rankTuple(b.key, b.choice);
}

DesignSearchResult searchDesigns(const DesignRequest& request, float foSkrLimit, std::size_t begin,
                                 std::size_t end) {
  DesignSearchResult result;
  BestDesigns best(result.designs, request.top);
  for (std::size_t index = begin; index < end; ++index) {
    const DesignChoice choice = candidateAt(request, index);
    // Each candidate starts from the well alone: nothing carries over from
    // the one before.
    CaseRecords records;
    records.wellCase = request.well;
    records.wellCase.plungerDiameter = choice.plungerDiameter;
    records.wellCase.rodNumber = choice.rodNumber;
    records.wellCase.strokeLength = choice.strokeLength;
    records.wellCase.strokesPerMinute = choice.strokesPerMinute;
    const CaseOutcome outcome = calculateCase(records, foSkrLimit);
    ++result.candidates;

    if (outcome.pumpAboveFluid || !outcome.combinationInTable || outcome.fault) {
      result.pumpAboveFluid |= outcome.pumpAboveFluid;
      ++result.rejected[static_cast<std::size_t>(DesignLimit::calculation)];
      continue;
    }
    const DesignResults& r = records.results;
    const ReportFigures figures = reportFigures(records.wellCase, records.rodString, r);
    int broken = 0;
    auto check = [&](bool holds, DesignLimit limit) {
      if (holds) return;
      ++broken;
      ++result.rejected[static_cast<std::size_t>(limit)];
    };
    const bool reachesTarget = figures.production80 >= request.targetProduction;
    check(outcome.inRange || request.allowMills, DesignLimit::charts);
    check(reachesTarget, DesignLimit::targetProduction);
    // A product of two floats is exact in double, so the bound is the true one.
    check(double{r.maximumStress} <= double{request.stressFactor} * figures.allowableStress,
          DesignLimit::stress);
    check(r.peakLoad <= request.maxPeakLoad, DesignLimit::peakLoad);
    check(r.peakTorque <= request.maxPeakTorque, DesignLimit::peakTorque);
    if (broken == 1 && !reachesTarget) {
      if (!result.someShortOfTargetOnly ||
          figures.production80 > result.bestProductionShortOfTarget)
        result.bestProductionShortOfTarget = figures.production80;
      result.someShortOfTargetOnly = true;
    }
    if (broken != 0) continue;

    ++result.accepted;
    const float key = rankKeyOf(request.rankBy, choice, r);
    if (best.wouldKeep(key, choice)) best.keep({key, choice, outcome, std::move(records)});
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
