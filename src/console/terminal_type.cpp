#include "console/terminal_type.h"

// term.h defines the capabilities as macros named like ordinary words
// (lines, columns, bell), so it is kept to this file.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

#include "text/visible_text.h"

namespace rodpump {

std::optional<std::string> terminalTypeProblem() {
  const char* term = std::getenv("TERM");
  const std::string type = "\"" + visible(term != nullptr ? term : "") + "\"";
  // A type that is unknown, or known to be a hard-copy or generic one, is
  // refused by the set-up itself.
  int setupResult = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setupResult) != OK) {
    return "cannot drive a terminal of type " + type;
  }
  const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
  const bool placesCursor =
      cursorAddress != nullptr && cursorAddress != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  if (!placesCursor) return "a terminal of type " + type + " cannot place its cursor";
  return std::nullopt;
}

}  // namespace rodpump
