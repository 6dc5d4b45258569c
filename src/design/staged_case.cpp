#include "design/staged_case.h"

#include "design/range_handling.h"
#include "design/rp11l_steps.h"
#include "roddata/rod_lookup.h"

namespace rodpump {

namespace steps = rp11l_steps;

namespace {

// Magnitudes that no product of four of them (with the calculation's
// constants, each below 3) takes beyond the float range: 1e8^4 x 3 is below
// 3.4e38 by a factor of a million.
constexpr float tameBound = 1e8f;
inline bool tame(float x) { return x >= -tameBound && x <= tameBound; }

}  // namespace

RodStringStage rodStringStage(const WellCase& wellCase) {
  RodStringStage stage;
  const RodTableRows rows = findRodTableRows(wellCase.rodNumber, wellCase.plungerDiameter);
  applyRodStringRow(rows.rodString, stage.rodString);
  stage.combinationInTable = rows.rodString != nullptr;
  if (rows.topRodArea != nullptr) stage.topRodArea = rows.topRodArea->topRodArea;
  stage.foFault = steps::fo(wellCase, stage.figures);
  stage.oneOverKrFault = steps::oneOverKr(wellCase, stage.rodString, stage.figures);
  stage.rodWeightFault = steps::rodWeights(wellCase, stage.rodString, stage.figures);
  const float area = stage.topRodArea;
  stage.tame = !stage.foFault && !stage.oneOverKrFault && !stage.rodWeightFault && area >= 1e-8f &&
               area <= tameBound && tame(wellCase.pumpDepth) && tame(wellCase.plungerDiameter) &&
               tame(stage.figures.fo) && tame(stage.figures.buoyantRodWeight) &&
               tame(stage.figures.rodWeightInAir);
  return stage;
}

StrokeStage strokeStage(const WellCase& wellCase, const RodStringStage& rod) {
  StrokeStage stage;
  if (rod.foFault || rod.oneOverKrFault) return stage;  // no case gets this far
  DesignResults& r = stage.figures;
  r.fo = rod.figures.fo;
  r.oneOverKr = rod.figures.oneOverKr;
  r.buoyantRodWeight = rod.figures.buoyantRodWeight;
  stage.skrFault = steps::skrAndFoOverSkr(wellCase, r);
  if (stage.skrFault) return stage;
  stage.torqueGridRow = steps::torqueGridIndex(r.foOverSkr, steps::torqueGridRows);
  if (!rod.rodWeightFault) stage.wrfOverSkrFault = steps::wrfOverSkr(r);
  stage.tame = !stage.wrfOverSkrFault && tame(wellCase.strokeLength) && tame(r.skr) &&
               tame(r.foOverSkr) && tame(r.wrfOverSkr);
  return stage;
}

SpeedStage speedStage(const WellCase& wellCase) {
  SpeedStage stage;
  DesignResults& r = stage.figures;
  stage.nOverNoFault = steps::nOverNo(wellCase, r);
  if (stage.nOverNoFault) return stage;
  stage.f1Fault = steps::f1Base(r);
  stage.twoTFault = steps::twoTBase(r);
  stage.f2Fault = steps::f2(r);
  stage.f3Fault = steps::f3Base(r);
  stage.tame = !stage.f1Fault && !stage.twoTFault && !stage.f2Fault && !stage.f3Fault &&
               tame(wellCase.strokesPerMinute) && tame(r.nOverNo) && tame(r.f1OverSkr) &&
               tame(r.twoTOverS2kr) && tame(r.f2OverSkr) && tame(r.f3OverSkr);
  return stage;
}

RodSpeedStage rodSpeedStage(const RodStringStage& rod, const SpeedStage& speed) {
  RodSpeedStage stage;
  if (speed.nOverNoFault) return stage;
  DesignResults r;
  r.nOverNo = speed.figures.nOverNo;
  stage.fault = steps::nPrimeOverNoPrime(rod.rodString, r);
  stage.nPrimeOverNoPrime = r.nPrimeOverNoPrime;
  stage.torqueGridColumn =
      steps::torqueGridIndex(stage.nPrimeOverNoPrime, steps::torqueGridColumns);
  stage.tame = !stage.fault && tame(stage.nPrimeOverNoPrime);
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

// Whether every operand of the steps calculateStagedLimitFigures leaves out
// is tame, no stage faulted and the top-rod area is far from zero: then no
// step left out can fault.  With every operand within 1e8 (the area at least
// 1e-8): F1/Skr, 2T/S2kr and F3/Skr after their corrections stay within
// 3e8, Ta within 1e8, the RP 11L peak load within 4e16, its peak torque
// (2T/S2kr Skr S Ta / 2) within 2e32, the horsepower within 1e27, the
// counterbalance within 2e8, the maximum stress within 4e24, and the pump
// displacement of a net stroke within 1e8 (which the caller checks) within
// 2e31, so the motor sizes stay within 5e34.  A zero divisor is the area's
// alone, and it is not zero.
//
// Each stage says whether its own operands are tame (and it has no fault);
// the tubing constant is the well's alone.
bool leftOutStepsCannotFault(const WellCase& c, const RodStringStage& rod,
                             const StrokeStage& stroke, const SpeedStage& speed,
                             const RodSpeedStage& rodSpeed) {
  return rod.tame && stroke.tame && speed.tame && rodSpeed.tame &&
         (c.unitType == 1.0f || c.unitType == 2.0f) && tame(c.tubingConstant);
}

// The limit figures of a case whose left-out steps cannot fault; false where
// a figure the caller's bound needs is not tame after all (the case is then
// calculated whole).  Each step is the one of rp11l_steps.h or range_steps.h
// on the same stored operands, in the same order.
bool stagedLimitFigures(const WellCase& c, const RodStringStage& rod, const StrokeStage& stroke,
                        const SpeedStage& speed, const RodSpeedStage& rodSpeed, float foSkrLimit,
                        const MillsFactorStage* mills, DesignResults& r, CaseOutcome& outcome) {
  using design_numeric::floorExtended;
  using design_numeric::store;
  r.fo = rod.figures.fo;
  r.oneOverKr = rod.figures.oneOverKr;
  r.skr = stroke.figures.skr;
  r.foOverSkr = stroke.figures.foOverSkr;
  r.nOverNo = speed.figures.nOverNo;
  r.nPrimeOverNoPrime = rodSpeed.nPrimeOverNoPrime;
  r.torqueAdjustmentPerTenth =
      steps::torqueAdjustmentAt(stroke.torqueGridRow, rodSpeed.torqueGridColumn, 0.0f);
  r.f1OverSkr = speed.figures.f1OverSkr;
  r.twoTOverS2kr = speed.figures.twoTOverS2kr;
  r.f2OverSkr = speed.figures.f2OverSkr;
  r.rodWeightInAir = rod.figures.rodWeightInAir;
  r.buoyantRodWeight = rod.figures.buoyantRodWeight;
  r.wrfOverSkr = stroke.figures.wrfOverSkr;
  if ((outcome.fault = steps::spOverS(r))) return true;

  const bool inRange =
      isSpeedWithinChartRange(r.nOverNo) && isLoadWithinChartRange(r.foOverSkr, foSkrLimit);
  const RangeHandling handling = decideRangeHandling(inRange, c.unitType);
  outcome.inRange = handling.inRange;
  outcome.millsUsed = handling.mills;
  outcome.frontLeverApplied = handling.frontLever;

  const long double L = c.pumpDepth;
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  const long double D = c.plungerDiameter;
  const long double Et = c.tubingConstant;
  const long double A = rod.topRodArea;
  const long double Fo = r.fo;
  const long double Skr = r.skr;
  const long double Wrf = r.buoyantRodWeight;
  if (!handling.mills) {
    if ((outcome.fault = steps::f1Correction(r))) return true;
    if ((outcome.fault = steps::twoTCorrection(r))) return true;
    if ((outcome.fault = steps::torqueAdjustmentFactor(r))) return true;
    if ((outcome.fault = steps::peakLoad(r))) return true;
  }
  const long double F2 = r.f2OverSkr;
  if ((outcome.fault = store(r.minimumLoad, Wrf - F2 * Skr, FaultQuantity::minimumLoad)))
    return true;
  if (!handling.mills) {
    if ((outcome.fault = steps::peakTorque(c, r))) return true;
    const long double peakLoad = r.peakLoad;
    if ((outcome.fault = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)))
      return true;
  }
  const long double rpMinimumLoad = r.minimumLoad;
  if ((outcome.fault = store(r.minimumStress, rpMinimumLoad / A, FaultQuantity::minimumStress)))
    return true;
  const long double SpOverS = r.spOverS;
  if ((outcome.fault =
           store(r.plungerStroke, SpOverS * S - Fo * Et * L, FaultQuantity::plungerStroke)))
    return true;
  if (!tame(r.plungerStroke)) return false;

  if (!handling.mills) {
    const long double Sp = r.plungerStroke;
    if ((outcome.fault = store(r.pumpDisplacement, floorExtended(D * D * 0.1166f * Sp * N),
                               FaultQuantity::pumpDisplacement)))
      return true;
    // The motor sizes divide it by 45000 and 56000 after multiplying by L.
    if (!tame(r.pumpDisplacement)) return false;
  } else {
    const long double W = r.rodWeightInAir;
    if (mills != nullptr) {
      if (mills->fault) return false;
      r.millsFactor = mills->millsFactor;
    } else if ((outcome.fault =
                    store(r.millsFactor, N * N * S / 70500.0f, FaultQuantity::millsFactor))) {
      return true;
    }
    const long double millsFactor = r.millsFactor;
    if ((outcome.fault = store(r.peakLoad, (1.0f + millsFactor) * W + Fo, FaultQuantity::peakLoad)))
      return true;
    const long double peakLoad = r.peakLoad;
    if ((outcome.fault = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)))
      return true;
    if ((outcome.fault =
             store(r.minimumLoad, (0.76f - millsFactor) * W, FaultQuantity::minimumLoad)))
      return true;
    const long double minimumLoad = r.minimumLoad;
    if ((outcome.fault =
             store(r.peakTorque, (peakLoad - minimumLoad) * S / 4.0f, FaultQuantity::peakTorque)))
      return true;
    if (r.plungerStroke == 0.0f) r.plungerStroke = c.strokeLength;
    const long double Sp = r.plungerStroke;
    const long double halfD = D / 2.0f;
    if ((outcome.fault = store(r.pumpDisplacement, halfD * halfD * 0.4662134f * Sp * N,
                               FaultQuantity::pumpDisplacement)))
      return true;
    // The horsepower takes the difference of the loads times S N / 750000.
    if (!tame(r.peakLoad) || !tame(r.minimumLoad)) return false;
  }
  if (handling.frontLever) {
    const long double peakTorque = r.peakTorque;
    if ((outcome.fault = store(r.peakTorque, 0.65f * peakTorque, FaultQuantity::peakTorque)))
      return true;
    const long double oldPeakLoad = r.peakLoad;
    if ((outcome.fault = store(r.peakLoad, oldPeakLoad * 0.9f, FaultQuantity::peakLoad)))
      return true;
    const long double oldMinimumLoad = r.minimumLoad;
    if ((outcome.fault = store(r.minimumLoad, oldMinimumLoad * 1.07f, FaultQuantity::minimumLoad)))
      return true;
    const long double peakLoad = r.peakLoad;
    if ((outcome.fault = store(r.maximumStress, peakLoad / A, FaultQuantity::maximumStress)))
      return true;
    // The horsepower again from the new loads, the counterbalance and the
    // motor sizes scaled down: all within the bounds above.
    if (!tame(r.minimumLoad)) return false;
  }
  return true;
}

}  // namespace

MillsFactorStage millsFactorStage(const WellCase& c) {
  const long double S = c.strokeLength;
  const long double N = c.strokesPerMinute;
  MillsFactorStage stage;
  stage.fault = static_cast<bool>(
      design_numeric::store(stage.millsFactor, N * N * S / 70500.0f, FaultQuantity::millsFactor));
  return stage;
}

CaseOutcome calculateStagedLimitFigures(const WellCase& wellCase, const RodStringStage& rod,
                                        const StrokeStage& stroke, const SpeedStage& speed,
                                        const RodSpeedStage& rodSpeed, float foSkrLimit,
                                        DesignResults& results, const MillsFactorStage* mills) {
  if (wellCase.pumpDepth >= wellCase.fluidLevel &&
      leftOutStepsCannotFault(wellCase, rod, stroke, speed, rodSpeed)) {
    CaseOutcome outcome;
    outcome.combinationInTable = rod.combinationInTable;
    if (stagedLimitFigures(wellCase, rod, stroke, speed, rodSpeed, foSkrLimit, mills, results,
                           outcome))
      return outcome;
  }
  return calculateStagedCase(wellCase, rod, stroke, speed, rodSpeed, foSkrLimit, results);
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
