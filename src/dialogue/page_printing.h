#pragma once

#include "dialogue/session.h"

namespace rodpump {

// Hands the bytes waiting on the printer channel to the session's printer
// outlet.  A page that does not reach the printer is reported on a screen of
// its own (why, and the file it was saved to), which waits for a key and is
// cleared.  While the outlet keeps the page a while, a line on the blank
// screen says so; it is cleared when the page is delivered.  A signal to end
// the program that came during the delivery is raised again once the screen
// says where an undelivered page was saved.  Without an outlet the bytes
// stay on the printer channel.
void sendPageToPrinter(Session& session);

}  // namespace rodpump
