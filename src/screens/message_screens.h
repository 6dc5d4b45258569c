#pragma once

#include <chrono>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "design/calculation_fault.h"

namespace rodpump {

// Screens that explain in plain words why something the user asked for did
// not happen, and wait for a key.

// The design of the case could not be calculated: what failed, and which
// items of the settings menu to check.  Nothing of the case is changed.
void showCalculationFaultScreen(Console& console, CalculationFault fault);

// The settings-menu items whose values lead to the quantity a fault names,
// as the menu lists them ("3-Pump depth", ...), found from the quantity the
// fault names.  A result outside the float range of anything else names every
// item the calculation reads.
std::vector<std::string_view> inputsToCheck(const CalculationFault& fault);

// The printed page did not reach the printer: why, and the file that holds
// the page now, or that it is lost when no file could be written.  Both
// texts come from outside the program and are shown through visibleText.
void showUndeliveredPageScreen(Console& console, std::string_view problem,
                               std::string_view savedTo);

// The page is still on its way to the printer after a while: what is
// happening and how long it may go on, on the blank screen the printed
// report leaves.  Nothing is waited for; the screen is shown at once.
void showPrinterWaitNotice(Console& console, std::chrono::milliseconds timeLimit);

// The screen of an undelivered page without its key wait, for when the
// program is ending: shown at once, so it is the last thing written.
void showPageLeftAtEndScreen(Console& console, std::string_view problem, std::string_view savedTo);

}  // namespace rodpump
