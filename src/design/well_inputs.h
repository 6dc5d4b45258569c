#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rodpump {

// The engineering values behind the codes an engineer types for a case: the
// rod grade letter gives the minimum tensile strength of the rods, the tubing
// size gives the tubing elastic constant, the unit type gives the unit label.
// Codes are matched as whole texts, exactly as typed.

// Minimum tensile strength (psi) of the rod grades with a fixed strength:
// K 82000, C 90000, D 115000, either case.  Any other text, "S" and "s"
// included (their strength is typed in), has none.
std::optional<float> tensileStrengthOfGrade(std::string_view rodType);

// Grade S stands for rods of any other strength, which the engineer types in.
bool isTypedStrengthGrade(std::string_view rodType);

// "Y" or "y": the tubing is anchored and contributes no stretch.
bool isAnchoredTubingAnswer(std::string_view answer);

// Tubing elastic constant Et (in/lb-ft) of unanchored tubing by nominal size
// as listed: "1.9", "2.375", "2.875", "3.5", "4.0", "4.5".  A size written
// any other way ("4", "2.38") has none.
std::optional<float> tubingConstantOfSize(std::string_view size);
// The other way: the listed size whose constant Et is, if any.
std::optional<std::string_view> tubingSizeOfConstant(float elasticConstant);

// The listed sizes as the user is shown them: "1.9, 2.375, 2.875, 3.5, 4.0, 4.5".
std::string listedTubingSizes();

// "Conventional" for unit type 1 exactly, "Front Lever" for anything else.
const char* unitLabelOf(float unitType);

}  // namespace rodpump
