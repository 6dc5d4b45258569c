#include "design/range_handling.h"

#include "design/range_steps.h"

namespace rodpump {

bool isWithinChartRange(const DesignResults& r, float foSkrLimit) {
  return range_steps::withinChartRange(r, foSkrLimit);
}

RangeHandling decideRangeHandling(const DesignResults& r, float foSkrLimit, float unitType) {
  return range_steps::rangeHandling(r, foSkrLimit, unitType);
}

CalculationFault applyMillsCalculation(const WellCase& c, float topRodArea, DesignResults& r) {
  return range_steps::millsCalculation(c, topRodArea, r);
}

CalculationFault applyFrontLeverFactors(const WellCase& c, float topRodArea, DesignResults& r) {
  return range_steps::frontLeverFactors(c, topRodArea, r);
}

}  // namespace rodpump
