#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rodpump {

// Text from an input file made safe to show on a terminal, in a message on
// standard error or in the error column.  Every byte that a terminal could
// take for a command is written as a \xNN escape: the C0 controls (NUL, ESC,
// line breaks ...), DEL, the C1 controls in their UTF-8 form, bytes that are
// not UTF-8 (a C1 control on a Latin-1 terminal) and the invisible byte order
// mark.  Printable UTF-8 is kept as it is.  At most `visibleTextLimit` bytes
// of the text are shown, then "...".
inline constexpr std::size_t visibleTextLimit = 200;

void appendVisible(std::string& out, std::string_view text);
std::string visible(std::string_view text);

}  // namespace rodpump
