#pragma once

#include "console/console.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// One page on the printer channel: operator, well and date, the inputs of the
// case, the same figures and rod footages as the results screen under labels
// of its own, the results screen's incorrect-entry line for a rod string the
// table does not know, and a form feed that ejects the page.  The screen is
// cleared before and after and stays blank meanwhile.  Nothing is beeped, and
// the rod stress warning stays on the screen.
void printReport(Console& console, const WellCase&, const RodStringData&, const DesignResults&);

}  // namespace rodpump
