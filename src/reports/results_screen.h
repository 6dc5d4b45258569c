#pragma once

#include "dialogue/session.h"

// The results of the case as they stand after the range handling: the inputs,
// the ten result figures with the rod footages beside them, the incorrect-entry
// line for a rod string the table does not know, the rod stress warning, and
// the print question.  "Y" or "y" prints the page; any answer ends with a
// cleared screen.
void showResultsScreen(Session& session);
