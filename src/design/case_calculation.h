#pragma once

#include "design/calculation_fault.h"
#include "design/case_records.h"

namespace rodpump {

// The whole calculation of one case, the one sequence both the interactive
// program and batch mode run: the test that the pump is not set above the
// fluid level, the rod string lookup, the non-dimensional variables, the
// torque grid, the design factors, the top-rod area lookup, the loads, then
// the range test with the Mills calculation and the front-lever factors where
// the range test and the unit type call for them.
//
// The records are updated in place, so a lookup that finds no row leaves the
// earlier values in `rodString` and `topRodArea`.  A caller that wants every
// case on its own passes records that start at zero.

struct CaseOutcome {
  // The pump is set above the fluid level: nothing was looked up or computed.
  bool pumpAboveFluid = false;
  // The rod number and plunger diameter matched a row of the rod string
  // table.  When they did not, the case is computed all the same, from
  // whatever rod data the records already held.
  bool combinationInTable = false;
  // A step met an arithmetic fault and stopped; the results are partial.
  CalculationFault fault;
  // The following describe the range handling; they are set once the RP 11L
  // calculation has succeeded.
  bool inRange = false;            // the charts' range holds the case
  bool millsUsed = false;          // the Mills method replaced loads, torque and power
  bool frontLeverApplied = false;  // the front-lever factors were applied
};

// What the interactive program shows between the steps of the range handling.
// The calculation calls these at the moment the user must see them; a run
// without a screen passes none.
class RangeNotices {
 public:
  virtual ~RangeNotices() = default;
  // The charts hold the case: the RP 11L results stand (before any
  // front-lever factors), and the user may look at the intermediate factors.
  virtual void chartsHoldCase(const CaseRecords& records) = 0;
  // The case is outside the charts: the Mills method is about to replace the
  // loads, torque and power.
  virtual void millsReplacesCase() = 0;
};

CaseOutcome calculateCase(CaseRecords& records, float foSkrLimit, RangeNotices* notices = nullptr);

// The first half of calculateCase, for tests of the RP 11L steps alone: the
// rod data and the RP 11L calculation of the case, in the order of one
// calculation (rod string lookup, non-dimensional variables, torque grid,
// design factors, top-rod area lookup, loads).  A fault stops it there, so a
// step that comes later (the top-rod lookup among them) leaves its record as
// it was.
CalculationFault lookUpAndComputeRp11l(CaseRecords& records);

}  // namespace rodpump
