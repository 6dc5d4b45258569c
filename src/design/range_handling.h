#pragma once

#include "design/calculation_fault.h"
#include "design/design_results.h"
#include "design/well_case.h"

namespace rodpump {

// What follows the RP 11L calculation of a case: whether its results stand
// (inside the range of the charts), the Mills method for a case outside it,
// and the fixed factors of a front-lever unit.  No screen output here; the
// faults behave as in rp11l.h (the WellCase is never changed, the
// DesignResults may be partly written when a fault stops a step).

// The largest Fo/Skr that the range test accepts in each calculation mode.
inline constexpr float strictFoSkrLimit = 0.5f;    // RP 11L compatibility
inline constexpr float extendedFoSkrLimit = 0.6f;  // extended mode

// 0 <= N/No <= 0.5 and 0.1 <= Fo/Skr <= foSkrLimit, all bounds inclusive, on
// the stored unrounded values.  A limit of 0 (no calculation mode chosen yet)
// puts every case out of range.
bool isWithinChartRange(const DesignResults&, float foSkrLimit);
// Its two halves, the speed's and the load's: a case is within the range
// exactly when both hold.
inline bool isSpeedWithinChartRange(float nOverNo) { return nOverNo >= 0.0f && nOverNo <= 0.5f; }
inline bool isLoadWithinChartRange(float foOverSkr, float foSkrLimit) {
  return foOverSkr >= 0.1f && foOverSkr <= foSkrLimit;
}

// The steps a case takes after the calculation, in the order they run:
// the factor question (askFactors) or the out-of-range notice with the Mills
// calculation (mills), then the front-lever factors (frontLever).  A unit type
// other than exactly 1 or 2 takes none of them; inRange still reports the
// range test.
struct RangeHandling {
  bool inRange;
  bool askFactors;
  bool mills;
  bool frontLever;
};
RangeHandling decideRangeHandling(const DesignResults&, float foSkrLimit, float unitType);
// The same, for a case whose range test has been made.
inline RangeHandling decideRangeHandling(bool inRange, float unitType) {
  if (unitType != 1.0f && unitType != 2.0f) return {inRange, false, false, false};
  return {inRange, inRange, !inRange, unitType == 2.0f};
}

// Peak and minimum loads, peak torque, maximum stress, polished-rod power,
// displacement and motor sizes by the Mills method; the plunger stroke only
// when the RP 11L one is exactly zero.
CalculationFault applyMillsCalculation(const WellCase&, float topRodArea, DesignResults&);

// Scales torque, loads, counterbalance and motor sizes to a front-lever unit
// and recomputes maximum stress and polished-rod power from the new loads.
CalculationFault applyFrontLeverFactors(const WellCase&, float topRodArea, DesignResults&);

}  // namespace rodpump
