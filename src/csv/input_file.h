#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "csv/csv_reader.h"

namespace rodpump {

// Runs `run` on the bytes of the file at `path`, or of standard input when
// `path` is "-", with the name to use in messages ("standard input" or the
// path).  The bytes come straight from the file descriptor, and a reader can
// wait a while for more of them (a pipe whose writer pauses).  A file that cannot be opened gets
// "rodpump: cannot read <path>: <reason>" on `diagnostics` and `cannotOpenStatus`; otherwise the
// result of `run` is returned.  When `interruption` (a descriptor) becomes
// readable, a read or a wait for input throws InputInterrupted, however long
// the input would have kept the reader waiting.
int runOnInputFile(std::string_view path, std::ostream& diagnostics, int cannotOpenStatus,
                   const std::function<int(ByteSource& input, std::string_view inputName)>& run,
                   int interruption = -1);

}  // namespace rodpump
