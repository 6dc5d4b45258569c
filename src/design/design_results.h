#pragma once

namespace rodpump {

// Every derived quantity of one case.  Each field is a float stored once by the
// step that computes it; a field a calculation does not write keeps its value.
struct DesignResults {
  // Non-dimensional variables.
  float fo = 0;                 // Fo, fluid load on the full plunger area, lb
  float oneOverKr = 0;          // 1/kr, in/lb
  float skr = 0;                // Skr, lb
  float foOverSkr = 0;          // Fo/Skr
  float nOverNo = 0;            // N/No
  float nPrimeOverNoPrime = 0;  // N'/No'

  // Torque adjustment grid value Tg.
  float torqueAdjustmentPerTenth = 0;

  // Design factors read from the curves.
  float spOverS = 0;       // Sp/S
  float f1OverSkr = 0;     // F1/Skr
  float twoTOverS2kr = 0;  // 2T/S2kr
  float f2OverSkr = 0;     // F2/Skr
  float f3OverSkr = 0;     // F3/Skr

  // Loads, torque, power and stresses.
  float rodWeightInAir = 0;          // W, lb
  float buoyantRodWeight = 0;        // Wrf, lb
  float wrfOverSkr = 0;              // Wrf/Skr, rounded to one decimal
  float torqueAdjustmentFactor = 0;  // Ta
  float peakLoad = 0;                // PPRL, lb
  float minimumLoad = 0;             // MPRL, lb
  float peakTorque = 0;              // PT, in-lb
  float polishedRodHorsepower = 0;   // PRHP, hp
  float counterbalanceEffect = 0;    // CBE, lb
  float maximumStress = 0;           // Smax, psi
  float minimumStress = 0;           // Smin, psi
  float plungerStroke = 0;           // Sp, in
  float pumpDisplacement = 0;        // PD, bbl/day at 100 % efficiency
  float motorHpNemaC = 0;            // hp
  float motorHpNemaD = 0;            // hp

  // Mills method.
  float millsFactor = 0;  // S N^2 / 70500
};

// The fields every calculation writes, with their names, in the order the
// calculation writes them (the Mills factor, written only by the Mills
// method, is not among them).  The batch output and the tests walk it.
struct DesignResultField {
  const char* name;
  float DesignResults::*member;
};
inline constexpr DesignResultField calculatedFields[] = {
    {"fo", &DesignResults::fo},
    {"oneOverKr", &DesignResults::oneOverKr},
    {"skr", &DesignResults::skr},
    {"foOverSkr", &DesignResults::foOverSkr},
    {"nOverNo", &DesignResults::nOverNo},
    {"nPrimeOverNoPrime", &DesignResults::nPrimeOverNoPrime},
    {"torqueAdjustmentPerTenth", &DesignResults::torqueAdjustmentPerTenth},
    {"spOverS", &DesignResults::spOverS},
    {"f1OverSkr", &DesignResults::f1OverSkr},
    {"twoTOverS2kr", &DesignResults::twoTOverS2kr},
    {"f2OverSkr", &DesignResults::f2OverSkr},
    {"f3OverSkr", &DesignResults::f3OverSkr},
    {"rodWeightInAir", &DesignResults::rodWeightInAir},
    {"buoyantRodWeight", &DesignResults::buoyantRodWeight},
    {"wrfOverSkr", &DesignResults::wrfOverSkr},
    {"torqueAdjustmentFactor", &DesignResults::torqueAdjustmentFactor},
    {"peakLoad", &DesignResults::peakLoad},
    {"minimumLoad", &DesignResults::minimumLoad},
    {"peakTorque", &DesignResults::peakTorque},
    {"polishedRodHorsepower", &DesignResults::polishedRodHorsepower},
    {"counterbalanceEffect", &DesignResults::counterbalanceEffect},
    {"maximumStress", &DesignResults::maximumStress},
    {"minimumStress", &DesignResults::minimumStress},
    {"plungerStroke", &DesignResults::plungerStroke},
    {"pumpDisplacement", &DesignResults::pumpDisplacement},
    {"motorHpNemaC", &DesignResults::motorHpNemaC},
    {"motorHpNemaD", &DesignResults::motorHpNemaD},
};

}  // namespace rodpump
