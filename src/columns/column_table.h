#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace rodpump {

// The table of the CSV modes' columns: every column a well list may hold and
// every column a mode writes, each defined once, as data.  The readers take
// their names, blanks and bounds from it, the header checks their lists of
// known names, the help text its column lists, --metric its units, and a
// test holds the man page to it.

// The units a column is read and written in.  Each has its imperial label
// (that of the interactive program) and the SI-derived oilfield unit
// --metric uses, with the factor that turns the first into the second.
enum class Quantity : std::uint8_t {
  none,           // a count, a ratio, a label
  feet,           // depths, footages
  inches,         // diameters, strokes
  pounds,         // loads
  inchPounds,     // torques and moments
  psi,            // stresses and pressures
  barrelsPerDay,  // rates
  horsepower,
  poundsPerFoot,       // rod weight per length
  squareInches,        // rod area
  inchesPerPound,      // the rods' stretch per pound
  inchesPerPoundFoot,  // the elastic constant: stretch per pound per foot
  strokesPerMinute,    // the same in both
  percent,             // the same in both
};

struct UnitOfQuantity {
  std::string_view imperial;
  std::string_view metric;
  double toMetric;  // metric value = imperial value * toMetric
};

// The conversions are the exact definitions: 1 ft = 0.3048 m, 1 in = 25.4 mm,
// 1 lbf = 4.4482216152605 N, 1 psi = 6.894757293168 kPa, 1 bbl = 0.158987294928
// m^3, 1 hp (mechanical) = 745.69987158227022 W (NIST Special Publication 811,
// appendix B).
inline constexpr double metresPerFoot = 0.3048;
inline constexpr double millimetresPerInch = 25.4;
inline constexpr double kilonewtonsPerPound = 4.4482216152605e-3;
inline constexpr double kilopascalsPerPsi = 6.894757293168;
inline constexpr double cubicMetresPerBarrel = 0.158987294928;
inline constexpr double kilowattsPerHorsepower = 0.74569987158227022;
// A pound of force is the weight of a pound of mass, 0.45359237 kg.
inline constexpr double kilogramsPerPound = 0.45359237;

constexpr UnitOfQuantity unitOf(Quantity quantity) {
  switch (quantity) {
    case Quantity::none:
      return {"", "", 1};
    case Quantity::feet:
      return {"ft", "m", metresPerFoot};
    case Quantity::inches:
      return {"in", "mm", millimetresPerInch};
    case Quantity::pounds:
      return {"lb", "kN", kilonewtonsPerPound};
    case Quantity::inchPounds:
      return {"in-lb", "kN-m", kilonewtonsPerPound * millimetresPerInch / 1000};
    case Quantity::psi:
      return {"psi", "kPa", kilopascalsPerPsi};
    case Quantity::barrelsPerDay:
      return {"bbl/day", "m^3/day", cubicMetresPerBarrel};
    case Quantity::horsepower:
      return {"hp", "kW", kilowattsPerHorsepower};
    case Quantity::poundsPerFoot:
      return {"lb/ft", "kg/m", kilogramsPerPound / metresPerFoot};
    case Quantity::squareInches:
      return {"in^2", "mm^2", millimetresPerInch * millimetresPerInch};
    case Quantity::inchesPerPound:
      return {"in/lb", "mm/kN", millimetresPerInch / kilonewtonsPerPound};
    case Quantity::inchesPerPoundFoot:
      return {"in/lb-ft", "mm/kN-m", millimetresPerInch / (kilonewtonsPerPound * metresPerFoot)};
    case Quantity::strokesPerMinute:
      return {"strokes/min", "strokes/min", 1};
    case Quantity::percent:
      return {"%", "%", 1};
  }
  return {"", "", 1};
}

// The units a CSV mode reads and writes its columns in: the imperial ones of
// the interactive program, or with --metric the metric ones.
enum class UnitSystem : std::uint8_t { imperial, metric };

// The factor that turns a figure of `quantity` read in `units` into the
// imperial one the calculation takes.
constexpr double toImperial(Quantity quantity, UnitSystem units) {
  return units == UnitSystem::metric ? 1 / unitOf(quantity).toMetric : 1;
}
// The factor that turns an imperial figure into the one written in `units`.
constexpr double fromImperial(Quantity quantity, UnitSystem units) {
  return units == UnitSystem::metric ? unitOf(quantity).toMetric : 1;
}
constexpr std::string_view unitLabel(Quantity quantity, UnitSystem units) {
  return units == UnitSystem::metric ? unitOf(quantity).metric : unitOf(quantity).imperial;
}

// The CSV modes, as a set of bits: which read a column, which require it.
// wave is batch mode with the wave model (--batch --wave).
enum ModeBit : std::uint8_t {
  batchMode = 1,
  waveMode = 2,
  designMode = 4,
  diagnoseMode = 8,
};
inline constexpr std::uint8_t wellModes = batchMode | waveMode | designMode | diagnoseMode;
inline constexpr std::uint8_t caseModes = batchMode | waveMode | diagnoseMode;

// The bounds of a number column: a value outside them is refused with "NAME
// must be RULE: FIELD".  Open ends are infinite.
struct NumberBounds {
  float low = -std::numeric_limits<float>::infinity();
  bool lowIncluded = true;
  float high = std::numeric_limits<float>::infinity();
  bool highIncluded = true;
  constexpr bool holds(float value) const {
    return (lowIncluded ? value >= low : value > low) &&
           (highIncluded ? value <= high : value < high);
  }
};
inline constexpr NumberBounds anyNumber{};
inline constexpr NumberBounds zeroOrAbove{0, true};
inline constexpr NumberBounds aboveZero{0, false};

// One input column.
struct InputColumnDefinition {
  std::string_view name;  // matched without regard to case
  Quantity quantity;
  std::uint8_t readBy;      // ModeBit set
  std::uint8_t requiredBy;  // ModeBit set, within readBy
  std::string_view blank;   // what a blank field (or a missing column) means
  NumberBounds bounds;      // of a number column the reader checks against
  std::string_view rule;    // the bounds or choices in words, as the message gives them
  // The lines of its entry in --help, after the name (a line break starts
  // the next line under the first).  Empty for a column listed with the one
  // after it ("tubing_pressure, casing_pressure  ...").
  std::string_view help;
};

// The input columns, in the order each mode lists them (its readers' order,
// its help's, its messages').  A mode's columns are those whose readBy holds
// its bit, in this order.
inline constexpr InputColumnDefinition inputColumns[] = {
    // The well and its RP 11L case.
    {"unit_type", Quantity::none, wellModes, wellModes, "", anyNumber, "",
     "1 conventional, 2 front lever"},
    {"pump_depth", Quantity::feet, wellModes, wellModes, "", anyNumber, "", "ft"},
    {"fluid_level", Quantity::feet, wellModes, wellModes, "", anyNumber, "", "ft"},
    {"plunger_diameter", Quantity::inches, wellModes, caseModes, "the design search's choice",
     anyNumber, "", "in"},
    {"stroke_length", Quantity::inches, wellModes, caseModes, "the design search's choice",
     anyNumber, "", "in"},
    {"strokes_per_minute", Quantity::strokesPerMinute, wellModes, caseModes,
     "the design search's choice", anyNumber, "", "strokes/min"},
    {"specific_gravity", Quantity::none, wellModes, wellModes, "", anyNumber, "", "water = 1"},
    {"rod_number", Quantity::none, wellModes, caseModes, "the design search's choice", anyNumber,
     "", "API rod number: 44, 54, 55, ... 109, 1010"},
    {"rod_type", Quantity::none, wellModes, wellModes, "", anyNumber, "K, C, D or S",
     "K, C, D or S"},
    {"tensile_strength", Quantity::psi, wellModes, 0, "needed for S, ignored otherwise", anyNumber,
     "", "psi; needed for S, ignored (may be empty or left out)\notherwise"},
    {"tubing", Quantity::none, wellModes, wellModes, "", anyNumber, "",
     "anchored, or the size in inches 1.9, 2.375, 2.875, 3.5,\n4.0, 4.5"},
    {"id", Quantity::none, wellModes, 0, "the row number", anyNumber, "",
     "optional, written first in the output"},
    // The wave model's, read with --wave only (and some by the diagnosis).
    {"damping", Quantity::none, waveMode | designMode | diagnoseMode, 0, "0.1", zeroOrAbove,
     "0 or above",
     "with --wave, optional: the wave model's damping factor,\n0 or above (blank: 0.1)"},
    {"pump_fillage",
     Quantity::none,
     waveMode | designMode,
     0,
     "1",
     {0, false, 1, true},
     "above 0 and at most 1",
     "with --wave, optional: the share of the plunger's stroke\nthat fills with liquid, above 0 "
     "and up to 1 (blank: 1)"},
    {"pumping_unit", Quantity::none, waveMode | designMode | diagnoseMode, 0,
     "simple harmonic motion", anyNumber, "",
     "with --wave, optional: a unit designation of the catalog\n(rodpump --units; with "
     "--unit-file, the file's units\ntoo), any case; blank: simple harmonic motion.  With a\n"
     "unit, stroke_length may be blank (the unit's stroke) and\nmust be within 1 % of it, and "
     "unit_type may be blank\n(the unit's class) and must match it: 1 takes a Class I\nunit, 2 "
     "(front lever) a Class III unit"},
    {"crank_hole",
     Quantity::none,
     waveMode | designMode | diagnoseMode,
     0,
     "1, the longest stroke",
     {1, true, 5, true},
     "a whole number from 1 to 5",
     "with --wave and a unit: 1 to 5, a hole the unit has\n(blank: 1, the longest stroke)"},
    // Either direction is a linkage of its own: the upstroke and the downstroke trade crank
    // angles, and a phased unit's counterweights lead or lag.
    {"crank_rotation", Quantity::none, waveMode | diagnoseMode | designMode, 0,
     "the unit's usual direction", anyNumber, "clockwise or counterclockwise",
     "with a unit: clockwise or counterclockwise, seen with\nthe well to the right, any case "
     "(blank: the unit's\nusual direction, as rodpump --units lists it)"},
    {"counterbalance_moment", Quantity::inchPounds, waveMode | designMode, 0, "the unit in balance",
     zeroOrAbove, "0 or above", "with --wave: in-lb, 0 or above (blank: in balance)"},
    {"service_factor", Quantity::none, waveMode | designMode, 0, "1", aboveZero, "above 0",
     "with --wave: of the modified Goodman stress (blank: 1)"},
    {"tubing_pressure", Quantity::psi, waveMode | designMode | diagnoseMode, 0, "0", zeroOrAbove,
     "0 or above", ""},
    {"casing_pressure", Quantity::psi, waveMode | designMode | diagnoseMode, 0, "0", zeroOrAbove,
     "0 or above", "with --wave or --diagnose: psi, 0 or above\n(blank: 0)"},
    {"pump_intake_pressure", Quantity::psi, waveMode | designMode, 0,
     "the annulus's liquid column over the pump plus casing_pressure", zeroOrAbove, "0 or above",
     "with --wave: psi, 0 or above (blank: the annulus's\nliquid column over the pump plus "
     "casing_pressure)"},
    {"gas_exponent",
     Quantity::none,
     waveMode | designMode,
     0,
     "1",
     {1, true, 1.67f, true},
     "from 1 (isothermal) to 1.67",
     "with --wave: n of p V^n, 1 to 1.67 (blank: 1)"},
    // The string as it was run and the hole it hangs in.
    {"rod_string", Quantity::none, waveMode | diagnoseMode, 0, "the string of rod_number",
     anyNumber, "",
     "with --wave: the tapers top down, each LENGTH DIAMETER\n[MATERIAL], separated by \";\" (ft, "
     "in; C, K, D, KD,\nHS:NNNNNN, sinker, fiberglass), adding up to pump_depth\nwithin 1 ft; the "
     "wave model takes it for rod_number's,\nwhich may then be blank (no RP 11L figures)"},
    {"survey_file", Quantity::none, waveMode | diagnoseMode, 0, "a vertical hole", anyNumber, "",
     "with --wave: the deviation survey, a CSV file of measured\ndepth (ft), inclination and "
     "azimuth (deg), read relative\nto FILE's folder; pump_depth and fluid_level are then\n"
     "measured depths"},
    {"rod_friction", Quantity::none, waveMode | diagnoseMode, 0, "0.2", zeroOrAbove, "0 or above",
     "with --wave and a survey: the rods' Coulomb friction on\nthe tubing, 0 or above (blank: 0.2; "
     "0: none)"},
    // The diagnosis's own.
    {"card_file", Quantity::none, diagnoseMode, diagnoseMode, "", anyNumber, "",
     "the well's measured card, a CSV file read relative to\nFILE's folder (standard input: the "
     "current folder)"},
    // The design search's own.
    {"target_production", Quantity::barrelsPerDay, designMode, designMode, "", aboveZero, "above 0",
     "bbl/day at 80 % pump efficiency (production80)"},
    {"max_peak_torque", Quantity::inchPounds, designMode, 0, "none", aboveZero, "above 0",
     "in-lb, the gearbox rating (default none)"},
    {"max_peak_load", Quantity::pounds, designMode, 0, "none", aboveZero, "above 0",
     "lb, the structure rating (default none)"},
    {"stress_factor", Quantity::none, designMode, 0, "1", aboveZero, "above 0",
     "share of the allowable stress that the maximum stress\nmay reach (default 1)"},
    {"stroke_lengths", Quantity::inches, designMode, 0, "every crank hole of the units", aboveZero,
     "above 0",
     "in, separated by \";\": the crank holes within 1 % of\none, each at its own stroke "
     "(default every hole\nof the units allowed)"},
    {"min_spm", Quantity::strokesPerMinute, designMode, 0, "4", aboveZero, "above 0", ""},
    {"max_spm", Quantity::strokesPerMinute, designMode, 0, "20", aboveZero, "above 0", ""},
    {"spm_step", Quantity::strokesPerMinute, designMode, 0, "0.5", aboveZero, "above 0",
     "the speeds tried (default 4, 20, 0.5)"},
    {"allow_mills", Quantity::none, designMode, 0, "false", anyNumber, "true or false",
     "true: designs outside the charts may be listed\n(default false)"},
    {"top",
     Quantity::none,
     designMode,
     0,
     "10",
     {1, true},
     "a whole number of at least 1",
     "designs listed per well (default 10, at most 100000)"},
    {"rank_by", Quantity::none, designMode, 0, "unit", anyNumber,
     "unit, peak_torque, polished_rod_horsepower, peak_load, maximum_stress or "
     "strokes_per_minute",
     "unit (default: smallest gearbox rating, then lowest\nspeed, longest stroke, smallest peak "
     "load),\npeak_torque, polished_rod_horsepower, peak_load,\nmaximum_stress or "
     "strokes_per_minute"},
    {"tubing_size", Quantity::none, designMode, 0, "the size of unanchored tubing", anyNumber, "",
     "in, the tubing's outside diameter, one of the tubing\nsizes, also for anchored tubing "
     "(default: the size of\nunanchored tubing, else no fit is checked)"},
    {"pump_type", Quantity::none, designMode, 0, "insert", anyNumber, "tubing or insert",
     "tubing or insert (default insert)"},
    {"pumping_units", Quantity::none, designMode, 0, "every unit of the catalog", anyNumber, "",
     "designations separated by \";\" (default: every unit of\nrodpump --units), each of the "
     "class unit_type asks\nfor: 1 Class I, 2 (front lever) Class III"},
    {"plunger_diameters", Quantity::inches, designMode, 0, "every plunger", aboveZero, "above 0",
     "in, separated by \";\": the plungers a design may have\n(default every one)"},
    {"rod_numbers", Quantity::none, designMode, 0, "every rod string", aboveZero, "above 0",
     "separated by \";\": the rod strings a design may have\n(default every one)"},
    {"max_gearbox_loading", Quantity::percent, designMode, 0, "100", aboveZero, "above 0", ""},
    {"max_structure_loading", Quantity::percent, designMode, 0, "100", aboveZero, "above 0",
     "%: the most of its unit's\ngearbox and structure ratings a design may ask\n(default 100)"},
    {"max_rod_loading", Quantity::percent, designMode, 0, "100", aboveZero, "above 0",
     "with --wave: %, the most of the rods' modified Goodman\nrange a design may ask (default "
     "100)"},
};

// The columns a mode reads, or requires, in the table's order.
constexpr std::size_t columnCountOf(std::uint8_t mode) {
  std::size_t count = 0;
  for (const InputColumnDefinition& column : inputColumns)
    if ((column.readBy & mode) != 0) ++count;
  return count;
}
// Their places in the table.
template <std::uint8_t mode>
constexpr std::array<std::size_t, columnCountOf(mode)> columnsOf() {
  std::array<std::size_t, columnCountOf(mode)> columns{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(inputColumns); ++i)
    if ((inputColumns[i].readBy & mode) != 0) columns[n++] = i;
  return columns;
}

// The place in the table of the input column of that exact name; noColumn
// for none.  (Places rather than pointers: a pointer compared with null is
// no constant expression in a sanitizer build.)
inline constexpr std::size_t noColumn = static_cast<std::size_t>(-1);
constexpr std::size_t inputColumnIndex(std::string_view name) {
  for (std::size_t i = 0; i < std::size(inputColumns); ++i)
    if (inputColumns[i].name == name) return i;
  return noColumn;
}
// The entry of an input column by its exact name; null for none.
inline const InputColumnDefinition* inputColumnNamed(std::string_view name) {
  const std::size_t at = inputColumnIndex(name);
  return at == noColumn ? nullptr : &inputColumns[at];
}
// The same where the name must be there: a misspelt name in a mode's code
// fails to compile.
consteval const InputColumnDefinition& inputColumn(std::string_view name) {
  const std::size_t at = inputColumnIndex(name);
  if (at == noColumn) throw "no such input column";
  return inputColumns[at];
}

// One output column.  Figures without a quantity have no unit.
struct OutputColumnDefinition {
  std::string_view name;
  Quantity quantity;
  std::uint8_t writtenBy;  // ModeBit set
};

// The output columns a mode writes after its inputs, as the writers write
// them.  Each mode's writer checks its own names against this at compile
// time.
inline constexpr std::uint8_t resultModes = batchMode | waveMode | designMode;
inline constexpr OutputColumnDefinition outputColumns[] = {
    // The design search's own, before the result columns; between the rank
    // and the loadings a design row gives the batch input columns of its
    // design (the input columns batch mode reads, with or without --wave).
    {"rank", Quantity::none, designMode},
    {"gearbox_loading", Quantity::percent, designMode},
    {"structure_loading", Quantity::percent, designMode},
    // Every mode's.
    {"error", Quantity::none, wellModes},
    // The RP 11L results.
    {"warnings", Quantity::none, resultModes | diagnoseMode},
    {"in_range", Quantity::none, resultModes},
    {"method", Quantity::none, resultModes},
    {"Wr", Quantity::poundsPerFoot, resultModes},
    {"Er", Quantity::inchesPerPoundFoot, resultModes},
    {"Fc", Quantity::none, resultModes},
    {"topRodArea", Quantity::squareInches, resultModes},
    {"fo", Quantity::pounds, resultModes},
    {"oneOverKr", Quantity::inchesPerPound, resultModes},
    {"skr", Quantity::pounds, resultModes},
    {"foOverSkr", Quantity::none, resultModes},
    {"nOverNo", Quantity::none, resultModes},
    {"nPrimeOverNoPrime", Quantity::none, resultModes},
    {"torqueAdjustmentPerTenth", Quantity::none, resultModes},
    {"spOverS", Quantity::none, resultModes},
    {"f1OverSkr", Quantity::none, resultModes},
    {"twoTOverS2kr", Quantity::none, resultModes},
    {"f2OverSkr", Quantity::none, resultModes},
    {"f3OverSkr", Quantity::none, resultModes},
    {"rodWeightInAir", Quantity::pounds, resultModes},
    {"buoyantRodWeight", Quantity::pounds, resultModes},
    {"wrfOverSkr", Quantity::none, resultModes},
    {"torqueAdjustmentFactor", Quantity::none, resultModes},
    {"peakLoad", Quantity::pounds, resultModes},
    {"minimumLoad", Quantity::pounds, resultModes},
    {"peakTorque", Quantity::inchPounds, resultModes},
    {"polishedRodHorsepower", Quantity::horsepower, resultModes},
    {"counterbalanceEffect", Quantity::pounds, resultModes},
    {"maximumStress", Quantity::psi, resultModes},
    {"minimumStress", Quantity::psi, resultModes},
    {"plungerStroke", Quantity::inches, resultModes},
    {"pumpDisplacement", Quantity::barrelsPerDay, resultModes},
    {"motorHpNemaC", Quantity::horsepower, resultModes},
    {"motorHpNemaD", Quantity::horsepower, resultModes},
    {"millsFactor", Quantity::none, resultModes},
    {"allowableStress", Quantity::psi, resultModes},
    {"production80", Quantity::barrelsPerDay, resultModes},
    {"footage_10_8", Quantity::feet, resultModes},
    {"footage_9_8", Quantity::feet, resultModes},
    {"footage_8_8", Quantity::feet, resultModes},
    {"footage_7_8", Quantity::feet, resultModes},
    {"footage_6_8", Quantity::feet, resultModes},
    {"footage_5_8", Quantity::feet, resultModes},
    {"footage_4_8", Quantity::feet, resultModes},
    {"stressWarning", Quantity::none, resultModes},
    // The wave model's, with --wave.
    {"wave_peakLoad", Quantity::pounds, waveMode | designMode},
    {"wave_minimumLoad", Quantity::pounds, waveMode | designMode},
    {"wave_peakTorque", Quantity::inchPounds, waveMode | designMode},
    {"wave_polishedRodHorsepower", Quantity::horsepower, waveMode | designMode},
    {"wave_grossPlungerStroke", Quantity::inches, waveMode | designMode},
    {"wave_plungerStroke", Quantity::inches, waveMode | designMode},
    {"wave_pumpDisplacement", Quantity::barrelsPerDay, waveMode | designMode},
    {"wave_maximumStress", Quantity::psi, waveMode | designMode},
    {"wave_minimumStress", Quantity::psi, waveMode | designMode},
    {"wave_strokeLength", Quantity::inches, waveMode | designMode},
    {"wave_counterbalanceMoment", Quantity::inchPounds, waveMode | designMode},
    {"wave_counterbalanceEffect", Quantity::pounds, waveMode | designMode},
    {"wave_gearboxLoading", Quantity::percent, waveMode | designMode},
    {"wave_structureLoading", Quantity::percent, waveMode | designMode},
    {"wave_rodLoading", Quantity::percent, waveMode | designMode},
    {"wave_dischargePressure", Quantity::psi, waveMode | designMode},
    {"wave_intakePressure", Quantity::psi, waveMode | designMode},
    {"wave_maxSideLoad", Quantity::poundsPerFoot, waveMode},
    {"wave_maxSideLoadDepth", Quantity::feet, waveMode},
    {"wave_frictionHorsepower", Quantity::horsepower, waveMode},
    {"card_file", Quantity::none, waveMode},
    // The diagnosis's.
    {"diag_fluidLoad", Quantity::pounds, diagnoseMode},
    {"diag_grossPlungerStroke", Quantity::inches, diagnoseMode},
    {"diag_netPlungerStroke", Quantity::inches, diagnoseMode},
    {"diag_fillage", Quantity::none, diagnoseMode},
    {"diag_pumpDisplacement", Quantity::barrelsPerDay, diagnoseMode},
    {"diag_peakLoad", Quantity::pounds, diagnoseMode},
    {"diag_minimumLoad", Quantity::pounds, diagnoseMode},
    {"diag_polishedRodHorsepower", Quantity::horsepower, diagnoseMode},
    {"diag_pumpHorsepower", Quantity::horsepower, diagnoseMode},
    {"diag_condition", Quantity::none, diagnoseMode},
    {"diag_liquidFillage", Quantity::none, diagnoseMode},
    {"diag_valveOpenStroke", Quantity::inches, diagnoseMode},
    {"diag_pumpIntakePressure", Quantity::psi, diagnoseMode},
    {"diag_fluidOverPump", Quantity::feet, diagnoseMode},
    {"diag_damping", Quantity::none, diagnoseMode},
    {"sheet_file", Quantity::none, diagnoseMode},
};

// The quantity of a column a mode writes: an output column's, else (the
// design's choices, the inputs echoed) an input column's; none for a name
// of neither.
constexpr Quantity quantityOfColumn(std::string_view name) {
  for (const OutputColumnDefinition& column : outputColumns)
    if (column.name == name) return column.quantity;
  const std::size_t at = inputColumnIndex(name);
  return at == noColumn ? Quantity::none : inputColumns[at].quantity;
}

// Whether the names a writer writes, in order, are the table's output
// columns from `first` on (`nameOf` gives an element's name); for the
// writers' static_asserts.
template <class Columns, class NameOf>
constexpr bool outputColumnsFrom(std::string_view first, const Columns& columns, NameOf nameOf) {
  std::size_t at = 0;
  while (at < std::size(outputColumns) && outputColumns[at].name != first) ++at;
  for (const auto& column : columns) {
    if (at == std::size(outputColumns) ||
        outputColumns[at].name != std::string_view(nameOf(column)))
      return false;
    ++at;
  }
  return true;
}
template <class Columns>
constexpr bool outputColumnsFrom(std::string_view first, const Columns& columns) {
  return outputColumnsFrom(first, columns, [](const auto& column) { return column.name; });
}

}  // namespace rodpump
