#pragma once

#include <optional>

#include "design/case_records.h"
#include "roddata/equipment_fit.h"

namespace rodpump {

// Whether a calculated case's pump and rods go into its tubing, for a mode
// that calculates the case all the same and only warns.
struct TubingFitCheck {
  bool plungerExceedsTubing = false;   // the plunger is above the largest bore of the pump type
  bool couplingExceedsTubing = false;  // not even slim-hole couplings of its largest rod pass
  CouplingFit couplings = CouplingFit::fullSize;
};

// The check of the case's plunger and rod string (the rod data its
// calculation looked up) in tubing of that outside diameter; nothing for a
// size tubingFitTable does not hold.  A rod string the table did not know has
// no sizes and is not checked.
std::optional<TubingFitCheck> checkTubingFit(const CaseRecords& records, float tubingSize,
                                             PumpType pump = PumpType::insert);

}  // namespace rodpump
