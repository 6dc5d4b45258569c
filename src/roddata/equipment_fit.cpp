#include "roddata/equipment_fit.h"

namespace rodpump {

const TubingFitRow* findTubing(float outsideDiameter) {
  for (const TubingFitRow& row : tubingFitTable)
    if (row.outsideDiameter == outsideDiameter) return &row;
  return nullptr;
}

float largestPumpBore(const TubingFitRow& tubing, PumpType pump) {
  return pump == PumpType::tubing ? tubing.largestTubingPumpBore : tubing.largestInsertPumpBore;
}

CouplingFit couplingFit(int rodEighths, const TubingFitRow& tubing) {
  for (const CouplingRow& row : couplingTable) {
    if (row.rodEighths != rodEighths) continue;
    if (row.fullSizeDiameter < tubing.insideDiameter) return CouplingFit::fullSize;
    if (row.slimHoleDiameter < tubing.insideDiameter) return CouplingFit::slimHole;
    return CouplingFit::none;
  }
  return CouplingFit::none;
}

std::optional<int> largestRodEighths(const RodStringData& rodString) {
  for (int i = 0; i < rodSizeCount; ++i)
    if (rodString.sizeFraction[i] > 0) return rodSizeEighths[i];
  return std::nullopt;
}

}  // namespace rodpump
