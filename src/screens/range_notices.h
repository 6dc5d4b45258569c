#pragma once

#include "console/console.h"
#include "design/case_records.h"

namespace rodpump {

// The screens between the calculation and the results.

// For a case inside the range of the charts: asks whether to show the
// intermediate RP 11L factors and, on "Y" or "y", shows them (with the
// conventional-unit values: any front-lever factors come after).
void askToShowFactors(Console& console, const CaseRecords& records);

// For a case outside the range of the charts: the notice that the Mills
// method replaces the RP 11L results.  Waits for a key.
void showMillsNotice(Console& console);

}  // namespace rodpump
