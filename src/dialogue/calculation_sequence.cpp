#include "dialogue/calculation_sequence.h"

// Placeholder until the calculation sequence lands.
Screen runCalculation(Session&) { return Screen::settingsMenu; }
