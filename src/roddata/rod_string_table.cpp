#include "roddata/rod_string_table.h"

#include <algorithm>

#include "roddata/rod_lookup.h"

namespace rodpump {

void lookupRodString(float rodNumber, float plungerDiameter, RodStringData& data) {
  applyRodStringRow(findRodTableRows(rodNumber, plungerDiameter).rodString, data);
}

bool isCombinationInTable(const RodStringData& data) {
  return std::any_of(data.sizeFraction.begin(), data.sizeFraction.end(),
                     [](float fraction) { return fraction != 0.0f; });
}

}  // namespace rodpump
