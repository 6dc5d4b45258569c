/*
 * Thin exported wrappers over the inline steps, so the stage order and the fault returned are
 * those of the steps themselves.
 */
#include "design/rp11l.h"

#include "design/rp11l_steps.h"

namespace rodpump {

// Every formula is one of rp11l_steps.h, run here in the order of one case.

namespace steps = rp11l_steps;

CalculationFault computeNondimensionalVariables(const WellCase& c, const RodStringData& rod,
                                                DesignResults& r) {
  return steps::nondimensionalVariables(c, rod, r);
}

// The tenfold product stays in long double: 0.25 gives 2.5, plus 0.5 is 3, stored as 0.3.
float roundToTenth(long double x) { return static_cast<float>(steps::roundTenths(x * 10.0f)); }

TorqueGridCoordinates torqueGridCoordinates(float foOverSkr, float nPrimeOverNoPrime) {
  TorqueGridCoordinates g{roundToTenth(foOverSkr), roundToTenth(nPrimeOverNoPrime)};
  // Limits act after rounding: 0.04 rounds to 0 and becomes 0.1, and a column of 0.72 ends at 0.6.
  if (g.row < 0.1f) g.row = 0.1f;
  if (g.column < 0.1f) g.column = 0.1f;
  if (g.row > 0.5f) g.row = 0.5f;
  if (g.column > 0.6f) g.column = 0.6f;
  return g;
}

void lookUpTorqueAdjustment(DesignResults& r) { steps::torqueAdjustment(r); }

CalculationFault computeDesignFactors(DesignResults& r) { return steps::designFactors(r); }

CalculationFault computeLoadsAndPower(const WellCase& c, const RodStringData& rod, float topRodArea,
                                      DesignResults& r) {
  return steps::loadsAndPower(c, rod, topRodArea, r);
}

}  // namespace rodpump
