#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string_view>

namespace rodpump {

inline constexpr int usageErrorStatus = 2;
// Standard output could not be written; the same status as in batch mode.
inline constexpr int outputFailedStatus = 2;

// Reports on `diagnostics` that standard output could not be written, and
// returns outputFailedStatus.
int reportOutputFailure(std::ostream& diagnostics, std::string_view reason);

// Runs what the arguments ask for: the help, the version, batch or design
// mode on `out` and `diagnostics`, or, when they ask for none of these,
// `runInteractive`, which knows the terminal.  Returns the exit status.
int runCommandLine(std::span<const std::string_view> arguments, std::ostream& out,
                   std::ostream& diagnostics, const std::function<int()>& runInteractive);

}  // namespace rodpump
