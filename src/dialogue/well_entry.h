#pragma once

#include "dialogue/program_flow.h"

// The entry sequence of a new case; ends in the settings menu, or in the main
// menu when a pump depth of 0 is typed.
Screen enterWellCase(Session& session);
