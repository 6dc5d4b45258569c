#include "cli/run_command_line.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include "batch/batch_run.h"
#include "batch/unit_listing.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "design_run/design_search_run.h"
#include "diagnosis/diagnose_run.h"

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

int run(const CommandLine& command, std::ostream& out, std::ostream& diagnostics,
        const std::function<int()>& runInteractive) {
  switch (command.mode) {
    case Mode::help:
      return writeWhole(out, diagnostics, helpText());
    case Mode::version:
      return writeWhole(out, diagnostics, versionLine());
    case Mode::batch:
      return runBatchOnFile(command.file, out, diagnostics, command.foSkrLimit, command.wave,
                            command.units);
    case Mode::design:
      return runDesignSearchOnFile(command.file, out, diagnostics, command.foSkrLimit,
                                   command.wave.enabled, command.units);
    case Mode::units:
      return writeUnitCatalog(out, diagnostics);
    case Mode::diagnose:
      return runDiagnosisOnFile(command.file, out, diagnostics,
                                DiagnoseOptions{command.wave.cardDirectory, 0, command.units});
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
