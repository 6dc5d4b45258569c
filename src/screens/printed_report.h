#pragma once

#include "console/console.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// One page on the printer channel: operator, well and date, the inputs of the
// case, the same figures and rod footages as the results screen under labels
// of its own, and a form feed that ejects the page.  The screen is cleared
// before and after and stays blank meanwhile.  Nothing is beeped or warned.
void printReport(Console& console, const WellCase&, const RodStringData&, const DesignResults&);

}  // namespace rodpump
