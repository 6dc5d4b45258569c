#pragma once

#include "design/calculation_fault.h"
#include "design/case_calculation.h"
#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// calculateCase of records that start at zero, cut into the stages of a grid
// of cases that share a well: what depends on the rod string and plunger
// alone, on the stroke, on the speed, on the rod string and the speed, and the
// rest of each case.  Each stage runs the same steps of the calculation
// (rp11l_steps.h) on the same stored operands as calculateCase, and a case
// stops at the fault calculateCase would stop at, so every figure, flag and
// fault is the one calculateCase gives.  Nothing here allocates.

// The rod string and plunger of wellCase (its rodNumber and plungerDiameter)
// in the well: the table rows, Fo, 1/kr, W and Wrf.
struct RodStringStage {
  bool combinationInTable = false;
  RodStringData rodString;
  float topRodArea = 0;   // 0 where the top-rod table has no row
  DesignResults figures;  // fo, oneOverKr, rodWeightInAir, buoyantRodWeight
  CalculationFault foFault, oneOverKrFault, rodWeightFault;
  // No fault, and every figure a case takes from here (and the pump depth
  // and plunger) of a magnitude that lets calculateStagedLimitFigures leave
  // out the steps no limit reads; the other stages say the same of theirs.
  bool tame = false;
};
RodStringStage rodStringStage(const WellCase& wellCase);

// The stroke of wellCase with a rod string: Skr, Fo/Skr, Wrf/Skr and the
// torque grid's row.
struct StrokeStage {
  DesignResults figures;  // skr, foOverSkr, wrfOverSkr
  int torqueGridRow = -1;
  CalculationFault skrFault, wrfOverSkrFault;
  bool tame = false;  // as RodStringStage's, with the stroke
};
StrokeStage strokeStage(const WellCase& wellCase, const RodStringStage& rod);

// The speed of wellCase in its well (its pump depth): N/No and the base value
// of each design curve, which depend on N/No alone.
struct SpeedStage {
  DesignResults figures;  // nOverNo, f1OverSkr, twoTOverS2kr, f2OverSkr, f3OverSkr (bases)
  CalculationFault nOverNoFault, f1Fault, twoTFault, f2Fault, f3Fault;
  bool tame = false;  // as RodStringStage's, with the speed
};
SpeedStage speedStage(const WellCase& wellCase);

// A rod string at a speed: N'/No' and the torque grid's column.
struct RodSpeedStage {
  float nPrimeOverNoPrime = 0;
  int torqueGridColumn = -1;
  CalculationFault fault;
  bool tame = false;  // as RodStringStage's
};
RodSpeedStage rodSpeedStage(const RodStringStage& rod, const SpeedStage& speed);

// The case of wellCase (all four of plunger, rod number, stroke and speed
// set, and the stages made from them) into `results`, which it overwrites
// whole: the outcome and figures calculateCase gives records that start at
// zero, whose rod string and top-rod area are then those of `rod`.
CaseOutcome calculateStagedCase(const WellCase& wellCase, const RodStringStage& rod,
                                const StrokeStage& stroke, const SpeedStage& speed,
                                const RodSpeedStage& rodSpeed, float foSkrLimit,
                                DesignResults& results);

// The figures of a staged case that a search's limits read, for a search
// that needs every candidate's verdict but the whole case only of the few it
// lists: the outcome (the pump above the fluid level, the combination in the
// table, a fault or none, the range test, Mills and the front-lever factors)
// and pumpDisplacement, peakLoad, minimumLoad, peakTorque, maximumStress and
// minimumStress, each what calculateStagedCase gives (with a fault, the
// fault alone is to be read); the other fields of `results` are left as they
// come out.  The steps whose figures no limit
// reads (F3/Skr, horsepower, counterbalance, motor sizes, and in a case
// outside the charts the RP 11L loads that the Mills method replaces) are
// left out only where the magnitudes of their operands prove that they
// cannot fault; elsewhere the case is calculated whole.
//
// `mills`, where given, is the Mills factor of the case's stroke and speed
// (millsFactorStage), which every rod string shares.
struct MillsFactorStage {
  float millsFactor = 0;  // S N^2 / 70500
  bool fault = false;     // outside the float range
};
MillsFactorStage millsFactorStage(const WellCase& wellCase);
CaseOutcome calculateStagedLimitFigures(const WellCase& wellCase, const RodStringStage& rod,
                                        const StrokeStage& stroke, const SpeedStage& speed,
                                        const RodSpeedStage& rodSpeed, float foSkrLimit,
                                        DesignResults& results,
                                        const MillsFactorStage* mills = nullptr);

// The first figures of a staged case, for a search that can turn a case away
// on them before the rest of it is calculated.  Each is the figure
// calculateStagedCase gives the case if it calculates that far; each is known
// only where the RP 11L steps alone give it (no Mills calculation follows,
// nor, for the peaks, the front-lever factors) and no step before it faults.
struct StagedPreview {
  bool known = false;
  float value = 0;
};
// The pump displacement.
StagedPreview previewPumpDisplacement(const WellCase& wellCase, const RodStringStage& rod,
                                      const StrokeStage& stroke, const SpeedStage& speed,
                                      const RodSpeedStage& rodSpeed, float foSkrLimit);
// The peak load and the peak torque, both known or neither.
struct StagedPeaks {
  StagedPreview peakLoad, peakTorque;
};
StagedPeaks previewPeaks(const WellCase& wellCase, const RodStringStage& rod,
                         const StrokeStage& stroke, const SpeedStage& speed,
                         const RodSpeedStage& rodSpeed, float foSkrLimit);

}  // namespace rodpump
