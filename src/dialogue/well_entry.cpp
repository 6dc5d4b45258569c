#include "dialogue/well_entry.h"

// Placeholder until the entry sequence lands: back to the main menu.
Screen enterWellCase(Session&) { return Screen::mainMenu; }
