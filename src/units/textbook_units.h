#pragma once

#include <array>
#include <string_view>

namespace rodpump {

// A conventional unit as the textbook's table prints it: dimensions in inches, the crank holes
// from the longest stroke down, the structural unbalance in lb and the torque factor the table
// prints beside the dimensions, in inches.
struct TextbookUnit {
  std::string_view designation;
  double A, C, I, P, H, G;
  std::array<double, 3> crankHoles;  // 0 where the unit has no hole
  double structuralUnbalance;
  double torqueFactor;
};

// clang-format off
inline constexpr TextbookUnit textbookUnits[] = {
  // Guo, Lyons & Ghalambor, Petroleum Production Engineering, A Computer-Assisted Approach
  // (2007), Table 12.1 "Conventional Pumping Unit API Geometry Dimensions", p. 167.
  // designation       A      C      I      P       H      G     R1    R2    R3   B (lb) TF (in)
  {"C-114D-133-54",   72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45},
  {"C-80D-133-54",    72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45},
  {"C-80D-119-54",    72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45},
  {"C-P57D-76-54",    64,    51,    51,    64,    103,    39,  {21,   16,   11},  105,  25.8 },
  {"C-P57D-89-54",    64,    51,    51,    64,    103,    39,  {21,   16,   11},  105,  25.8 },
  {"C-80D-133-48",    64,    64,    64,    74.5,  116,    41,  {24,   20,   16},  440,  23.51},
  {"C-80D-109-48",    64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3 },
  {"C-57D-109-48",    64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3 },
  {"C-57D-95-48",     64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3 },
  {"C-P57D-109-48",   57,    51,    51,    64,    103,    39,  {21,   16,   11},  180,  22.98},
  {"C-P57D-95-48",    57,    51,    51,    64,    103,    39,  {21,   16,   11},  180,  22.98},
  {"C-40D-76-48",     64,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},    0,  23.1 },
  {"C-P40D-76-48",    61,    47,    47,    56,     95,    39,  {18,   14,   10},  190,  22.92},
  {"C-P57D-89-42",    51,    51,    51,    64,    103,    39,  {21,   16,   11},  280,  20.56},
  {"C-P57D-76-42",    51,    51,    51,    64,    103,    39,  {21,   16,   11},  280,  20.56},
  {"C-P40D-89-42",    53,    47,    47,    56,     95,    39,  {18,   14,   10},  280,  19.92},
  {"C-P40D-76-42",    53,    47,    47,    56,     95,    39,  {18,   14,   10},  280,  19.92},
  {"C-57D-89-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27},
  {"C-57D-76-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27},
  {"C-40D-89-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27},
  {"C-40D-76-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27},
  {"C-40D-89-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37},
  {"C-P40D-89-36",    47,    47,    47,    56,     95,    39,  {18,   14,   10},  375,  17.66},
  {"C-25D-67-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37},
  {"C-25D-56-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37},
  // The two 30 in units have two crank holes.  The table gives R2 as 8 in for one and 9 in for
  // the other of the same linkage; the published data file gives 8 in for both, with a 20 in
  // stroke that a 9 in hole (23 in) could not give, so 9 is taken for a misprint.
  {"C-25D-67-30",     45,    36.22, 36,    49.5,   84.5,  31,  {12,    8,    0},  150,  14.53},
  {"C-25D-53-30",     45,    36.22, 36,    49.5,   84.5,  31,  {12,    8,    0},  150,  14.53},
};
// clang-format on

}  // namespace rodpump
