#pragma once

#include "dialogue/program_flow.h"

namespace rodpump {

// The "Input parameter settings" menu: shows every input of the case and
// changes one of them per visit.  Returns Screen::settingsMenu to be shown
// again after a change, Screen::calculation to compute the case, or
// Screen::mainMenu.
Screen runSettingsMenu(Session& session);

}  // namespace rodpump
