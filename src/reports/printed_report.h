#pragma once

#include "design/design_results.h"
#include "design/well_case.h"
#include "dialogue/console.h"
#include "dialogue/session.h"
#include "roddata/rod_string_data.h"

// One page on the printer channel: operator, well and date, the inputs of the
// case, the same figures and rod footages as the results screen under labels
// of its own, and a form feed that ejects the page.  The screen is cleared
// before and after and stays blank meanwhile.  Nothing is beeped or warned.
void printReport(Console& console, const WellCase&, const RodStringData&, const DesignResults&);

// Hands the bytes waiting on the printer channel to the session's printer
// outlet.  A page that does not reach the printer is reported on a screen of
// its own (why, and the file it was saved to), which waits for a key and is
// cleared.  Without an outlet the bytes stay on the printer channel.
void sendPageToPrinter(Session& session);
