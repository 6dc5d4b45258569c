#include "search/tubing_fit.h"

namespace rodpump {

std::optional<TubingFitCheck> checkTubingFit(const CaseRecords& records, float tubingSize,
                                             PumpType pump) {
  const TubingFitRow* tubing = findTubing(tubingSize);
  if (tubing == nullptr) return std::nullopt;
  TubingFitCheck check;
  check.plungerExceedsTubing = records.wellCase.plungerDiameter > largestPumpBore(*tubing, pump);
  if (const std::optional<int> rod = largestRodEighths(records.rodString)) {
    check.couplings = couplingFit(*rod, *tubing);
    check.couplingExceedsTubing = check.couplings == CouplingFit::none;
  }
  return check;
}

}  // namespace rodpump
