#include "design/case_calculation.h"

#include "design/range_steps.h"
#include "design/rp11l_steps.h"
#include "roddata/rod_lookup.h"

namespace rodpump {

namespace {

// Both tables are read with one look at the rod number; the top-rod area is still stored at
// its place in the sequence, so a fault before it leaves the earlier area.  The stages are
// those rp11l.h exports, inlined into one function with the range handling.  Whether the
// combination is in the table goes to `known` before the first step, so that the fault is all
// that the steps' several exits hand back: a fault and a flag merged from every exit were
// put together in a stack slot and read back whole, a load that had to wait for the stores.
[[gnu::always_inline]] inline CalculationFault lookUpAndCompute(CaseRecords& records, bool& known) {
  namespace steps = rp11l_steps;
  const WellCase& wellCase = records.wellCase;
  const RodTableRows rows = findRodTableRows(wellCase.rodNumber, wellCase.plungerDiameter);
  applyRodStringRow(rows.rodString, records.rodString);
  // Every row of the table gives some size a share, so a row found is a combination known.
  known = rows.rodString != nullptr;
  if (auto fault = steps::nondimensionalVariables(wellCase, records.rodString, records.results))
    return fault;
  steps::torqueAdjustment(records.results);
  if (auto fault = steps::designFactors(records.results)) return fault;
  if (rows.topRodArea != nullptr) records.topRodArea = rows.topRodArea->topRodArea;
  return steps::loadsAndPower(wellCase, records.rodString, records.topRodArea, records.results);
}

}  // namespace

CalculationFault lookUpAndComputeRp11l(CaseRecords& records) {
  bool known;
  return lookUpAndCompute(records, known);
}

CaseOutcome calculateCase(CaseRecords& records, float foSkrLimit, RangeNotices* notices) {
  const WellCase& wellCase = records.wellCase;
  CaseOutcome outcome;
  // A pump at the same depth as the fluid level still calculates.
  if (wellCase.pumpDepth < wellCase.fluidLevel) {
    outcome.pumpAboveFluid = true;
    return outcome;
  }
  outcome.fault = lookUpAndCompute(records, outcome.combinationInTable);
  if (outcome.fault) return outcome;

  const RangeHandling handling =
      range_steps::rangeHandling(records.results, foSkrLimit, wellCase.unitType);
  outcome.inRange = handling.inRange;
  outcome.millsUsed = handling.mills;
  outcome.frontLeverApplied = handling.frontLever;

  // The factor question comes before the front-lever factors, so the factors
  // screen shows the conventional-unit values.
  if (handling.askFactors && notices != nullptr) notices->chartsHoldCase(records);
  if (handling.mills) {
    if (notices != nullptr) notices->millsReplacesCase();
    outcome.fault = range_steps::millsCalculation(wellCase, records.topRodArea, records.results);
    if (outcome.fault) return outcome;
  }
  if (handling.frontLever) {
    outcome.fault = range_steps::frontLeverFactors(wellCase, records.topRodArea, records.results);
  }
  return outcome;
}

}  // namespace rodpump
