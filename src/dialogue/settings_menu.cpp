#include "dialogue/settings_menu.h"

// Placeholder until the settings menu lands: back to the main menu.
Screen runSettingsMenu(Session&) { return Screen::mainMenu; }
