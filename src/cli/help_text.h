#pragma once

#include <string_view>

namespace rodpump {

// The text of --help: the options, then batch and design mode's columns and
// exit statuses.
std::string helpText();

// The line of --version.
std::string_view versionLine();

}  // namespace rodpump
