/*
 * Calculates a case from partial results that can be reused while their own inputs stay the same.
 * The rod string stage feeds the stroke stage, and the rod string and speed stages together feed
 * the rod-speed stage. Stages keep their faults beside their figures instead of reporting them,
 * and calculateStagedCase joins them in the order of a single run, so the first fault in that
 * order is the one returned. The previews take a shorter path to the displacement or the peaks.
 * The stages passed in must have been built from the same inputs as the well case.
 */
#include "design/staged_case.h"

#include "design/range_handling.h"
#include "design/rp11l_steps.h"
#include "roddata/rod_lookup.h"

namespace rodpump {

namespace steps = rp11l_steps;

RodStringStage rodStringStage(const WellCase& wellCase) {
  RodStringStage stage;
  const RodTableRows rows = findRodTableRows(wellCase.rodNumber, wellCase.plungerDiameter);
  applyRodStringRow(rows.rodString, stage.rodString);
  stage.combinationInTable = rows.rodString != nullptr;
  // A rod number without a row leaves the stage's initial area in place; a zero area is reported
  // later, when the stresses are formed.
  if (rows.topRodArea != nullptr) stage.topRodArea = rows.topRodArea->topRodArea;
  // The three faults are kept apart because they surface at different points: Fo and 1/kr at the
  // start of the case, the rod weight only after the design factors.
  stage.foFault = steps::fo(wellCase, stage.figures);
  stage.oneOverKrFault = steps::oneOverKr(wellCase, stage.rodString, stage.figures);
  stage.rodWeightFault = steps::rodWeights(wellCase, stage.rodString, stage.figures);
  return stage;
}

StrokeStage strokeStage(const WellCase& wellCase, const RodStringStage& rod) {
  StrokeStage stage;
  // Skr is divided by the stored 1/kr, so a failed rod stage must stop here.
  if (rod.foFault || rod.oneOverKrFault) return stage;  // no case gets this far
  DesignResults& r = stage.figures;
  r.fo = rod.figures.fo;
  r.oneOverKr = rod.figures.oneOverKr;
  r.buoyantRodWeight = rod.figures.buoyantRodWeight;
  stage.skrFault = steps::skrAndFoOverSkr(wellCase, r);
  if (stage.skrFault) return stage;
  // Fo/Skr alone fixes the row, and N'/No' the column, so each index can be kept with its own
  // stage. An Fo/Skr of 0.26 gives 3 whole tenths and so row index 2.
  stage.torqueGridRow = steps::torqueGridIndex(r.foOverSkr, steps::torqueGridRows);
  // Wrf/Skr needs a valid buoyant weight. When that failed, the step is skipped and the rod
  // stage's own fault is reported instead.
  if (!rod.rodWeightFault) stage.wrfOverSkrFault = steps::wrfOverSkr(r);
  return stage;
}

SpeedStage speedStage(const WellCase& wellCase) {
  SpeedStage stage;
  DesignResults& r = stage.figures;
  stage.nOverNoFault = steps::nOverNo(wellCase, r);
  if (stage.nOverNoFault) return stage;
  // All four base curves run even if one fails, because a correction that depends on Fo/Skr may
  // fail between them and must then be reported first.
  stage.f1Fault = steps::f1Base(r);
  stage.twoTFault = steps::twoTBase(r);
  stage.f2Fault = steps::f2(r);
  stage.f3Fault = steps::f3Base(r);
  return stage;
}

RodSpeedStage rodSpeedStage(const RodStringStage& rod, const SpeedStage& speed) {
  RodSpeedStage stage;
  if (speed.nOverNoFault) return stage;
  DesignResults r;
  r.nOverNo = speed.figures.nOverNo;
  stage.fault = steps::nPrimeOverNoPrime(rod.rodString, r);
  stage.nPrimeOverNoPrime = r.nPrimeOverNoPrime;
  // After a fault this index is still computed but not used, since both the full case and the
  // previews stop on the fault.
  stage.torqueGridColumn =
      steps::torqueGridIndex(stage.nPrimeOverNoPrime, steps::torqueGridColumns);
  return stage;
}

namespace {

// The RP 11L part of the case, from the stages, stopping where the sequence
// of one case would stop.
CalculationFault stagedRp11l(const WellCase& wellCase, const RodStringStage& rod,
                             const StrokeStage& stroke, const SpeedStage& speed,
                             const RodSpeedStage& rodSpeed, DesignResults& r) {
  // Clearing first keeps figures of an earlier case out of the results when a fault ends this one
  // early.
  r = DesignResults{};
  r.fo = rod.figures.fo;
  if (rod.foFault) return rod.foFault;
  r.oneOverKr = rod.figures.oneOverKr;
  if (rod.oneOverKrFault) return rod.oneOverKrFault;
  r.skr = stroke.figures.skr;
  r.foOverSkr = stroke.figures.foOverSkr;
  if (stroke.skrFault) return stroke.skrFault;
  r.nOverNo = speed.figures.nOverNo;
  if (speed.nOverNoFault) return speed.nOverNoFault;
  r.nPrimeOverNoPrime = rodSpeed.nPrimeOverNoPrime;
  if (rodSpeed.fault) return rodSpeed.fault;
  // An index of -1 gives a Tg of 0, which makes Ta exactly 1. With both indices 3, Tg is 0.01, and
  // a Wrf/Skr of 0.5 gives a Ta of about 1.02.
  r.torqueAdjustmentPerTenth =
      steps::torqueAdjustmentAt(stroke.torqueGridRow, rodSpeed.torqueGridColumn, 0.0f);

  if (auto f = steps::spOverS(r)) return f;
  if (speed.f1Fault) return speed.f1Fault;
  // The correction reads and overwrites this same field, so the base must be copied in just before
  // it and corrected only once.
  r.f1OverSkr = speed.figures.f1OverSkr;
  if (auto f = steps::f1Correction(r)) return f;
  if (speed.twoTFault) return speed.twoTFault;
  r.twoTOverS2kr = speed.figures.twoTOverS2kr;
  if (auto f = steps::twoTCorrection(r)) return f;
  if (speed.f2Fault) return speed.f2Fault;
  r.f2OverSkr = speed.figures.f2OverSkr;
  if (speed.f3Fault) return speed.f3Fault;
  r.f3OverSkr = speed.figures.f3OverSkr;
  if (auto f = steps::f3Correction(r)) return f;

  // The weights come from the first stage but wait until here, so that a design factor fault takes
  // precedence over a weight fault.
  r.rodWeightInAir = rod.figures.rodWeightInAir;
  r.buoyantRodWeight = rod.figures.buoyantRodWeight;
  if (rod.rodWeightFault) return rod.rodWeightFault;
  r.wrfOverSkr = stroke.figures.wrfOverSkr;
  if (stroke.wrfOverSkrFault) return stroke.wrfOverSkrFault;
  return steps::loadsAfterWrfOverSkr(wellCase, rod.topRodArea, r);
}

}  // namespace

CaseOutcome calculateStagedCase(const WellCase& wellCase, const RodStringStage& rod,
                                const StrokeStage& stroke, const SpeedStage& speed,
                                const RodSpeedStage& rodSpeed, float foSkrLimit,
                                DesignResults& results) {
  CaseOutcome outcome;
  // Equal depths pass. A pump above the fluid level ends the case before any stage is read, with
  // cleared results and no table flag taken over.
  if (wellCase.pumpDepth < wellCase.fluidLevel) {
    results = DesignResults{};
    outcome.pumpAboveFluid = true;
    return outcome;
  }
  outcome.combinationInTable = rod.combinationInTable;
  outcome.fault = stagedRp11l(wellCase, rod, stroke, speed, rodSpeed, results);
  if (outcome.fault) return outcome;

  // The range decision reads the finished results, so it must follow the fault check. The flags
  // are filled in before the extra calculations run and stay set if one of those fails.
  const RangeHandling handling = decideRangeHandling(results, foSkrLimit, wellCase.unitType);
  outcome.inRange = handling.inRange;
  outcome.millsUsed = handling.mills;
  outcome.frontLeverApplied = handling.frontLever;
  if (handling.mills) {
    outcome.fault = applyMillsCalculation(wellCase, rod.topRodArea, results);
    if (outcome.fault) return outcome;
  }
  if (handling.frontLever)
    outcome.fault = applyFrontLeverFactors(wellCase, rod.topRodArea, results);
  return outcome;
}

namespace {

// The figures of the stages a preview starts from, or false where a stage
// faulted or the Mills calculation follows.  The front-lever factors change
// the loads and torque, not the displacement.
bool previewStart(const WellCase& wellCase, const RodStringStage& rod, const StrokeStage& stroke,
                  const SpeedStage& speed, const RodSpeedStage& rodSpeed, float foSkrLimit,
                  DesignResults& r, bool& frontLever) {
  // Only faults that matter to both previews are tested here; those of the curves and weights are
  // left to the preview that uses them.
  if (rod.foFault || rod.oneOverKrFault || stroke.skrFault || speed.nOverNoFault || rodSpeed.fault)
    return false;
  r.fo = rod.figures.fo;
  r.skr = stroke.figures.skr;
  r.foOverSkr = stroke.figures.foOverSkr;
  r.nOverNo = speed.figures.nOverNo;
  r.nPrimeOverNoPrime = rodSpeed.nPrimeOverNoPrime;
  // The two ratios are enough to decide the handling, so it is known before any load is
  // calculated.
  const bool inRange =
      isSpeedWithinChartRange(r.nOverNo) && isLoadWithinChartRange(r.foOverSkr, foSkrLimit);
  const RangeHandling handling = decideRangeHandling(inRange, wellCase.unitType);
  frontLever = handling.frontLever;
  return !handling.mills;
}

}  // namespace

StagedPreview previewPumpDisplacement(const WellCase& wellCase, const RodStringStage& rod,
                                      const StrokeStage& stroke, const SpeedStage& speed,
                                      const RodSpeedStage& rodSpeed, float foSkrLimit) {
  DesignResults r;
  bool frontLever = false;
  // The steps run left to right and stop at the first fault. Sp/S has to be stored before the
  // plunger stroke reads it.
  if (!previewStart(wellCase, rod, stroke, speed, rodSpeed, foSkrLimit, r, frontLever) ||
      steps::spOverS(r) || steps::plungerStrokeAndDisplacement(wellCase, r))
    return {};
  return {true, r.pumpDisplacement};
}

StagedPeaks previewPeaks(const WellCase& wellCase, const RodStringStage& rod,
                         const StrokeStage& stroke, const SpeedStage& speed,
                         const RodSpeedStage& rodSpeed, float foSkrLimit) {
  DesignResults r;
  bool frontLever = false;
  // Front-lever units get an empty result here, although the displacement preview accepts them.
  if (!previewStart(wellCase, rod, stroke, speed, rodSpeed, foSkrLimit, r, frontLever) ||
      frontLever || speed.f1Fault || speed.twoTFault || rod.rodWeightFault ||
      stroke.wrfOverSkrFault)
    return {};
  r.f1OverSkr = speed.figures.f1OverSkr;
  r.twoTOverS2kr = speed.figures.twoTOverS2kr;
  r.buoyantRodWeight = rod.figures.buoyantRodWeight;
  r.wrfOverSkr = stroke.figures.wrfOverSkr;
  r.torqueAdjustmentPerTenth =
      steps::torqueAdjustmentAt(stroke.torqueGridRow, rodSpeed.torqueGridColumn, 0.0f);
  // Both corrections and Ta must be stored before the peaks: the load reads the corrected F1/Skr,
  // the torque the corrected 2T/S2kr and Ta. A fault in any step discards both peaks.
  if (steps::f1Correction(r) || steps::twoTCorrection(r) || steps::torqueAdjustmentFactor(r) ||
      steps::peakLoad(r) || steps::peakTorque(wellCase, r))
    return {};
  return {{true, r.peakLoad}, {true, r.peakTorque}};
}

}  // namespace rodpump
