#pragma once

#include "dialogue/program_flow.h"

namespace rodpump {

// One calculation of the case, from the pump-above-fluid test to the results
// screen; always ends in the settings menu.  A case that the calculation
// cannot carry through (a division by zero, a result beyond the float range)
// is explained on a screen of its own instead of the results, and the inputs
// stay as they were.
Screen runCalculation(Session& session);

// A pump set above the fluid level cannot be designed: the screen says so,
// waits for a key, and the settings menu follows.
Screen showPumpAboveFluidScreen(Session& session);

}  // namespace rodpump
