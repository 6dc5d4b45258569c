#pragma once

#include "design/case_calculation.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The hand-calculation case used throughout: rod 76 with a 1.50 in plunger
// set at 5000 ft, fluid at 4500 ft, 64 in stroke, water, anchored tubing,
// grade D rods.  Only the pumping speed and the unit type vary.
inline WellCase workedExampleCase(float strokesPerMinute, float unitType = 1) {
  WellCase c;
  c.unitType = unitType;
  c.pumpDepth = 5000;
  c.fluidLevel = 4500;
  c.plungerDiameter = 1.5f;
  c.strokeLength = 64;
  c.rodNumber = 76;
  c.rodType = "D";
  c.tensileStrength = 115000;
  c.specificGravity = 1;
  c.strokesPerMinute = strokesPerMinute;
  c.tubingConstant = 0;
  return c;
}

// The hand-calculation case with the texts a typed case has.  15 strokes/min
// is inside the range of the charts, 25 is beyond it (N/No = 0.5102041).
inline WellCase workedExample(float strokesPerMinute = 15, float unitType = 1) {
  WellCase c = workedExampleCase(strokesPerMinute, unitType);
  c.unitLabel = unitType == 1 ? "Conventional" : "Front Lever";
  c.date = "12/20/26";
  c.operatorName = "Smith, J.";
  c.wellName = "Well 7";
  c.tubingLabel = "Anchored";
  return c;
}

inline RodStringData rod76WithOneAndAHalfInchPlunger() {
  RodStringData rod;
  rod.Wr = 1.833f;
  rod.Er = 0.804e-6f;
  rod.Fc = 1.082f;
  rod.sizeFraction = {0, 0, 0, 0.338f, 0.662f, 0, 0};
  return rod;
}

inline constexpr float rod76TopRodArea = 0.601f;

// The RP 11L part of the calculation sequence on rod data of the test's
// choosing: the case goes in under a rod number that neither table knows, so
// both lookups leave the given rod data and top-rod area in place (the rod
// number itself enters no formula).  `results` is updated as the sequence
// updates it, faults included.
inline CalculationFault computeWithRodData(const WellCase& c, const RodStringData& rod,
                                           float topRodArea, DesignResults& results) {
  CaseRecords records{c, rod, topRodArea, results};
  records.wellCase.rodNumber = 0;
  const CalculationFault fault = lookUpAndComputeRp11l(records);
  results = records.results;
  return fault;
}

}  // namespace rodpump
