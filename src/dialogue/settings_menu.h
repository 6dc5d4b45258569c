#pragma once

#include "dialogue/program_flow.h"

// The "Input parameter settings" menu.
Screen runSettingsMenu(Session& session);
