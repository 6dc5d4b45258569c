#pragma once

#include <cstddef>
#include <ostream>
#include <string_view>

#include "batch/csv_reader.h"
#include "design/range_handling.h"

namespace rodpump {

// Batch mode: many cases read as CSV, one output record of results per case,
// streamed, so memory stays flat however many cases the input holds.

// Exit statuses of a batch run.
inline constexpr int batchEveryRowComputed = 0;
inline constexpr int batchSomeRowFailed = 1;
// The header is unusable, the input unreadable or the output unwritable.
inline constexpr int batchCannotRun = 2;

// How the cases are shared out: blocks of consecutive rows, calculated side
// by side and written in their order.  The output does not depend on these.
struct BatchParallelism {
  unsigned workers = 0;  // calculating threads; 0: one per processor
  std::size_t rowsPerBlock = 256;
};

// Reads the cases from `input` and writes the results to `out`.  Problems of
// the whole run go to `diagnostics` as "rodpump: <inputName>: <reason>";
// problems of one case go to that case's error column.  Returns one of the
// exit statuses above.
int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism = {});

// The same on a file, or on standard input when `path` is "-".
int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit);

}  // namespace rodpump
