#include "design/rp11l.h"

#include "design/rp11l_steps.h"

namespace rodpump {

// Every formula is one of rp11l_steps.h, run here in the order of one case.

namespace steps = rp11l_steps;

CalculationFault computeNondimensionalVariables(const WellCase& c, const RodStringData& rod,
                                                DesignResults& r) {
  if (auto f = steps::fo(c, r)) return f;
  if (auto f = steps::oneOverKr(c, rod, r)) return f;
  if (auto f = steps::skrAndFoOverSkr(c, r)) return f;
  if (auto f = steps::nOverNo(c, r)) return f;
  return steps::nPrimeOverNoPrime(rod, r);
}

float roundToTenth(long double x) { return static_cast<float>(steps::roundTenths(x * 10.0f)); }

TorqueGridCoordinates torqueGridCoordinates(float foOverSkr, float nPrimeOverNoPrime) {
  TorqueGridCoordinates g{roundToTenth(foOverSkr), roundToTenth(nPrimeOverNoPrime)};
  if (g.row < 0.1f) g.row = 0.1f;
  if (g.column < 0.1f) g.column = 0.1f;
  if (g.row > 0.5f) g.row = 0.5f;
  if (g.column > 0.6f) g.column = 0.6f;
  return g;
}

void lookUpTorqueAdjustment(DesignResults& r) {
  const int row = steps::torqueGridIndex(r.foOverSkr, steps::torqueGridRows);
  const int column = steps::torqueGridIndex(r.nPrimeOverNoPrime, steps::torqueGridColumns);
  r.torqueAdjustmentPerTenth = steps::torqueAdjustmentAt(row, column, r.torqueAdjustmentPerTenth);
}

CalculationFault computeDesignFactors(DesignResults& r) {
  if (auto f = steps::spOverS(r)) return f;
  if (auto f = steps::f1Base(r)) return f;
  if (auto f = steps::f1Correction(r)) return f;
  if (auto f = steps::twoTBase(r)) return f;
  if (auto f = steps::twoTCorrection(r)) return f;
  if (auto f = steps::f2(r)) return f;
  if (auto f = steps::f3Base(r)) return f;
  return steps::f3Correction(r);
}

CalculationFault computeLoadsAndPower(const WellCase& c, const RodStringData& rod, float topRodArea,
                                      DesignResults& r) {
  if (auto f = steps::rodWeights(c, rod, r)) return f;
  if (auto f = steps::wrfOverSkr(r)) return f;
  return steps::loadsAfterWrfOverSkr(c, topRodArea, r);
}

}  // namespace rodpump
