#include "design/case_calculation.h"

#include "design/range_handling.h"
#include "design/rp11l.h"
#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"

CalculationFault lookUpAndComputeRp11l(const WellCase& wellCase, RodStringData& rodString,
                                       float& topRodArea, DesignResults& results) {
  lookupRodString(wellCase.rodNumber, wellCase.plungerDiameter, rodString);
  if (auto fault = computeNondimensionalVariables(wellCase, rodString, results)) return fault;
  lookUpTorqueAdjustment(results);
  if (auto fault = computeDesignFactors(results)) return fault;
  lookupTopRodArea(wellCase.rodNumber, topRodArea);
  return computeLoadsAndPower(wellCase, rodString, topRodArea, results);
}

CaseOutcome calculateCase(const WellCase& wellCase, float foSkrLimit, RodStringData& rodString,
                          float& topRodArea, DesignResults& results) {
  CaseOutcome outcome;
  // A pump at the same depth as the fluid level still calculates.
  if (wellCase.pumpDepth < wellCase.fluidLevel) {
    outcome.pumpAboveFluid = true;
    return outcome;
  }
  outcome.fault = lookUpAndComputeRp11l(wellCase, rodString, topRodArea, results);
  outcome.combinationInTable = isCombinationInTable(rodString);
  if (outcome.fault) return outcome;

  const RangeHandling handling = decideRangeHandling(results, foSkrLimit, wellCase.unitType);
  outcome.inRange = handling.inRange;
  outcome.millsUsed = handling.mills;
  outcome.frontLeverApplied = handling.frontLever;
  outcome.fault = applyRangeHandling(handling, wellCase, topRodArea, results);
  return outcome;
}
