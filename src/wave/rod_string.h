#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "wave/rod_grid.h"

namespace rodpump {

// Minimum tensile strengths of the API steel grades, psi (API 11B, as the rod makers'
// grade tables give them: K 85,000, C 90,000, D and KD 115,000).
inline constexpr double gradeKTensileStrength = 85000;
inline constexpr double gradeCTensileStrength = 90000;
inline constexpr double gradeDTensileStrength = 115000;

// Sinker bars: solid steel of 490 lb/ft^3 (3.40 lb/ft for each square inch of section) and
// E = 30.0e6 psi, rated for their loading as grade C steel.
inline constexpr double sinkerBarModulus = 30.0e6;  // psi
inline constexpr double smallestSinkerBar = 1.0;    // in
inline constexpr double largestSinkerBar = 2.5;     // in

// Fiberglass rods of the API 11C sizes (3/4, 7/8, 1 and 1-1/4 in, the sizes makers list): E =
// 7.2e6 psi and the weight per foot of the rod as rod-pumping texts tabulate it from the makers'
// API 11C sheets (body and its steel end fittings spread over the rod's length; these figures
// were not checked against a maker's sheet here: about 0.83 lb/ft per square inch of body, a
// specific gravity near 1.9); the fittings' own stiffness is left out, a few inches of steel in
// 37.5 ft of rod.  The rods
// displace the fluid of their weight at that density (some 120 lb/ft^3, so a buoyancy factor of
// about 1 - 0.52 G against steel's 1 - 0.128 G).
inline constexpr double fiberglassModulus = 7.2e6;  // psi
struct FiberglassSize {
  double diameter;       // in
  double weightPerFoot;  // lb/ft, in air
};
inline constexpr FiberglassSize fiberglassSizes[] = {
    {0.75, 0.37},
    {0.875, 0.50},
    {1.0, 0.65},
    {1.25, 1.01},
};

// The tapers of a rod string written out, top down, as `;`-separated `LENGTH DIAMETER
// [MATERIAL]`: the length in ft, the diameter in inches (0.875, 7/8 or 1-1/2), and the material
// one of C, K, D, KD (API steel grades), HS:NNNNNN (high-strength steel of that tensile
// strength, psi), sinker (steel bar) or fiberglass, in either case.  Without a material a
// taper is steel of the case's tensile strength.  Steel rods are the RP 11L table's sizes, 1/2
// to 1-1/4 in; sinker bars 1 to 2-1/2 in by eighths; fiberglass the API 11C sizes.  Either the
// tapers or, in plain words, what is wrong and in which taper.
std::variant<std::vector<Taper>, std::string> parseRodString(std::string_view text);

// The length of a string, ft.
double stringLength(const std::vector<Taper>& tapers);

}  // namespace rodpump
