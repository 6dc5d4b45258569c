#pragma once

#include <cmath>

#include "design/calculation_fault.h"
#include "design/design_results.h"
#include "design/numeric_store.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The RP 11L calculation cut into its steps, each storing one quantity (or a
// base value and its correction) exactly as rp11l.h describes: operands read
// from the stored floats into long double, the formula in the order written,
// one rounding when stored.  rp11l.cpp runs them in the order of one case; the
// staged calculation (staged_case.h) runs each once for the inputs it depends
// on, so both paths perform the same operations on the same operands.
namespace rp11l_steps {

using design_numeric::floatPower;
using design_numeric::floorExtended;
using design_numeric::requireNonZero;
using design_numeric::store;

// floor(tenths + 0.5) / 10: the half-up rounding to one decimal, given the
// value already multiplied by ten, still unrounded.
[[gnu::always_inline]] inline long double roundTenths(long double tenths) {
  return floorExtended(tenths + 0.5f) / 10.0f;
}

// Tg, the torque adjustment per 0.1 of Wrf/Skr, by Fo/Skr (rows, 0.1 ... 0.5)
// and N'/No' (columns, 0.1 ... 0.6); a case reads the cell at its rounded and
// limited coordinates.
inline constexpr int torqueGridRows = 5;
inline constexpr int torqueGridColumns = 6;
// clang-format off
inline constexpr float torqueAdjustmentGrid[torqueGridRows][torqueGridColumns] = {
    //  N'/No':    0.1        0.2        0.3        0.4        0.5        0.6
    /* 0.1 */ {  0.07f,     0.05f,     0.03f,     0.0125f,   0.015f,    0.03f  },
    /* 0.2 */ {  0.05f,     0.03f,     0.0f,      0.0f,      0.01f,     0.02f  },
    /* 0.3 */ {  0.03f,     0.0f,     -0.0175f,   0.0f,      0.01f,     0.05f  },
    /* 0.4 */ {  0.0f,     -0.0175f,   0.0f,      0.01f,     0.0125f,   0.015f },
    /* 0.5 */ { -0.0175f,   0.0f,      0.01f,     0.0125f,   0.015f,    0.02f  },
};
// clang-format on

// The grid index of a coordinate: the whole tenths of its half-up rounding, limited to the
// grid's first and last key.  Tenths k = 1 ... count round to the float key k/10 exactly, and the
// limits of torqueGridCoordinates act on values that order as k does, so this picks the cell
// whose keys equal the rounded, limited coordinates.  -1 for a NaN, which matches no key.
inline int torqueGridIndex(float coordinate, int count) {
  const long double x = coordinate;
  const long double tenths = floorExtended(x * 10.0f + 0.5f);
  if (tenths != tenths) return -1;
  if (tenths <= 1) return 0;
  if (tenths >= count) return count - 1;
  // Through float, which holds the small whole number exactly: converting a
  // long double to int directly switches the x87 rounding mode twice.
  return static_cast<int>(static_cast<float>(tenths)) - 1;
}

// Tg of a grid cell, or `unchanged` where a coordinate was a NaN.
inline float torqueAdjustmentAt(int row, int column, float unchanged) {
  return row >= 0 && column >= 0 ? torqueAdjustmentGrid[row][column] : unchanged;
}

// Sp/S: three straight lines in x = N'/No', each with its own slope in F =
// Fo/Skr on either side of 0.3.  Every F below 0.3 (even below the 0.05 where
// the chart ends) takes the lower-F form, so the factor always comes from the
// case itself.
inline long double plungerStrokeFactor(long double x, long double F) {
  if (x >= 0.35f) {
    if (F == 0.3f) return 2.3f * x + 0.07000005f;
    if (F > 0.3f) return (2.3f * x - 0.80499995f) - (0.625f * F - 0.1875f) + 0.875f;
    return (2.3f * x + 0.07000005f) + 0.725f * (0.3f - F);
  }
  if (x > 0.2f) {
    if (F == 0.3f) return 0.66f * x + 0.63799995f;
    if (F > 0.3f) return (0.66f * x - 0.13200001f) - (0.75f * F - 0.22500001f) + 0.77f;
    return (0.66f * x + 0.63799995f) + 0.8f * (0.3f - F);
  }
  if (F == 0.3f) return 0.25f * x + 0.7f;
  if (F > 0.3f) return (0.25f * x - (F - 0.3f)) + 0.7f;
  return (0.25f * x + 0.7f) + (0.3f - F);
}

// The slope of the 2T/S2kr correction for F below 0.3, or 0 where the base
// value stands (F below 0, or N/No exactly 0.3).
inline float peakTorqueSlopeBelow(long double F, long double x) {
  const bool slow = x < 0.3f;
  const bool fast = x > 0.3f;
  if (F >= 0.0f && F < 0.1f) return slow ? 0.65f : fast ? 0.5f : 0.0f;
  if (F >= 0.1f && F < 0.2f) return slow ? 0.6f : fast ? 0.5f : 0.0f;
  if (F >= 0.2f && F < 0.3f) return slow ? 0.4f : fast ? 0.3f : 0.0f;
  return 0.0f;
}

// --- Non-dimensional variables -------------------------------------------

// Fo, from the plunger, the fluid and the fluid level.
[[gnu::always_inline]] inline CalculationFault fo(const WellCase& c, DesignResults& r) {
  const long double D = c.plungerDiameter;
  const long double G = c.specificGravity;
  const long double H = c.fluidLevel;
  return store(r.fo, D * D * 0.34f * G * H, FaultQuantity::fo);
}

// 1/kr, from the rod string and the pump depth, which must not be zero.
[[gnu::always_inline]] inline CalculationFault oneOverKr(const WellCase& c,
                                                         const RodStringData& rod,
                                                         DesignResults& r) {
  const long double Er = rod.Er;
  const long double L = c.pumpDepth;
  if (auto f = store(r.oneOverKr, Er * L, FaultQuantity::oneOverKr)) return f;
  const long double oneOverKr = r.oneOverKr;
  return requireNonZero(oneOverKr, FaultQuantity::oneOverKr,
                        "division by zero: 1/kr is zero (the rod string is not in the rod "
                        "table, or the pump depth is zero)");
}

// Skr from the stroke and the stored 1/kr (not zero), then Fo/Skr.
[[gnu::always_inline]] inline CalculationFault skrAndFoOverSkr(const WellCase& c,
                                                               DesignResults& r) {
  const long double S = c.strokeLength;
  const long double oneOverKr = r.oneOverKr;
  if (auto f = store(r.skr, S / oneOverKr, FaultQuantity::skr)) return f;
  const long double Fo = r.fo;
  const long double Skr = r.skr;
  if (auto f = requireNonZero(Skr, FaultQuantity::skr,
                              "division by zero: Skr is zero (the stroke length is zero)"))
    return f;
  return store(r.foOverSkr, Fo / Skr, FaultQuantity::foOverSkr);
}

// N/No, from the speed and the pump depth alone.
[[gnu::always_inline]] inline CalculationFault nOverNo(const WellCase& c, DesignResults& r) {
  const long double N = c.strokesPerMinute;
  const long double L = c.pumpDepth;
  return store(r.nOverNo, N * L / 245000.0f, FaultQuantity::nOverNo);
}

// N'/No' from the stored N/No and the frequency factor, which must not be zero.
[[gnu::always_inline]] inline CalculationFault nPrimeOverNoPrime(const RodStringData& rod,
                                                                 DesignResults& r) {
  const long double Fc = rod.Fc;
  const long double nOverNo = r.nOverNo;
  if (auto f =
          requireNonZero(Fc, FaultQuantity::frequencyFactor,
                         "division by zero: Fc is zero (the rod string is not in the rod table)"))
    return f;
  return store(r.nPrimeOverNoPrime, nOverNo / Fc, FaultQuantity::nPrimeOverNoPrime);
}

// --- Design factors ----------------------------------------------------------
// Each curve's base value depends on N/No alone; its correction on the base,
// Fo/Skr and N/No.

[[gnu::always_inline]] inline CalculationFault spOverS(DesignResults& r) {
  const long double F = r.foOverSkr;
  const long double xPrime = r.nPrimeOverNoPrime;
  return store(r.spOverS, plungerStrokeFactor(xPrime, F), FaultQuantity::spOverS);
}

// F1/Skr: hyperbola in N/No ...
[[gnu::always_inline]] inline CalculationFault f1Base(DesignResults& r) {
  const long double x = r.nOverNo;
  const long double f1Pole = 0.84739f - x;
  if (auto f =
          requireNonZero(f1Pole, FaultQuantity::nOverNo,
                         "division by zero: N/No is at the pole of the F1/Skr curve (0.84739)"))
    return f;
  return store(r.f1OverSkr, 0.2755f / f1Pole - 0.0038f, FaultQuantity::f1OverSkr);
}

// ... then one straight-line correction by quadrant around F = 0.3 and N/No = 0.3.
[[gnu::always_inline]] inline CalculationFault f1Correction(DesignResults& r) {
  const long double F = r.foOverSkr;
  const long double x = r.nOverNo;
  const long double F1 = r.f1OverSkr;
  constexpr FaultQuantity f1Range = FaultQuantity::f1OverSkr;
  if (F < 0.3f && x < 0.3f) return store(r.f1OverSkr, F1 - (0.3f - F), f1Range);
  if (F > 0.3f && x < 0.3f) return store(r.f1OverSkr, (F - 0.3f) + F1, f1Range);
  if (F < 0.3f && x > 0.3f) return store(r.f1OverSkr, F1 - 0.9f * (0.3f - F), f1Range);
  if (F > 0.3f && x > 0.3f) return store(r.f1OverSkr, (0.9f * F - 0.27f) + F1, f1Range);
  return {};
}

// 2T/S2kr: hyperbola in N/No ...
[[gnu::always_inline]] inline CalculationFault twoTBase(DesignResults& r) {
  const long double x = r.nOverNo;
  const long double torquePole = 2.322912f - x;
  if (auto f =
          requireNonZero(torquePole, FaultQuantity::nOverNo,
                         "division by zero: N/No is at the pole of the 2T/S2kr curve (2.322912)"))
    return f;
  return store(r.twoTOverS2kr, 2.962573f / torquePole - 1.093726f, FaultQuantity::twoTOverS2kr);
}

// ... below F = 0.3 a slope by band of F and side of N/No = 0.3, above it 0.25
// per unit outside 0.25 < N/No < 0.35.
[[gnu::always_inline]] inline CalculationFault twoTCorrection(DesignResults& r) {
  const long double F = r.foOverSkr;
  const long double x = r.nOverNo;
  const long double T = r.twoTOverS2kr;
  constexpr FaultQuantity torqueRange = FaultQuantity::twoTOverS2kr;
  if (const float slope = peakTorqueSlopeBelow(F, x); slope != 0.0f)
    return store(r.twoTOverS2kr, T - slope * (0.3f - F), torqueRange);
  if (F > 0.3f && (x <= 0.25f || x >= 0.35f))
    return store(r.twoTOverS2kr, (0.25f * F - 0.075f) + T, torqueRange);
  return {};
}

// F2/Skr: a fractional power of N/No, real only for N/No >= 0.
[[gnu::always_inline]] inline CalculationFault f2(DesignResults& r) {
  const long double x = r.nOverNo;
  if (x < 0.0f)
    return {
        "no real value: N/No is negative (a negative pumping speed or pump depth), so "
        "F2/Skr cannot be formed",
        FaultKind::noRealValue, FaultQuantity::nOverNo};
  return store(r.f2OverSkr, floatPower(r.nOverNo, 1.358538f) * 0.958f, FaultQuantity::f2OverSkr);
}

// F3/Skr: hyperbola in N/No ...
[[gnu::always_inline]] inline CalculationFault f3Base(DesignResults& r) {
  const long double x = r.nOverNo;
  const long double f3Pole = 0.7791f - x;
  if (auto f = requireNonZero(f3Pole, FaultQuantity::nOverNo,
                              "division by zero: N/No is at the pole of the F3/Skr curve (0.7791)"))
    return f;
  return store(r.f3OverSkr, 0.1449f / f3Pole + 0.01343f, FaultQuantity::f3OverSkr);
}

// ... then the correction on either side of F = 0.3.
[[gnu::always_inline]] inline CalculationFault f3Correction(DesignResults& r) {
  const long double F = r.foOverSkr;
  const long double F3 = r.f3OverSkr;
  constexpr FaultQuantity f3Range = FaultQuantity::f3OverSkr;
  if (F < 0.3f) return store(r.f3OverSkr, F3 - 0.62f * (0.3f - F), f3Range);
  if (F > 0.3f) return store(r.f3OverSkr, (0.25f * F - 0.075f) + F3, f3Range);
  return {};
}

// --- Loads and power ---------------------------------------------------------

// W and Wrf, from the rod string, the pump depth and the fluid.
[[gnu::always_inline]] inline CalculationFault rodWeights(const WellCase& c,
                                                          const RodStringData& rod,
                                                          DesignResults& r) {
  const long double Wr = rod.Wr;
  const long double L = c.pumpDepth;
  const long double G = c.specificGravity;
  if (auto f = store(r.rodWeightInAir, Wr * L, FaultQuantity::rodWeightInAir)) return f;
  const long double W = r.rodWeightInAir;
  return store(r.buoyantRodWeight, (1.0f - 0.128f * G) * W, FaultQuantity::buoyantRodWeight);
}

// Wrf/Skr rounded to one decimal.  The quotient is rounded inside the formula,
// never stored on its own: a stored 350/1000 lies just below 0.35 and would
// round to 0.3.
[[gnu::always_inline]] inline CalculationFault wrfOverSkr(DesignResults& r) {
  const long double Skr = r.skr;
  const long double Wrf = r.buoyantRodWeight;
  if (auto f = requireNonZero(Skr, FaultQuantity::skr,
                              "division by zero: Skr is zero (the stroke length is zero)"))
    return f;
  return store(r.wrfOverSkr, roundTenths(Wrf * 10.0f / Skr), FaultQuantity::wrfOverSkr);
}

// Sp, from the stored Sp/S, then the pump displacement.
[[gnu::always_inline]] inline CalculationFault plungerStrokeAndDisplacement(const WellCase& c,
                                                                            DesignResults& r) {
  const long double L = c.pumpDepth;
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  const long double D = c.plungerDiameter;
  const long double Et = c.tubingConstant;
  const long double Fo = r.fo;
  const long double SpOverS = r.spOverS;
  if (auto f = store(r.plungerStroke, SpOverS * S - Fo * Et * L, FaultQuantity::plungerStroke))
    return f;
  const long double Sp = r.plungerStroke;
  return store(r.pumpDisplacement, floorExtended(D * D * 0.1166f * Sp * N),
               FaultQuantity::pumpDisplacement);
}

// Ta, from the rounded Wrf/Skr and the grid's Tg.
[[gnu::always_inline]] inline CalculationFault torqueAdjustmentFactor(DesignResults& r) {
  const long double Tg = r.torqueAdjustmentPerTenth;
  const long double wrfOverSkr = r.wrfOverSkr;
  return store(r.torqueAdjustmentFactor, (wrfOverSkr - 0.3f) * Tg / 0.1f + 1.0f,
               FaultQuantity::torqueAdjustmentFactor);
}

// The peak polished-rod load, from F1/Skr, Skr and Wrf.
[[gnu::always_inline]] inline CalculationFault peakLoad(DesignResults& r) {
  const long double F1 = r.f1OverSkr;
  const long double Skr = r.skr;
  const long double Wrf = r.buoyantRodWeight;
  return store(r.peakLoad, F1 * Skr + Wrf, FaultQuantity::peakLoad);
}

// The peak torque, from 2T/S2kr, Skr, the stroke and Ta.
[[gnu::always_inline]] inline CalculationFault peakTorque(const WellCase& c, DesignResults& r) {
  const long double S = c.strokeLength;
  const long double T = r.twoTOverS2kr;
  const long double Skr = r.skr;
  const long double Ta = r.torqueAdjustmentFactor;
  return store(r.peakTorque, T * Skr * S * Ta / 2.0f, FaultQuantity::peakTorque);
}

// Everything after Wrf/Skr: Ta, loads, torque, power, counterbalance,
// stresses, plunger stroke, displacement and motor sizes.
[[gnu::always_inline]] inline CalculationFault loadsAfterWrfOverSkr(const WellCase& c,
                                                                    float topRodArea,
                                                                    DesignResults& r) {
  const long double L = c.pumpDepth;
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  const long double A = topRodArea;
  const long double Fo = r.fo;
  const long double Skr = r.skr;
  const long double Wrf = r.buoyantRodWeight;

  if (auto f = torqueAdjustmentFactor(r)) return f;
  const long double F2 = r.f2OverSkr;
  const long double F3 = r.f3OverSkr;
  if (auto f = peakLoad(r)) return f;
  if (auto f = store(r.minimumLoad, Wrf - F2 * Skr, FaultQuantity::minimumLoad)) return f;
  if (auto f = peakTorque(c, r)) return f;
  // Cut to a whole horsepower, not rounded.
  if (auto f = store(r.polishedRodHorsepower, floorExtended(F3 * Skr * S * N * 2.53e-06f),
                     FaultQuantity::polishedRodHorsepower))
    return f;
  if (auto f = store(r.counterbalanceEffect, (Fo / 2.0f + Wrf) * 1.06f,
                     FaultQuantity::counterbalanceEffect))
    return f;

  if (auto f = requireNonZero(A, FaultQuantity::topRodArea,
                              "division by zero: the top-rod area is zero (the rod number is not "
                              "in the top-rod table)"))
    return f;
  const long double peakLoad = r.peakLoad;
  const long double minimumLoad = r.minimumLoad;
  if (auto f = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)) return f;
  if (auto f = store(r.minimumStress, minimumLoad / A, FaultQuantity::minimumStress)) return f;

  if (auto f = plungerStrokeAndDisplacement(c, r)) return f;

  // Motor sizes from the whole-barrel displacement and the pump depth.
  const long double PD = r.pumpDisplacement;
  if (auto f = store(r.motorHpNemaC, floorExtended(PD * L / 45000.0f + 0.5f),
                     FaultQuantity::motorHpNemaC))
    return f;
  return store(r.motorHpNemaD, floorExtended(PD * L / 56000.0f + 0.5f),
               FaultQuantity::motorHpNemaD);
}

// --- The stages of one case ----------------------------------------------------
// The steps above in the order of one case, for the calculation of a whole case
// (case_calculation.cpp) to inline and for rp11l.h to export.

[[gnu::always_inline]] inline CalculationFault nondimensionalVariables(const WellCase& c,
                                                                       const RodStringData& rod,
                                                                       DesignResults& r) {
  if (auto f = fo(c, r)) return f;
  if (auto f = oneOverKr(c, rod, r)) return f;
  if (auto f = skrAndFoOverSkr(c, r)) return f;
  if (auto f = nOverNo(c, r)) return f;
  return nPrimeOverNoPrime(rod, r);
}

[[gnu::always_inline]] inline void torqueAdjustment(DesignResults& r) {
  const int row = torqueGridIndex(r.foOverSkr, torqueGridRows);
  const int column = torqueGridIndex(r.nPrimeOverNoPrime, torqueGridColumns);
  r.torqueAdjustmentPerTenth = torqueAdjustmentAt(row, column, r.torqueAdjustmentPerTenth);
}

[[gnu::always_inline]] inline CalculationFault designFactors(DesignResults& r) {
  if (auto f = spOverS(r)) return f;
  if (auto f = f1Base(r)) return f;
  if (auto f = f1Correction(r)) return f;
  if (auto f = twoTBase(r)) return f;
  if (auto f = twoTCorrection(r)) return f;
  if (auto f = f2(r)) return f;
  if (auto f = f3Base(r)) return f;
  return f3Correction(r);
}

[[gnu::always_inline]] inline CalculationFault loadsAndPower(const WellCase& c,
                                                             const RodStringData& rod,
                                                             float topRodArea, DesignResults& r) {
  if (auto f = rodWeights(c, rod, r)) return f;
  if (auto f = wrfOverSkr(r)) return f;
  return loadsAfterWrfOverSkr(c, topRodArea, r);
}

}  // namespace rp11l_steps

}  // namespace rodpump
