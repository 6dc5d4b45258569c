#pragma once

#include "console/console.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The intermediate quantities of the RP 11L calculation, for comparison with a
// hand calculation: the rod string data, the non-dimensional variables, the
// rod weights and the factors read from the curves, all as stored (the
// ratios unrounded, Wrf/Skr to its one decimal).  Waits for a key.
void showFactorsScreen(Console& console, const WellCase&, const RodStringData&,
                       const DesignResults&);

}  // namespace rodpump
