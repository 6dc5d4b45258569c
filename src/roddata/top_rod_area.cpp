#include "roddata/top_rod_area.h"

#include "roddata/rod_lookup.h"

namespace rodpump {

void lookupTopRodArea(float rodNumber, float& topRodArea) {
  // The plunger plays no part in the area; 0 matches no tapered row and costs nothing.
  if (const TopRodAreaRow* row = findRodTableRows(rodNumber, 0).topRodArea) {
    topRodArea = row->topRodArea;
  }
}

}  // namespace rodpump
