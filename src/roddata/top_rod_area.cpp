#include "roddata/top_rod_area.h"

namespace rodpump {

void lookupTopRodArea(float rodNumber, float& topRodArea) {
  for (const TopRodAreaRow& row : topRodAreaTable) {
    if (row.rodNumber == rodNumber) {
      topRodArea = row.topRodArea;
      return;
    }
  }
}

}  // namespace rodpump
