#pragma once

#include "design/well_case.h"
#include "roddata/rod_string_data.h"

// The hand-calculation case used throughout: rod 76 with a 1.50 in plunger
// set at 5000 ft, fluid at 4500 ft, 64 in stroke, water, anchored tubing,
// grade D rods.  Only the pumping speed and the unit type vary.
inline WellCase workedExampleCase(float strokesPerMinute, float unitType = 1) {
  WellCase c;
  c.unitType = unitType;
  c.pumpDepth = 5000;
  c.fluidLevel = 4500;
  c.plungerDiameter = 1.5f;
  c.strokeLength = 64;
  c.rodNumber = 76;
  c.rodType = "D";
  c.tensileStrength = 115000;
  c.specificGravity = 1;
  c.strokesPerMinute = strokesPerMinute;
  c.tubingConstant = 0;
  return c;
}

inline RodStringData rod76WithOneAndAHalfInchPlunger() {
  RodStringData rod;
  rod.Wr = 1.833f;
  rod.Er = 0.804e-6f;
  rod.Fc = 1.082f;
  rod.sizeFraction = {0, 0, 0, 0.338f, 0.662f, 0, 0};
  return rod;
}

inline constexpr float rod76TopRodArea = 0.601f;
