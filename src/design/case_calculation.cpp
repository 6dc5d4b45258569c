#include "design/case_calculation.h"

#include "design/range_handling.h"
#include "design/rp11l.h"
#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"

namespace rodpump {

CalculationFault lookUpAndComputeRp11l(CaseRecords& records) {
  const WellCase& wellCase = records.wellCase;
  lookupRodString(wellCase.rodNumber, wellCase.plungerDiameter, records.rodString);
  if (auto fault = computeNondimensionalVariables(wellCase, records.rodString, records.results))
    return fault;
  lookUpTorqueAdjustment(records.results);
  if (auto fault = computeDesignFactors(records.results)) return fault;
  lookupTopRodArea(wellCase.rodNumber, records.topRodArea);
  return computeLoadsAndPower(wellCase, records.rodString, records.topRodArea, records.results);
}

CaseOutcome calculateCase(CaseRecords& records, float foSkrLimit, RangeNotices* notices) {
  const WellCase& wellCase = records.wellCase;
  CaseOutcome outcome;
  // A pump at the same depth as the fluid level still calculates.
  if (wellCase.pumpDepth < wellCase.fluidLevel) {
    outcome.pumpAboveFluid = true;
    return outcome;
  }
  outcome.fault = lookUpAndComputeRp11l(records);
  outcome.combinationInTable = isCombinationInTable(records.rodString);
  if (outcome.fault) return outcome;

  const RangeHandling handling =
      decideRangeHandling(records.results, foSkrLimit, wellCase.unitType);
  outcome.inRange = handling.inRange;
  outcome.millsUsed = handling.mills;
  outcome.frontLeverApplied = handling.frontLever;

  // The factor question comes before the front-lever factors, so the factors
  // screen shows the conventional-unit values.
  if (handling.askFactors && notices != nullptr) notices->chartsHoldCase(records);
  if (handling.mills) {
    if (notices != nullptr) notices->millsReplacesCase();
    outcome.fault = applyMillsCalculation(wellCase, records.topRodArea, records.results);
    if (outcome.fault) return outcome;
  }
  if (handling.frontLever) {
    outcome.fault = applyFrontLeverFactors(wellCase, records.topRodArea, records.results);
  }
  return outcome;
}

}  // namespace rodpump
