#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "batch/batch_run.h"
#include "design/range_handling.h"

namespace rodpump {

// What a run does; each but the interactive program is chosen by an option.
enum class Mode { interactive, help, version, batch, design, units, diagnose };

// The command line as read: the mode and the settings that go with it.
struct CommandLine {
  Mode mode = Mode::interactive;
  std::string modeOption;  // the option that chose the mode, as it was typed
  std::string file = "-";  // the CSV input of the CSV modes; "-": standard input
  float foSkrLimit = strictFoSkrLimit;
  BatchWaveOptions wave;
  UnitSystem units = UnitSystem::imperial;  // --metric: the CSV modes' figures in metric units
  std::string unitFile;  // --unit-file: units of one's own beside the catalog; empty for none
};

// A command line that cannot be run: what is wrong with it, naming the
// options as they were typed.
struct UsageError {
  std::string problem;
};

// Reads the arguments that follow the program's name.  The first problem
// found ends the reading.
std::variant<CommandLine, UsageError> readCommandLine(std::span<const std::string_view> arguments);

// The one line on standard error that reports a usage error.
std::string usageErrorLine(const UsageError& error);

}  // namespace rodpump
