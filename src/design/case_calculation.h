#pragma once

#include "design/calculation_fault.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

// The whole calculation of one case, in the order the interactive program
// runs it, without its questions and notices: the test that the pump is not
// set above the fluid level, the rod string and top-rod lookups, the RP 11L
// calculation, the range test, and then the Mills calculation and the
// front-lever factors where the range test and the unit type call for them.
//
// The records are updated in place exactly as the interactive calculation
// updates them, so a lookup that finds no row leaves the earlier values in
// `rodString` and `topRodArea`.  A caller that wants every case on its own
// passes records that start at zero.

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

// The rod data and the RP 11L calculation of the case, in the order of one
// calculation: the rod string lookup, the non-dimensional variables, the
// torque grid, the design factors, the top-rod area lookup, the loads.  A
// fault stops it there, so a step that comes later (the top-rod lookup
// among them) leaves its record as it was.  Both the interactive sequence
// and calculateCase run it.
CalculationFault lookUpAndComputeRp11l(const WellCase& wellCase, RodStringData& rodString,
                                       float& topRodArea, DesignResults& results);

CaseOutcome calculateCase(const WellCase& wellCase, float foSkrLimit, RodStringData& rodString,
                          float& topRodArea, DesignResults& results);
