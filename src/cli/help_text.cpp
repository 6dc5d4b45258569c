#include "cli/help_text.h"

#include <cstdint>
#include <string>
#include <vector>

#include "columns/column_table.h"

namespace rodpump {
namespace {

constexpr std::string_view opening =
    "Usage: rodpump [-h|--help] [-V|--version]\n"
    "       rodpump --batch [--mode rp11l|extended]\n"
    "                       [--wave [--cards DIR] [--unit-file UNITS]]\n"
    "                       [--metric] [FILE]\n"
    "       rodpump --design [--mode rp11l|extended] [--wave [--cards DIR]]\n"
    "                        [--unit-file UNITS] [--metric] [FILE]\n"
    "       rodpump --units [--unit-file UNITS]\n"
    "       rodpump --diagnose [--cards DIR] [--unit-file UNITS] [--metric] [FILE]\n"
    "\n"
    "Design calculator for sucker-rod pumping wells by the API RP 11L method.\n"
    "Run without arguments for the interactive program on an 80x25 terminal.\n"
    "When standard input or output is not a terminal, the screens are written\n"
    "to standard output as plain text and each line of standard input answers\n"
    "one question (an empty line is Enter).\n"
    "\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --batch          calculate the cases of a CSV file (standard input when\n"
    "                   FILE is missing or \"-\"), one CSV row of results per case\n"
    "                   on standard output\n"
    "  --design         find the designs that meet each well's production target\n"
    "                   (the CSV input and output are described below)\n"
    "  --units          list the pumping units rodpump knows as CSV: designation,\n"
    "                   class (I or III), geometry, rotation (the usual one),\n"
    "                   gearbox_rating [in-lb], structure_rating [lb], stroke_1\n"
    "                   to stroke_5 [in, each crank hole's stroke],\n"
    "                   structural_unbalance [lb], crank_offset [deg], the\n"
    "                   dimensions A, C, I, K, P, H, G, crank_radius_1 to _5 [in]\n"
    "                   and source\n"
    "  --diagnose       read each well's measured surface card (the file named in\n"
    "                   its card_file column) back to the pump card and write\n"
    "                   one CSV row of what the pump shows (described below)\n"
    "  --mode rp11l     accept the RP 11L charts up to Fo/Skr = 0.5 (the default)\n"
    "  --mode extended  accept cases up to Fo/Skr = 0.6\n"
    "  --wave           with --batch or --design: solve each case (each design\n"
    "                   listed) with the damped wave equation of its rod string\n"
    "                   too (the predicted dynamometer card) and add the wave\n"
    "                   model's columns\n"
    "  --cards DIR      with --wave: write each solved case's card sheet and card\n"
    "                   points as DIR/ID.svg and DIR/ID.csv (ID: the row's id\n"
    "                   as a safe file name, else its row number); DIR must exist;\n"
    "                   with --design --wave: those of each listed design the\n"
    "                   model solves, ID the well's id (or row number), a dash\n"
    "                   and the design's rank, W7-2 for the second of well W7;\n"
    "                   with --diagnose: each diagnosed well's measured and pump\n"
    "                   cards, the same way\n"
    "  --unit-file UNITS\n"
    "                   with --batch --wave, --design, --diagnose or --units: add\n"
    "                   the pumping units of the CSV file UNITS (\"-\": standard\n"
    "                   input) to the catalog, in the columns\n"
    "                   rodpump --units writes (any order; designation, A, C,\n"
    "                   I, P, crank_radius_1 and K, or H and G, required); a\n"
    "                   catalog designation is replaced, which one line on\n"
    "                   standard error says; a fault in the file is a usage\n"
    "                   error naming its line and column, and nothing is run\n"
    "  --metric         with --batch, --design or --diagnose: read and write the\n"
    "                   figures of every column in metric units instead of the\n"
    "                   imperial ones below: m for ft, mm for in, kN for lb, kN-m\n"
    "                   for in-lb, kPa for psi, m^3/day for bbl/day, kW for hp,\n"
    "                   kg/m for lb/ft, mm^2 for in^2 (tubing sizes, degrees and\n"
    "                   strokes/min as they are; card files say their own units)\n"
    "A value may also follow its option after \"=\" (--mode=extended); \"--\" ends\n"
    "the options, so that a FILE after it may begin with \"-\".\n"
    "\n"
    "Batch input: a header line, then one case per line.  Names in any order and\n"
    "any case; quoted fields, LF, CRLF or CR line ends and a UTF-8 byte order mark\n"
    "are read; a row may hold at most 64 KiB.  Numbers as typed in the program:\n"
    "sign, decimals, exponent with E or D (+5000, 1.5e3, 15D2).\n";
constexpr std::string_view afterBatchColumns =
    "Each row is a case of its own.  Empty lines are skipped and not counted.\n"
    "Other columns pass through, echoed in their place, and are listed on\n"
    "standard error; a name within two edits of a column above, or a cut-off\n"
    "start of one (pump_dept, plunger_diam), is an error that names it, as is\n"
    "a name of an output column (error, warnings, ...), except in rodpump's own\n"
    "output read back: its columns are then written anew, each once.\n"
    "\n"
    "Batch output, one row per case (units in brackets):\n"
    "  id (else the row number, from 1), then every other input column as read,\n"
    "  error (why there are no figures), warnings (flags separated by \";\":\n"
    "  mills, outside_charts, rod_stress_over_allowable, negative_minimum_load,\n"
    "  negative_plunger_stroke, negative_production,\n"
    "  speed_above_natural_frequency, damping_above_one, wave_over_rating: the\n"
    "  wave model's peak torque or load above the unit's rating;\n"
    "  rp11l_vertical_well: a survey's well, its RP 11L figures a vertical one's;\n"
    "  and for inputs no well has: speed_out_of_range, specific_gravity_out_of_range,\n"
    "  stroke_above_400_in, unknown_unit_type, negative_allowable_stress),\n"
    "  in_range (true or false),\n"
    "  method (RP11L or Mills), Wr [lb/ft], Er [in/lb-ft], Fc, topRodArea [in^2],\n"
    "  fo [lb], oneOverKr [in/lb], skr [lb], foOverSkr, nOverNo,\n"
    "  nPrimeOverNoPrime, torqueAdjustmentPerTenth, spOverS, f1OverSkr,\n"
    "  twoTOverS2kr, f2OverSkr, f3OverSkr, rodWeightInAir [lb],\n"
    "  buoyantRodWeight [lb], wrfOverSkr, torqueAdjustmentFactor, peakLoad [lb],\n"
    "  minimumLoad [lb], peakTorque [in-lb], polishedRodHorsepower [hp],\n"
    "  counterbalanceEffect [lb], maximumStress [psi], minimumStress [psi],\n"
    "  plungerStroke [in], pumpDisplacement [bbl/day], motorHpNemaC [hp],\n"
    "  motorHpNemaD [hp], millsFactor (empty unless Mills), allowableStress [psi],\n"
    "  production80 [bbl/day], the feet of each rod size: footage_10_8,\n"
    "  footage_9_8, footage_8_8, footage_7_8, footage_6_8, footage_5_8,\n"
    "  footage_4_8 [ft], and stressWarning (true or false).  The other figures\n"
    "  have no unit.  With --wave the wave model's columns follow:\n"
    "  wave_peakLoad [lb], wave_minimumLoad [lb], wave_peakTorque [in-lb],\n"
    "  wave_polishedRodHorsepower [hp], wave_grossPlungerStroke [in],\n"
    "  wave_plungerStroke [in], wave_pumpDisplacement [bbl/day],\n"
    "  wave_maximumStress and wave_minimumStress [psi] (over the tapers' tops),\n"
    "  wave_strokeLength [in], wave_counterbalanceMoment [in-lb],\n"
    "  wave_counterbalanceEffect [lb], wave_gearboxLoading and\n"
    "  wave_structureLoading [% of the unit's ratings; empty without a unit],\n"
    "  wave_rodLoading [%, modified Goodman], wave_dischargePressure and\n"
    "  wave_intakePressure [psi], and for a list with survey_file wave_maxSideLoad\n"
    "  [lb/ft], wave_maxSideLoadDepth [ft, measured] and wave_frictionHorsepower\n"
    "  [hp] (empty without one).  wave_peakTorque is the peak net gearbox torque\n"
    "  at counterbalance_moment, or with the unit in balance.\n"
    "  With --cards, card_file comes last: the name of the row's card files in\n"
    "  DIR without .svg or .csv, empty where none was written.\n"
    "Figures are those of the results screen, after the range test and the\n"
    "front-lever step, each the shortest decimal that reads back to the same\n"
    "float.  A row that cannot be calculated has \"line N: \" (the input line it\n"
    "starts on) and the reason in its error column and every result column\n"
    "empty.  The man page says what each warning means.\n"
    "A row whose RP 11L figures stand but which the wave model cannot solve keeps\n"
    "them, has \"line N: wave model: \" and the reason in error and its wave\n"
    "columns empty, and counts as a row with an error.\n"
    "Exit status: 0 every row calculated, 1 some row has an error, 2 a usage\n"
    "error, a header that does not fit, an unreadable input, unwritable output,\n"
    "a card file not written or a lack of memory (the rows before it are\n"
    "written).\n"
    "\n"
    "Design input: a header line, then one well per line.  Required: unit_type\n"
    "(blank: each design's from its unit's class), pump_depth, fluid_level,\n"
    "specific_gravity, rod_type, tubing (all as in batch input) and\n"
    "target_production; optional: id, tensile_strength (for S), the wave\n"
    "model's columns (as in batch input, used with --wave), crank_rotation (as in\n"
    "batch input, for the units of every design), the hardware in the hole\n"
    "(plunger_diameter, rod_number, pumping_unit, crank_hole, stroke_length,\n"
    "strokes_per_minute: each fixes that choice) and the limits and grid below\n"
    "(a missing column or blank field: default).\n";
constexpr std::string_view afterDesignColumns =
    "A design is an installation: a unit of the well's class on one of its crank\n"
    "holes, at that hole's own stroke, with a plunger and rod string of the rod\n"
    "string table, at the lowest speed that makes the target within every limit\n"
    "(one row per unit, hole, plunger and rod number).  A plunger above the\n"
    "largest bore of the pump type in the tubing, or rods whose couplings do not\n"
    "pass it, are no candidates.  The designs are ranked by rank_by, smallest\n"
    "first, ties by plunger, rod number, stroke, speed, unit and hole.\n"
    "Design output: id, the columns passed through, rank, the batch input\n"
    "columns of the design (unit_type ... gas_exponent, so that --batch --wave\n"
    "recalculates it), gearbox_loading [%], structure_loading [%], then the\n"
    "batch output columns after id, one row per design; with --wave the wave\n"
    "model's columns, for the design driven by its unit: a design whose card\n"
    "breaks a loading limit gives way to the next (at most 100 solved per well,\n"
    "the rest say so in error), and wave_over_rating flags a card above the\n"
    "unit's rating.\n"
    "Other columns pass through and near names are refused as in batch input.\n"
    "A well without a design, or with bad data, gets one row with \"line N: \"\n"
    "and the reason in error (for no design: the limit that cut the most\n"
    "candidates that go into the tubing).\n"
    "Exit status: 0 every well has designs, 1 some well has an error row, 2 as\n"
    "in batch mode.\n"
    "\n";
constexpr std::string_view afterDiagnosisColumns =
    "Other columns pass through, as in batch input.  A card file has a header\n"
    "and one reading per line: position [in] and load [lb] (or\n"
    "polished_rod_position and polished_rod_load, as --cards writes them) and\n"
    "optionally crank_angle [deg, rising] or time [s, rising, turned into angles\n"
    "at strokes_per_minute]; without either, the angles at which the row's\n"
    "pumping_unit (else simple harmonic motion) puts the rod at each position.\n"
    "Names in any case, a unit in () or [] converted (in, ft, m, lb, lbs, klb,\n"
    "kN, s, ms, ...); commas, or semicolons or tabs from the header; a card\n"
    "given backwards is turned round.  At least 50 readings in the last stroke,\n"
    "any spacing, one stroke or more, at most 100000 readings in at most 64 MiB;\n"
    "other columns are ignored.  stroke_length may be blank: the card gives the stroke.\n"
    "Diagnosis output, one row per well: id, the input columns as read, error\n"
    "(\"line N: \" and the reason; a card file's own problems name the file and\n"
    "its line), diag_fluidLoad [lb], diag_grossPlungerStroke,\n"
    "diag_netPlungerStroke [in], diag_fillage, diag_pumpDisplacement [bbl/day],\n"
    "diag_peakLoad, diag_minimumLoad [lb], diag_polishedRodHorsepower,\n"
    "diag_pumpHorsepower [hp], diag_condition (full, fluid_pound,\n"
    "gas_interference, gas_lock, unclear or parted_rods, then what the card\n"
    "shows besides, each after a ;: tubing_movement, travelling_valve_leak,\n"
    "standing_valve_leak, pump_tagging; the man page gives the rules),\n"
    "diag_liquidFillage, diag_valveOpenStroke [in], diag_pumpIntakePressure\n"
    "[psi], diag_fluidOverPump [ft], diag_damping (damping auto: found from the\n"
    "card), warnings (card_reversed,\n"
    "position_scale_suspected, stroke_differs_from_unit, speed_differs,\n"
    "load_offset_suspected; separated by ;) and, with --cards, sheet_file: the\n"
    "name of the row's files in DIR without .svg or .csv, empty where none was\n"
    "written.\n"
    "Exit status: as in batch mode.\n";

constexpr std::size_t nameWidth = 18;  // after two blanks; longer names take two more
constexpr std::string_view continuation = "\n                      ";

// The entries of the columns read by `modes` and by none of `listedBefore`
// (whose section lists them already), in the table's order: the name, or the
// names of a group that shares one entry, then its lines of help.
void appendColumnHelp(std::string& help, std::uint8_t modes, std::uint8_t listedBefore) {
  std::string names;
  for (const InputColumnDefinition& column : inputColumns) {
    if ((column.readBy & modes) == 0 || (column.readBy & listedBefore) != 0) continue;
    if (!names.empty()) names.append(", ");
    names.append(column.name);
    if (column.help.empty()) continue;
    help.append("  ").append(names);
    help.append(names.size() < nameWidth ? nameWidth + 2 - names.size() : 2, ' ');
    for (std::string_view text = column.help;;) {
      const std::size_t end = text.find('\n');
      help.append(text.substr(0, end));
      if (end == std::string_view::npos) break;
      help.append(continuation);
      text.remove_prefix(end + 1);
    }
    help += '\n';
    names.clear();
  }
}

// "Diagnosis input: the columns of batch input, damping, ... as with
// --wave, and": the wave model's columns that the diagnosis reads too,
// wrapped as the rest of the text is, before the 78th column.
void appendDiagnosisLead(std::string& help) {
  std::vector<std::string_view> shared;
  for (const InputColumnDefinition& column : inputColumns)
    if ((column.readBy & diagnoseMode) && (column.readBy & waveMode) &&
        !(column.readBy & batchMode))
      shared.push_back(column.name);
  std::string text = "Diagnosis input: the columns of batch input,";
  for (std::size_t i = 0; i < shared.size(); ++i) {
    text.append(" ").append(shared[i]);
    if (i + 2 < shared.size()) text += ',';
    if (i + 2 == shared.size()) text.append(" and");
  }
  text.append(" as with --wave, and");
  constexpr std::size_t width = 78;
  std::size_t lineStart = 0;
  while (text.size() - lineStart > width) {
    const std::size_t space = text.rfind(' ', lineStart + width);
    text[space] = '\n';
    lineStart = space + 1;
  }
  help.append(text).append("\n");
}

}  // namespace

std::string helpText() {
  std::string help(opening);
  appendColumnHelp(help, batchMode | waveMode, 0);
  help.append(afterBatchColumns);
  appendColumnHelp(help, designMode, batchMode | waveMode);
  help.append(afterDesignColumns);
  appendDiagnosisLead(help);
  appendColumnHelp(help, diagnoseMode, batchMode | waveMode | designMode);
  help.append(afterDiagnosisColumns);
  return help;
}

std::string_view versionLine() { return "rodpump " RODPUMP_VERSION "\n"; }

}  // namespace rodpump
