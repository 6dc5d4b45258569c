#pragma once

namespace rodpump {

class Console;

// The eleven reference pages of rod numbers, plunger diameters and the
// percentage of each rod size; returns when the user leaves them.
void showRodPercentageTables(Console& console);

}  // namespace rodpump
