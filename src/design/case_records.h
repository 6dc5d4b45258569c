#pragma once

#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The records of one design case that live together: the inputs as typed,
// the rod data the table gave for them, the area of the string's top rod and
// every derived quantity.  One calculation updates them in place, so a
// lookup that finds no row leaves the earlier rod data standing.
struct CaseRecords {
  WellCase wellCase;
  RodStringData rodString;
  float topRodArea = 0;  // in^2, cross-section of the string's largest rod
  DesignResults results;
};

}  // namespace rodpump
