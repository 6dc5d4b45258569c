#include "design/calculation_fault.h"

namespace rodpump {

const char* outOfRangeMessage(FaultQuantity quantity) {
  switch (quantity) {
    case FaultQuantity::fo:
      return "result outside the float range: Fo";
    case FaultQuantity::oneOverKr:
      return "result outside the float range: 1/kr";
    case FaultQuantity::skr:
      return "result outside the float range: Skr";
    case FaultQuantity::foOverSkr:
      return "result outside the float range: Fo/Skr";
    case FaultQuantity::nOverNo:
      return "result outside the float range: N/No";
    case FaultQuantity::nPrimeOverNoPrime:
      return "result outside the float range: N'/No'";
    case FaultQuantity::frequencyFactor:
      return "result outside the float range: Fc";
    case FaultQuantity::spOverS:
      return "result outside the float range: Sp/S";
    case FaultQuantity::f1OverSkr:
      return "result outside the float range: F1/Skr";
    case FaultQuantity::twoTOverS2kr:
      return "result outside the float range: 2T/S2kr";
    case FaultQuantity::f2OverSkr:
      return "result outside the float range: F2/Skr";
    case FaultQuantity::f3OverSkr:
      return "result outside the float range: F3/Skr";
    case FaultQuantity::rodWeightInAir:
      return "result outside the float range: W";
    case FaultQuantity::buoyantRodWeight:
      return "result outside the float range: Wrf";
    case FaultQuantity::wrfOverSkr:
      return "result outside the float range: Wrf/Skr";
    case FaultQuantity::torqueAdjustmentFactor:
      return "result outside the float range: Ta";
    case FaultQuantity::peakLoad:
      return "result outside the float range: peak load";
    case FaultQuantity::minimumLoad:
      return "result outside the float range: minimum load";
    case FaultQuantity::peakTorque:
      return "result outside the float range: peak torque";
    case FaultQuantity::polishedRodHorsepower:
      return "result outside the float range: polished-rod horsepower";
    case FaultQuantity::counterbalanceEffect:
      return "result outside the float range: counterbalance effect";
    case FaultQuantity::topRodArea:
      return "result outside the float range: top-rod area";
    case FaultQuantity::maximumStress:
      return "result outside the float range: maximum stress";
    case FaultQuantity::minimumStress:
      return "result outside the float range: minimum stress";
    case FaultQuantity::plungerStroke:
      return "result outside the float range: plunger stroke";
    case FaultQuantity::pumpDisplacement:
      return "result outside the float range: pump displacement";
    case FaultQuantity::motorHpNemaC:
      return "result outside the float range: NEMA C motor horsepower";
    case FaultQuantity::motorHpNemaD:
      return "result outside the float range: NEMA D motor horsepower";
    case FaultQuantity::millsFactor:
      return "result outside the float range: Mills factor";
  }
  return "result outside the float range";
}

}  // namespace rodpump
