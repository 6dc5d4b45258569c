#pragma once

#include <optional>
#include <string>

namespace rodpump {

// Why the terminal on standard output, of the type that TERM names, cannot
// show the full-screen program, or nothing when it can.  Every screen is
// drawn by placing the cursor, so a type without cursor addressing ("dumb",
// a hard-copy or generic type) is refused as surely as one the terminal
// database does not know; the program then runs on plain text instead of
// drawing every screen on one line.
std::optional<std::string> terminalTypeProblem();

}  // namespace rodpump
