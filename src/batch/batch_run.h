#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_files.h"
#include "columns/column_table.h"
#include "csv/csv_reader.h"
#include "design/range_handling.h"
#include "rows/run_interruption.h"
#include "rows/run_report.h"
#include "units/unit_catalog.h"

namespace rodpump {

// Batch mode: many cases read as CSV, one output record of results per case,
// streamed, so memory stays flat however many cases the input holds.

// How the cases are shared out: blocks of consecutive rows, calculated side
// by side and written in their order.  The output does not depend on these.
struct BatchParallelism {
  unsigned workers = 0;  // calculating threads; 0: one per processor
  // 0: 256 rows, or a row a block with the wave model, whose rows take
  // milliseconds each, so that a file of a few hundred rows still keeps
  // every processor busy.
  std::size_t rowsPerBlock = 0;
};

// The wave model in a batch run.
struct BatchWaveOptions {
  // Solve each case that the RP 11L part calculated with the wave equation
  // of its rod string too (wave/wave_solver.h), and add its columns.
  bool enabled = false;
  // With `enabled`: the folder that receives each solved case's card sheet
  // (SVG) and card points (CSV); empty for none.  It must exist.
  std::string cardDirectory;
  // The files the run reads and writes besides its cards (its input, its
  // output): no card is put over one of them (cards/card_files.h).
  std::vector<ProtectedFile> runFiles = {};
  // The units a row's pumping_unit names; null for the built-in catalog.
  const UnitCatalog* catalog = nullptr;
};

// Reads the cases from `input` and writes the results to `out`.  Problems of
// the whole run go to `diagnostics` as "rodpump: <inputName>: <reason>";
// problems of one case go to that case's error column.  Returns one of the
// exit statuses above.
//
// With the wave model, a row whose RP 11L part fails is an error row as
// without it; a row whose RP 11L part is calculated but whose wave part
// fails (bad damping or fillage, inputs the model refuses, a card that does
// not settle) keeps its RP 11L figures, has the wave model's reason in its
// error column and its wave columns empty, and counts as a row with an
// error.  Card files that cannot be written leave their rows as they are;
// the run goes on, and ends with a line on `diagnostics` that counts them
// and gives the first reason, and batchCannotRun.
//
// With UnitSystem::metric the figures of the input are read, and those of
// the output written, in the metric units of the table of columns
// (columns/column_table.h); the echoed input fields are as the file gave them.
//
// Once `interruption` is requested (SIGINT, SIGTERM), the run stops where it
// is: the output ends with the last whole row written, the cards of the rows
// not written are removed, and the status is batchCannotRun.
int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit, BatchParallelism parallelism = {},
             const BatchWaveOptions& wave = {}, UnitSystem units = UnitSystem::imperial,
             const RunInterruption* interruption = nullptr);

// The same on a file, or on standard input when `path` is "-"; SIGINT and
// SIGTERM stop the run so, and then end the process by the signal.
int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit, const BatchWaveOptions& wave = {},
                   UnitSystem units = UnitSystem::imperial);

}  // namespace rodpump
