#pragma once

#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"

namespace rodpump {

// The rows the two rod tables hold for one case, found with a single look at the rod number:
// the rod string row of the rod number and plunger diameter, and the top-rod area row of the rod
// number.  Either is null where its table has no such row.  Keys compare by exact float
// equality, so this finds exactly the rows a search of each table would find; it indexes by the
// whole rod number and by the plunger's quarter inches instead of searching.
struct RodTableRows {
  const RodStringRow* rodString = nullptr;
  const TopRodAreaRow* topRodArea = nullptr;
};
RodTableRows findRodTableRows(float rodNumber, float plungerDiameter);

// The rod string row's data into `data`: the fractions always start from 0, Wr, Er and Fc
// change only when there is a row (see lookupRodString).
void applyRodStringRow(const RodStringRow* row, RodStringData& data);

}  // namespace rodpump
