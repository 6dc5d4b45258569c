#pragma once

#include <array>

#include "design/design_results.h"
#include "design/well_case.h"
#include "roddata/rod_string_data.h"

namespace rodpump {

// The ten result figures and seven rod footages that the results screen and
// the printed page both show, in the order they are listed.  Loads, torque,
// stresses and counterbalance are cut to whole numbers; the horsepowers are
// shown as stored, so a value below 1 keeps its two decimals.
struct ReportFigures {
  float maximumStress;
  float allowableStress;
  float peakLoad;
  float minimumLoad;
  float peakTorque;
  float polishedRodHorsepower;
  float production80;
  float counterbalanceEffect;
  float motorHpNemaC;
  float motorHpNemaD;
  // Feet of each rod size, largest first: 10/8, 9/8, 8/8, 7/8, 6/8, 5/8, 4/8.
  std::array<float, rodSizeCount> rodFootage;
  bool stressWarning;  // the whole-number maximum stress exceeds the allowable one
};

ReportFigures reportFigures(const WellCase&, const RodStringData&, const DesignResults&);

}  // namespace rodpump
