// Feeds arbitrary bytes to the whole batch run, CSV in and CSV out, and
// checks the laws every run must obey: one output row per input record, the
// same number of fields on every row, an exit status that agrees with the
// error column, no nan or inf among the figures, each row's input columns as
// the input gave them, and the same output however the rows are shared out
// among the workers or the bytes cut into reads.
//
// The first byte chooses the run: bit 0 puts the well-case header before the
// rest, so that the fuzzer spends its time on rows; bit 1 picks the extended
// mode; bit 2 runs the design search instead (bit 0 then puts a design
// header first, one with a small grid's columns), whose laws are its own:
// the same output however the wells' grids are cut and shared out, one row
// per design ranked from 1 or one error row per well, in input order.
// Bit 3 runs the diagnosis mode instead (bit 0 then puts a header of wells
// with card_file first), its card files looked for in an empty folder: a
// relative name there finds nothing, so such a row is always an error row.
// Bit 4 runs every mode in metric units (--metric): the same laws hold.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "chunked_bytes.h"
#include "columns/well_columns.h"
#include "csv/csv_reader.h"
#include "design_run/design_search_run.h"
#include "diagnosis/diagnose_run.h"

namespace rodpump {
namespace {

constexpr std::string_view wellCaseHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n";

constexpr std::string_view designHeader =
    "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
    "stroke_lengths,min_spm,max_spm,spm_step,top\n";

constexpr std::string_view diagnoseHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing,damping,card_file\n";

using Fields = std::vector<std::string>;

// The records of a text, and which of them are malformed.
std::vector<Fields> readAll(std::string_view text, std::vector<bool>& defective) {
  ChunkedBytes bytes(text, text.size() + 1);
  CsvReader reader(bytes);
  CsvRecord record;
  std::vector<Fields> records;
  defective.clear();
  while (reader.next(record)) {
    defective.push_back(record.defect() != CsvDefect::none);
    Fields fields;
    for (std::size_t i = 0; i < record.size(); ++i) fields.emplace_back(record[i]);
    records.push_back(std::move(fields));
  }
  return records;
}

struct Run {
  int status;
  std::string out;
  std::string err;
  bool operator==(const Run&) const = default;
};

// The units every run of one input reads and writes: the laws hold in both.
struct Units {
  UnitSystem system = UnitSystem::imperial;
};

Run run(std::string_view input, float limit, BatchParallelism parallelism, std::size_t chunk,
        Units units) {
  ChunkedBytes bytes(input, chunk);
  std::ostringstream out, err;
  const int status = runBatch(bytes, "fuzz.csv", out, err, limit, parallelism, {}, units.system);
  return {status, out.str(), err.str()};
}

Run designRun(std::string_view input, float limit, DesignParallelism parallelism, std::size_t chunk,
              Units units) {
  ChunkedBytes bytes(input, chunk);
  std::ostringstream out, err;
  const int status =
      runDesignSearch(bytes, "fuzz.csv", out, err, limit, parallelism, false, units.system);
  return {status, out.str(), err.str()};
}

// An empty folder for the diagnosis's card files, made once and held open.
int emptyCardFolder() {
  static const int fd = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "rodpump-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made == nullptr ? -1 : ::open(made, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }();
  return fd;
}

Run diagnoseRun(std::string_view input, unsigned workers, std::size_t chunk, Units units) {
  ChunkedBytes bytes(input, chunk);
  std::ostringstream out, err;
  DiagnoseOptions options;
  options.workers = workers;
  options.units = units.system;
  const int status = runDiagnosis(bytes, "fuzz.csv", emptyCardFolder(), out, err, options);
  return {status, out.str(), err.str()};
}

void require(bool condition, const char* law) {
  if (condition) return;
  std::fprintf(stderr, "broken law: %s\n", law);
  std::abort();
}

bool isNotFinite(std::string_view field) {
  std::string lower(field);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

void checkDesignRun(std::string_view input, float limit, Units units) {
  const Run reference = designRun(input, limit, {1, 1}, input.size() + 1, units);
  require(designRun(input, limit, {3, 2}, 1, units) == reference,
          "a design run on three workers, grids in two shares, read byte by byte, is the same");
  require(designRun(input, limit, {2, 5}, 7, units) == reference,
          "a design run on two workers, grids in five shares, reads of seven bytes, is the same");
  require(reference.status == batchEveryRowComputed || reference.status == batchSomeRowFailed ||
              reference.status == batchCannotRun,
          "the design status is one of the three");
  if (reference.status == batchCannotRun) {
    require(reference.out.empty(), "a design run that cannot start writes nothing");
    require(!reference.err.empty(), "a design run that cannot start says why");
    return;
  }
  std::vector<bool> inputDefective, outputDefective;
  const std::vector<Fields> in = readAll(input, inputDefective);
  const std::vector<Fields> out = readAll(reference.out, outputDefective);
  require(std::find(outputDefective.begin(), outputDefective.end(), true) == outputDefective.end(),
          "the design output is well-formed CSV");
  require(!in.empty() && !out.empty(), "a design run that starts has a header in and out");
  // Columns passed through stand between the id and the rank, and may carry
  // any name: the design's own columns are found from the rank on.
  const Fields& names = out[0];
  const auto rankAt = std::find(names.begin() + 1, names.end(), "rank");
  require(rankAt != names.end(), "the design header names the rank");
  const auto errorAt = std::find(rankAt, names.end(), "error");
  require(errorAt != names.end() && errorAt + 1 != names.end(),
          "the design header has an error column after the rank, and results after it");
  const std::size_t rankColumn = static_cast<std::size_t>(rankAt - names.begin());
  const std::size_t errorColumn = static_cast<std::size_t>(errorAt - names.begin());
  std::size_t wells = 0;
  std::uint64_t lastRank = 0;
  bool anyError = false;
  for (std::size_t row = 1; row < out.size(); ++row) {
    const Fields& fields = out[row];
    require(fields.size() == out[0].size(), "every design row has the header's number of fields");
    const bool failed = !fields[errorColumn].empty();
    anyError |= failed;
    for (std::size_t column = errorColumn + 1; column < fields.size(); ++column) {
      require(!failed || fields[column].empty(), "a well's error row has no results");
      require(!isNotFinite(fields[column]), "no design figure is nan or inf");
    }
    if (failed) {
      require(fields[rankColumn].empty(), "an error row has no rank");
      ++wells;
      lastRank = 0;
      continue;
    }
    const std::uint64_t rank = std::strtoull(fields[rankColumn].c_str(), nullptr, 10);
    require(rank == 1 || rank == lastRank + 1, "designs are ranked 1, 2, 3 ... per well");
    if (rank == 1) ++wells;
    lastRank = rank;
  }
  require(wells == in.size() - 1, "each well gets its designs or one error row");
  require(anyError == (reference.status == batchSomeRowFailed),
          "a design run has status 1 exactly when some well has an error row");
}

void checkDiagnoseRun(std::string_view input, Units units) {
  require(emptyCardFolder() >= 0, "the empty card folder is made");
  const Run reference = diagnoseRun(input, 1, input.size() + 1, units);
  require(diagnoseRun(input, 3, 1, units) == reference,
          "a diagnosis on three workers, read byte by byte, is the same");
  require(reference.status == batchEveryRowComputed || reference.status == batchSomeRowFailed ||
              reference.status == batchCannotRun,
          "the diagnosis status is one of the three");
  if (reference.status == batchCannotRun) {
    require(reference.out.empty(), "a diagnosis that cannot start writes nothing");
    require(!reference.err.empty(), "a diagnosis that cannot start says why");
    return;
  }
  std::vector<bool> inputDefective, outputDefective;
  const std::vector<Fields> in = readAll(input, inputDefective);
  const std::vector<Fields> out = readAll(reference.out, outputDefective);
  require(std::find(outputDefective.begin(), outputDefective.end(), true) == outputDefective.end(),
          "the diagnosis output is well-formed CSV");
  require(!in.empty() && out.size() == in.size(), "one diagnosis row per input record");
  const Fields& names = out[0];
  const auto fluidLoad = std::find(names.begin(), names.end(), "diag_fluidLoad");
  const auto conditionName = std::find(names.begin(), names.end(), "diag_condition");
  require(fluidLoad != names.end() && fluidLoad != names.begin() && fluidLoad[-1] == "error" &&
              conditionName > fluidLoad && conditionName != names.end() &&
              names.back() == "warnings",
          "error, then the diag_ columns with diag_condition among them, warnings last");
  const std::size_t conditionColumn = static_cast<std::size_t>(conditionName - names.begin());
  const std::size_t errorColumn = static_cast<std::size_t>(fluidLoad - names.begin()) - 1;
  const std::size_t cardColumn = static_cast<std::size_t>(
      std::find(names.begin(), names.begin() + errorColumn, "card_file") - names.begin());
  require(cardColumn < errorColumn, "the card_file column is echoed");
  bool anyError = false;
  for (std::size_t row = 1; row < out.size(); ++row) {
    const Fields& fields = out[row];
    require(fields.size() == names.size(), "every diagnosis row has the header's fields");
    const bool failed = !fields[errorColumn].empty();
    anyError |= failed;
    require(!inputDefective[row] || failed, "a malformed record is an error row");
    const std::string& card = fields[cardColumn];
    require(failed || (card.find('/') != std::string::npos),
            "a card file that is not in the folder is an error row");
    // The figures lie between the error and the warnings, which an error
    // row may still carry (a card read the other way round, say).
    for (std::size_t column = errorColumn + 1; column + 1 < fields.size(); ++column) {
      require(!failed || fields[column].empty(), "a diagnosis error row has no figures");
      require(!isNotFinite(fields[column]), "no diagnosis figure is nan or inf");
    }
    // The pump's condition first, then what else the card shows.
    const std::string& conditions = fields[conditionColumn];
    const std::string condition = conditions.substr(0, conditions.find(';'));
    require(failed || condition == "full" || condition == "fluid_pound" ||
                condition == "gas_interference" || condition == "gas_lock" ||
                condition == "parted_rods" || condition == "unclear",
            "a diagnosed row names one of the six conditions first");
    // What else the card shows follows it, each named once.
    std::vector<std::string> besides;
    for (std::size_t at = conditions.find(';'); at != std::string::npos;) {
      const std::size_t end = conditions.find(';', at + 1);
      besides.push_back(conditions.substr(at + 1, end == std::string::npos ? end : end - at - 1));
      at = end;
    }
    for (std::size_t i = 0; i < besides.size(); ++i) {
      const std::string& b = besides[i];
      require(b == "tubing_movement" || b == "travelling_valve_leak" ||
                  b == "standing_valve_leak" || b == "pump_tagging",
              "the conditions after the first are tubing movement, a leak or tagging");
      require(std::find(besides.begin(), besides.begin() + i, b) == besides.begin() + i,
              "no condition is named twice");
    }
    require(besides.empty() ||
                (condition != "unclear" && condition != "gas_lock" && condition != "parted_rods"),
            "an unclear, gas-locked or parted card shows nothing besides");
  }
  require(anyError == (reference.status == batchSomeRowFailed),
          "a diagnosis has status 1 exactly when some row has an error");
}

}  // namespace
}  // namespace rodpump

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rodpump;
  if (size == 0) return 0;
  std::string input;
  const bool design = (data[0] & 4) != 0;
  const bool diagnosis = !design && (data[0] & 8) != 0;
  if (data[0] & 1) input = design ? designHeader : diagnosis ? diagnoseHeader : wellCaseHeader;
  input.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  const float limit = (data[0] & 2) ? extendedFoSkrLimit : strictFoSkrLimit;
  const Units units{(data[0] & 16) ? UnitSystem::metric : UnitSystem::imperial};
  if (design) {
    checkDesignRun(input, limit, units);
    return 0;
  }
  if (diagnosis) {
    checkDiagnoseRun(input, units);
    return 0;
  }

  const Run reference = run(input, limit, {1, 256}, input.size() + 1, units);
  require(run(input, limit, {3, 1}, 1, units) == reference,
          "rows one to a block on three workers, read byte by byte, give the same run");
  require(run(input, limit, {2, 5}, 7, units) == reference,
          "blocks of five on two workers, reads of seven bytes, give the same run");
  require(reference.status == batchEveryRowComputed || reference.status == batchSomeRowFailed ||
              reference.status == batchCannotRun,
          "the status is one of the three");

  std::vector<bool> inputDefective;
  const std::vector<Fields> in = readAll(input, inputDefective);
  if (reference.status == batchCannotRun) {
    require(reference.out.empty(), "a run that cannot start writes nothing");
    require(!reference.err.empty(), "a run that cannot start says why");
    return 0;
  }
  std::vector<bool> outputDefective;
  const std::vector<Fields> out = readAll(reference.out, outputDefective);
  require(std::find(outputDefective.begin(), outputDefective.end(), true) == outputDefective.end(),
          "the output is well-formed CSV");
  require(!in.empty() && !out.empty(), "a run that starts has a header in and out");
  require(out.size() == in.size(), "one output row per input record");

  // Where the columns are, from the layout the run itself used.
  ChunkedBytes headerBytes(input, input.size() + 1);
  CsvReader headerReader(headerBytes);
  CsvRecord header;
  require(headerReader.next(header), "the header reads again");
  BatchLayout layout;
  std::string problem;
  require(layout.readHeader(header, problem), "the header that started the run is good");
  const std::size_t echoed = layout.echoedPositions().size();
  const std::size_t errorColumn = 1 + echoed;
  require(out[0].size() > errorColumn + 2 && out[0][errorColumn] == "error" &&
              out[0][errorColumn + 1] == "warnings",
          "error and warnings follow the input columns");

  bool anyError = false;
  for (std::size_t row = 1; row < out.size(); ++row) {
    const Fields& fields = out[row];
    require(fields.size() == out[0].size(), "every row has the header's number of fields");
    const bool failed = !fields[errorColumn].empty();
    anyError |= failed;
    require(!inputDefective[row] || failed, "a malformed record is an error row");
    std::size_t at = 0;
    for (const std::size_t position : layout.echoedPositions()) {
      const std::string expected = position < in[row].size() ? in[row][position] : "";
      require(fields[1 + at++] == expected, "a row repeats its input fields as read");
    }
    for (std::size_t column = errorColumn + 1; column < fields.size(); ++column) {
      require(!failed || fields[column].empty(), "an error row has no results");
      require(!isNotFinite(fields[column]), "no figure is nan or inf");
    }
    if (!failed)
      require(fields[errorColumn + 2] == "true" || fields[errorColumn + 2] == "false",
              "a calculated row says whether it is in range");
  }
  require(anyError == (reference.status == batchSomeRowFailed),
          "status 1 exactly when some row has an error");
  return 0;
}
