/*
 * Turns the stored results of one case into the figures that get listed, cutting or deriving
 * values and leaving the input records unchanged.
 */
#include "design/report_figures.h"

#include "design/display_figures.h"

namespace rodpump {

ReportFigures reportFigures(const WellCase& c, const RodStringData& rod, const DesignResults& r) {
  ReportFigures f{};
  f.maximumStress = wholeDown(r.maximumStress);
  f.allowableStress = allowableStress(c.tensileStrength, r.minimumStress);
  f.peakLoad = wholeDown(r.peakLoad);
  f.minimumLoad = wholeDown(r.minimumLoad);
  f.peakTorque = wholeDown(r.peakTorque);
  f.polishedRodHorsepower = r.polishedRodHorsepower;
  f.production80 = production80(r.pumpDisplacement);
  f.counterbalanceEffect = wholeDown(r.counterbalanceEffect);
  f.motorHpNemaC = r.motorHpNemaC;
  f.motorHpNemaD = r.motorHpNemaD;
  for (int i = 0; i < rodSizeCount; ++i) {
    f.rodFootage[i] = rodFootage(rod.sizeFraction[i], c.pumpDepth);
  }
  // Takes the stored maximum stress, not the cut figure, and the allowable stress set above, so
  // that assignment must come first.
  f.stressWarning = hasStressWarning(r.maximumStress, f.allowableStress);
  return f;
}

}  // namespace rodpump
