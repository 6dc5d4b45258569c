#pragma once

#include "design/calculation_fault.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The RP 11L design calculation of one case, without any screen output.
//
// Every quantity is stored as a 32-bit float; each formula is evaluated in
// long double from the stored operands, in the order it is written, and
// rounded to float once when stored.  Whole-number results take the floor of
// the unrounded long double value.  The build keeps this exact with
// -ffp-contract=off and without -ffast-math (set in the top-level
// CMakeLists.txt); the x87 unit must stay at its default 64-bit precision.
//
// Each step that can fail returns a CalculationFault and stops at the first
// failure: a zero divisor (checked before the division), a negative base of a
// fractional power, or a result outside the float range.  The WellCase and
// RodStringData are never changed.  The DesignResults may then be partly
// written: every field stored before the failure holds its new value, the
// others keep what an earlier case left in them.  The records stay usable, so
// a corrected case can simply be calculated again.  Nothing here allocates.

// Fo, 1/kr, Skr, Fo/Skr, N/No and N'/No'.
CalculationFault computeNondimensionalVariables(const WellCase&, const RodStringData&,
                                                DesignResults&);

// The cell of the torque adjustment grid for a case: Fo/Skr and N'/No' each
// rounded half up to one decimal, the row limited to 0.1 ... 0.5 and the
// column to 0.1 ... 0.6.  Both are the float constants of whole tenths.
struct TorqueGridCoordinates {
  float row;
  float column;
};
TorqueGridCoordinates torqueGridCoordinates(float foOverSkr, float nPrimeOverNoPrime);

// floor(x*10+0.5)/10, evaluated in long double, one rounding to float.  The
// result must lie within the float range (it does for any float argument).
float roundToTenth(long double x);

// Tg, the fraction of peak torque added per 0.1 of Wrf/Skr above 0.3, read
// from the grid cell of the stored Fo/Skr and N'/No'.
void lookUpTorqueAdjustment(DesignResults&);

// Sp/S, F1/Skr, 2T/S2kr, F2/Skr and F3/Skr from the stored, unrounded Fo/Skr,
// N/No and N'/No'.
CalculationFault computeDesignFactors(DesignResults&);

// Weights, loads, torque, power, stresses, plunger stroke, displacement and
// motor sizes of a conventional unit.  `topRodArea` is the cross-section of
// the string's largest rod, in^2.
CalculationFault computeLoadsAndPower(const WellCase&, const RodStringData&, float topRodArea,
                                      DesignResults&);

}  // namespace rodpump
