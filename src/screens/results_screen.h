#pragma once

#include "console/console.h"
#include "design/case_records.h"

namespace rodpump {

// The results of the case as they stand after the range handling: the inputs,
// the ten result figures with the rod footages beside them, the incorrect-entry
// line for a rod string the table does not know, the rod stress warning, and
// the print question.  True for "Y" or "y", when the page is to be printed
// next; any other answer clears the screen.
bool showResultsScreen(Console& console, const CaseRecords& records);

}  // namespace rodpump
