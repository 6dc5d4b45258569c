#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_files.h"
#include "columns/column_table.h"
#include "csv/csv_reader.h"
#include "rows/run_interruption.h"
#include "units/unit_catalog.h"

namespace rodpump {

// The design search mode: wells with a production target read as CSV, the
// best designs of each written as CSV rows, streamed in input order.  Each
// output row is the well's id, the design's rank and inputs, then every
// column batch mode writes after its id, for that design; a well without a
// design gets one row with the reason in the error column.  The exit
// statuses are batch mode's (batch_run.h).  With the wave model, the designs
// are solved by it in rank order, each driven by its unit with the well's
// wave inputs; one whose card breaks a loading limit gives way to the next,
// and the row adds batch mode's wave columns, a design whose card asks more
// torque or load than its unit is rated for flagged wave_over_rating in the
// warnings column.

// The most designs of one well that the wave model solves, about 0.15 s of a
// processor, so that a long list (top up to 100000) costs no more than a few
// batch rows with the model.  The designs listed after those keep their
// RP 11L figures, their wave columns empty and the reason in their error
// column.
inline constexpr std::size_t maximumWaveDesigns = 100;

// How the work is shared out.  Each well's grid is cut into shares that the
// calculating threads take in turn; the results are merged in a total order,
// so the output does not depend on these.
struct DesignParallelism {
  unsigned workers = 0;     // calculating threads; 0: one per processor
  unsigned gridShares = 0;  // shares of each well's grid; 0: one per worker
};

// With the wave model: the folder that receives each listed design's card
// sheet (SVG) and card points (CSV), named after the well's id (its row
// number when it has none) and the design's rank, "W7-2.svg" for the second
// design of well W7 (cards/card_sheet.h's safeFileName of "W7-2"); empty for
// none.  It must exist.  No card is put over one of `runFiles` (the files
// the run reads and writes besides its cards).  The cards of a well are put
// under their names when its rows are written, in input order, so of two
// wells with the same id the later one's are kept.  Card files that cannot
// be written leave the rows as they are; the run goes on and ends with a
// line that counts them and gives the first reason, and batchCannotRun.
struct DesignCardOptions {
  std::string directory;
  std::vector<ProtectedFile> runFiles = {};
};

// Reads the wells from `input` and writes their designs to `out`, installing
// them with the units of `catalog` (null: the built-in catalog).  Problems
// of the whole run go to `diagnostics` as "rodpump: <inputName>: <reason>";
// problems of one well go to its error column.  `interruption` stops the run
// as batch mode's does (batch_run.h).
int runDesignSearch(ByteSource& input, std::string_view inputName, std::ostream& out,
                    std::ostream& diagnostics, float foSkrLimit, DesignParallelism parallelism = {},
                    bool wave = false, UnitSystem units = UnitSystem::imperial,
                    const UnitCatalog* catalog = nullptr,
                    const RunInterruption* interruption = nullptr,
                    const DesignCardOptions& cards = {});

// The same on a file, or on standard input when `path` is "-"; SIGINT and
// SIGTERM stop the run, and then end the process by the signal.  The file
// and standard output (when it is a file) are protected from the cards too.
int runDesignSearchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                          float foSkrLimit, bool wave = false,
                          UnitSystem units = UnitSystem::imperial,
                          const UnitCatalog* catalog = nullptr,
                          const DesignCardOptions& cards = {});

}  // namespace rodpump
