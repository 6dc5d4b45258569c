#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_files.h"
#include "columns/column_table.h"
#include "csv/csv_reader.h"
#include "rows/run_interruption.h"
#include "rows/run_report.h"
#include "units/unit_catalog.h"
#include "wave/diagnosis.h"

namespace rodpump {

// The diagnosis mode: wells read as CSV as in batch mode, each naming a file
// of its measured surface card (card_file); each row gives back the pump card
// the card shows (wave/diagnosis.h), in the diag_ columns.  The rows stream
// through the row pipeline in input order; the exit statuses are batch
// mode's (rows/run_report.h).

// The most readings a card file may hold: a hundred strokes of a thousand
// readings, far beyond any dynamometer's record of one well, and a bound on
// what one row may take.
inline constexpr std::size_t maximumCardReadings = 100000;

// The most bytes read from one card file: 64 MiB.  A reading takes a line of
// a few tens of bytes (an angle or a time, a position, a load), a few hundred
// with every channel a dynamometer records, so the most readings a card may
// hold fit several times over; a file beyond it (blank lines, columns of no
// use) is an error row, read no further, so that no row reads for longer
// than about half a second.
inline constexpr std::uint64_t maximumCardFileBytes = std::uint64_t{64} << 20;

// A measured card read from its file, with the input line of each reading.
struct CardFileReading {
  MeasuredCard card;
  std::vector<std::uint64_t> lines;   // per reading, in the file's order
  std::vector<std::string> warnings;  // what reading the file noticed, e.g. card_reversed
  double strokesPerMinute = 0;        // of a card with times: its own speed; else 0
  FileIdentity file;                  // the file read
};

// Reads the card file `name`, opened relative to the folder `folder` (a
// descriptor, or AT_FDCWD) with open() and nothing else, so the name reaches
// no shell.  Its header names `position` [in] and `load` [lb] (or
// `polished_rod_position` and `polished_rod_load`, as batch mode's card
// points have them), and optionally `crank_angle` [deg] or `time` [s]; in
// any case, blanks for underscores, each with its unit in parentheses or
// brackets if it has one (`Load (klb)`, `Position [ft]`), converted; other
// columns are ignored.  The header's separator (a comma, else a semicolon,
// else a tab) is the file's.  A card whose readings run anticlockwise (the
// load over the position enclosing negative work) is turned round, with the
// warning card_reversed.  Times turn into angles at `strokesPerMinute`; without
// angles or times the angles are those of `unit`'s kinematics for the
// readings' positions, or without a unit those of simple harmonic motion.
// False with the reason when the file cannot be opened or read, or a record
// is malformed, naming the file and the line.
// A file of more than `byteLimit` bytes is refused, before any is read when
// its size tells, else as soon as the reading passes it.
bool readCardFile(int folder, std::string_view name, float strokesPerMinute,
                  const UnitKinematics* unit, CardFileReading& reading, std::string& error,
                  std::uint64_t byteLimit = maximumCardFileBytes);

struct DiagnoseOptions {
  // The folder that receives each diagnosed well's sheet (SVG) and points
  // (CSV); empty for none.  It must exist.
  std::string cardDirectory;
  unsigned workers = 0;  // calculating threads; 0: one per processor
  // The units of the wells' figures in and out (the card files say their own).
  UnitSystem units = UnitSystem::imperial;
  // The files the run reads and writes besides the card files and its
  // sheets (the wells' file, the output): no sheet is put over one of them,
  // nor over a card file a well of the run has read (cards/card_files.h).
  std::vector<ProtectedFile> runFiles = {};
  // Stops the run as batch mode's does (batch/batch_run.h); null for none.
  const RunInterruption* interruption = nullptr;
  // The units a row's pumping_unit names; null for the built-in catalog.
  const UnitCatalog* catalog = nullptr;
};

// Reads the wells from `input` and writes their diagnoses to `out`; card
// files are opened relative to `cardFolder` (a descriptor, or AT_FDCWD).
// Problems of the whole run go to `diagnostics` as
// "rodpump: <inputName>: <reason>"; problems of one well go to its error
// column.
int runDiagnosis(ByteSource& input, std::string_view inputName, int cardFolder, std::ostream& out,
                 std::ostream& diagnostics, const DiagnoseOptions& options = {});

// The same on a file, or on standard input when `path` is "-": card files
// are then read relative to the file's folder, or to the current one.
// SIGINT and SIGTERM stop the run, and then end the process by the signal.
int runDiagnosisOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                       const DiagnoseOptions& options = {});

}  // namespace rodpump
