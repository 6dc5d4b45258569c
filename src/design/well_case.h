#pragma once

#include <string>

namespace rodpump {

// The inputs of one design case, as the engineer typed them.  One record lives
// for the whole run; a new case overwrites only what it asks for, so any field
// it leaves alone keeps the earlier case's value.
struct WellCase {
  float unitType = 0;     // 1 conventional unit, 2 front-lever unit
  std::string unitLabel;  // "Conventional" or "Front Lever"
  std::string date;
  std::string operatorName;
  std::string wellName;
  float pumpDepth = 0;         // L, ft
  float fluidLevel = 0;        // H, ft
  float plungerDiameter = 0;   // D, in
  float strokeLength = 0;      // S, polished-rod stroke, in
  float rodNumber = 0;         // API rod number (44, 54, ... 1010)
  std::string rodType;         // rod grade letter as typed
  float tensileStrength = 0;   // T, minimum tensile strength, psi
  float specificGravity = 0;   // G
  float strokesPerMinute = 0;  // N
  std::string tubingLabel;     // "Anchored" or "Not anchored"
  float tubingConstant = 0;    // Et, in/lb-ft; 0 for anchored tubing
};

}  // namespace rodpump
