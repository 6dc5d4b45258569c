#include "cli/run_command_line.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/batch_run.h"
#include "batch/unit_listing.h"
#include "cards/card_files.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "csv/input_file.h"
#include "design_run/design_search_run.h"
#include "diagnosis/diagnose_run.h"
#include "text/visible_text.h"
#include "units/unit_catalog.h"

namespace rodpump {
namespace {

// Writes the whole text to `out`; a write that fails is reported.
int writeWhole(std::ostream& out, std::ostream& diagnostics, std::string_view text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return 0;
  return reportOutputFailure(diagnostics, errno != 0 ? std::strerror(errno) : "write error");
}

// Reads the --unit-file into `catalog`.  A file that cannot be read, or a fault in it, is a
// usage error that names its line and column: nothing is run.  Catalog units the file
// replaces are named on one line.
int readUnitFileInto(std::string_view path, UnitCatalog& catalog, std::ostream& diagnostics) {
  return runOnInputFile(
      path, diagnostics, usageErrorStatus, [&](ByteSource& input, std::string_view inputName) {
        const std::string name = visible(inputName);
        std::vector<std::string> replaced;
        if (const std::optional<UnitFileError> error = readUnitFile(input, catalog, replaced)) {
          diagnostics << "rodpump: " << name << ": " << visible(describe(*error)) << '\n';
          return usageErrorStatus;
        }
        if (!replaced.empty()) {
          diagnostics << "rodpump: " << name << ": in place of the catalog's ";
          for (std::size_t i = 0; i < replaced.size(); ++i)
            diagnostics << (i == 0                     ? ""
                            : i + 1 == replaced.size() ? " and "
                                                       : ", ")
                        << visible(replaced[i]);
          diagnostics << '\n';
        }
        return 0;
      });
}

int run(const CommandLine& command, std::ostream& out, std::ostream& diagnostics,
        const std::function<int()>& runInteractive) {
  std::optional<UnitCatalog> ownUnits;
  if (!command.unitFile.empty()) {
    ownUnits.emplace();
    if (const int status = readUnitFileInto(command.unitFile, *ownUnits, diagnostics))
      return status;
  }
  const UnitCatalog* catalog = ownUnits ? &*ownUnits : nullptr;
  switch (command.mode) {
    case Mode::help:
      return writeWhole(out, diagnostics, helpText());
    case Mode::version:
      return writeWhole(out, diagnostics, versionLine());
    case Mode::batch: {
      BatchWaveOptions wave = command.wave;
      wave.catalog = catalog;
      wave.runFiles = unitFilesOf(command.unitFile);
      return runBatchOnFile(command.file, out, diagnostics, command.foSkrLimit, wave,
                            command.units);
    }
    case Mode::design: {
      DesignCardOptions cards{command.wave.cardDirectory, unitFilesOf(command.unitFile)};
      return runDesignSearchOnFile(command.file, out, diagnostics, command.foSkrLimit,
                                   command.wave.enabled, command.units, catalog, cards);
    }
    case Mode::units:
      return catalog != nullptr ? writeUnitCatalog(*catalog, out, diagnostics)
                                : writeUnitCatalog(out, diagnostics);
    case Mode::diagnose: {
      DiagnoseOptions options{command.wave.cardDirectory, 0, command.units};
      options.catalog = catalog;
      options.runFiles = unitFilesOf(command.unitFile);
      return runDiagnosisOnFile(command.file, out, diagnostics, options);
    }
    case Mode::interactive:
      break;
  }
  return runInteractive();
}

}  // namespace

int reportOutputFailure(std::ostream& diagnostics, std::string_view reason) {
  diagnostics << "rodpump: cannot write to standard output: " << reason << '\n';
  return outputFailedStatus;
}

int runCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                   std::ostream& diagnostics, const std::function<int()>& runInteractive) {
  const std::variant<CommandLine, UsageError> read = readCommandLine(arguments);
  if (const auto* error = std::get_if<UsageError>(&read)) {
    diagnostics << usageErrorLine(*error);
    return usageErrorStatus;
  }
  return run(std::get<CommandLine>(read), out, diagnostics, runInteractive);
}

}  // namespace rodpump
