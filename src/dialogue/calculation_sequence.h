#pragma once

#include "dialogue/program_flow.h"

// One calculation of the case, from the pump-above-fluid test to the results
// screen; always ends in the settings menu.
Screen runCalculation(Session& session);
