#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "roddata/rod_string_data.h"

namespace rodpump {

// What has to pass through the tubing: the pump's plunger and the couplings
// of the rod string.  Diameters in inches.

// A tubing pump's barrel is a joint of the tubing string, so it takes a larger
// bore than an insert pump, which is run inside the tubing on the rods.
enum class PumpType { tubing, insert };
inline constexpr std::array<std::string_view, 2> pumpTypeNames = {"tubing", "insert"};

// One size of tubing the program knows, by its outside diameter.
struct TubingFitRow {
  float outsideDiameter;
  float insideDiameter;
  float largestTubingPumpBore;
  float largestInsertPumpBore;
};

// Inside diameters: external upset tubing of the common weight of each size (1.900 in 2.90
// lb/ft, 2-3/8 4.70, 2-7/8 6.50, 3-1/2 9.30, 4 11.00, 4-1/2 12.75), from the API 5CT tubing
// tables as tubing makers and handbooks print them.  Largest bores: the pump designations of the
// API 11AX standard (tubing keys 15, 20, 25, 30, 40 for 1.900, 2-3/8, 2-7/8, 3-1/2 and 4-1/2 in):
// tubing pumps (TH) 20-175, 25-225, 30-275, 40-375; insert pumps, thin-wall barrels (RW) 15-125,
// 20-150, 25-200, 30-250.  API 11AX lists no pump for 4 in tubing and none was found for the
// 1.900 in tubing pump or the 4-1/2 in insert pump; those bores are assumed: 1-1/4 in for a
// tubing pump in 1.900 in tubing (the insert bore of that size), 3-1/4 in for either pump in
// 4 in tubing (a 3-1/4 in tubing pump made for it as key 35; the insert pump of 3-1/2 in tubing
// passes), 3-1/4 in for an insert pump in 4-1/2 in tubing (the largest plunger of the rod
// tables below the 3-3/4 in tubing pump).
// clang-format off
inline constexpr std::array<TubingFitRow, 6> tubingFitTable = {{
  // outside  inside   tubing pump  insert pump
  {  1.9f,    1.610f,  1.25f,       1.25f },
  {  2.375f,  1.995f,  1.75f,       1.50f },
  {  2.875f,  2.441f,  2.25f,       2.00f },
  {  3.5f,    2.992f,  2.75f,       2.50f },
  {  4.0f,    3.476f,  3.25f,       2.50f },
  {  4.5f,    3.958f,  3.75f,       3.25f },
}};
// clang-format on

// Sucker-rod coupling outside diameters by rod size, from the API 11B coupling tables as
// coupling makers print them for 5/8 ... 1-1/8 in rods: slim hole 1-1/4, 1-1/2, 1-5/8, 2,
// 2-1/4; full size 1-1/2, 1-5/8, 1-13/16, 2-3/16, 2-3/8.  The 1/2 in and 1-1/4 in rods of the
// rod tables are not in those tables and were not found; their couplings are assumed at 1 in
// and 1-1/4 in (1/2 in rods) and 2-1/2 in and 2-3/4 in (1-1/4 in rods), figures that decide no
// fit differently within the tubing sizes above.
struct CouplingRow {
  int rodEighths;  // rod size, eighths of an inch
  float slimHoleDiameter;
  float fullSizeDiameter;
};
// clang-format off
inline constexpr std::array<CouplingRow, rodSizeCount> couplingTable = {{
  // rod    slim hole  full size
  { 10,     2.500f,    2.750f  },  // 1-1/4 in, assumed
  {  9,     2.250f,    2.375f  },  // 1-1/8 in
  {  8,     2.000f,    2.1875f },  // 1 in
  {  7,     1.625f,    1.8125f },  // 7/8 in
  {  6,     1.500f,    1.625f  },  // 3/4 in
  {  5,     1.250f,    1.500f  },  // 5/8 in
  {  4,     1.000f,    1.250f  },  // 1/2 in, assumed
}};
// clang-format on

// The tubing of that outside diameter (exact float match), or null.
const TubingFitRow* findTubing(float outsideDiameter);

float largestPumpBore(const TubingFitRow& tubing, PumpType pump);

// The couplings a rod string runs with in the tubing: full size where they
// pass its inside diameter (with room to spare, the coupling smaller than the
// bore), slim hole where only those pass, or none.
enum class CouplingFit { fullSize, slimHole, none };
CouplingFit couplingFit(int rodEighths, const TubingFitRow& tubing);

// The largest rod size of a string (eighths of an inch), from its size
// fractions; nothing for a string with no sizes (not in the table).
std::optional<int> largestRodEighths(const RodStringData& rodString);

}  // namespace rodpump
