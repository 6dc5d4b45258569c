#include "roddata/rod_string_table.h"

#include <algorithm>

namespace rodpump {

void lookupRodString(float rodNumber, float plungerDiameter, RodStringData& data) {
  data.sizeFraction.fill(0);
  for (const RodStringRow& row : rodStringTable) {
    if (row.rodNumber == rodNumber && (row.anyPlunger || row.plungerDiameter == plungerDiameter)) {
      data.Wr = row.Wr;
      data.Er = row.Er;
      data.Fc = row.Fc;
      data.sizeFraction = row.sizeFraction;
      return;  // keys are unique, so no later row can match
    }
  }
}

bool isCombinationInTable(const RodStringData& data) {
  return std::any_of(data.sizeFraction.begin(), data.sizeFraction.end(),
                     [](float fraction) { return fraction != 0.0f; });
}

}  // namespace rodpump
