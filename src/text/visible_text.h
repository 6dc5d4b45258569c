#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rodpump {

// Text that came from outside the program (another program's messages, error
// texts, file names) made safe to show: every byte that a terminal could take
// as a command rather than a character is written as \xNN (two lower-case
// hex digits), so an escape sequence in a spooler's message shows as
// "\x1b[2J" instead of clearing the screen.  Those bytes are the C0 controls
// (tab and line ends included: the text is shown on one line), DEL, the C1
// controls, the Unicode line separators and bidirectional overrides, and any
// byte that is not part of well-formed UTF-8.  Printable ASCII and other
// well-formed UTF-8 stay as they are, so the result of a clean text is the
// text itself and applying this twice changes nothing more.
std::string visibleText(std::string_view text);

// The same for a message of one line, say an input file's text quoted in an
// error: at most `visibleTextLimit` bytes of the text are shown, then "...".
inline constexpr std::size_t visibleTextLimit = 200;
void appendVisible(std::string& out, std::string_view text);
std::string visible(std::string_view text);

}  // namespace rodpump
