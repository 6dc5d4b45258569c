#pragma once

#include "dialogue/session.h"

namespace rodpump {

// Hands the bytes waiting on the printer channel to the session's printer
// outlet.  A page that does not reach the printer is reported on a screen of
// its own (why, and the file it was saved to), which waits for a key and is
// cleared.  Without an outlet the bytes stay on the printer channel.
void sendPageToPrinter(Session& session);

}  // namespace rodpump
