#pragma once

#include <string_view>

#include "console/console.h"
#include "design/report_figures.h"
#include "design/well_case.h"

namespace rodpump {

// The inputs of the case and the table of results with the rod footages, as
// both the results screen and the printed page show them: the same rows in
// the same order, under labels and at columns of each medium's own.

// One row of the result table: its label on each medium, the figure, and the
// rod size whose footage stands beside it (empty when none).
struct ResultRow {
  std::string_view screenLabel;  // 19 characters, ending in "="
  std::string_view paperLabel;   // 19 characters, the name padded with blanks
  float ReportFigures::*figure;
  std::string_view sizeLabel;
};

// The footages run beside the second to the eighth row, largest size first.
// clang-format off
inline constexpr ResultRow resultRows[] = {
  {"Maximum Stress    =", "Max Stress         ", &ReportFigures::maximumStress,         ""},
  {"Allowable stress  =", "Allowable stress   ", &ReportFigures::allowableStress,       "10/8 = "},
  {"Peak Load         =", "Peak Load          ", &ReportFigures::peakLoad,              "9/8 = "},
  {"Minumum Load      =", "Min Load           ", &ReportFigures::minimumLoad,           "8/8 = "},
  {"Peak Torque       =", "Peak Torque        ", &ReportFigures::peakTorque,            "7/8 = "},
  {"Rod HP            =", "Rod HP             ", &ReportFigures::polishedRodHorsepower, "6/8 = "},
  {"Production @ 80%  =", "Bbls. @ 80%        ", &ReportFigures::production80,          "5/8 = "},
  {"Counterbalance Eq.=", "Counterbalance Eq. ", &ReportFigures::counterbalanceEffect,  "4/8 = "},
  {"M/C or Nema C HP  =", "M/C or Nema C HP   ", &ReportFigures::motorHpNemaC,          ""},
  {"S/C or Nema D HP  =", "S/C or Nema D HP   ", &ReportFigures::motorHpNemaD,          ""},
};
// clang-format on

// Where each medium puts the two blocks, and the labels of the case's inputs.
// Columns are 1-based, as tabToColumn takes them; a margin of 0 writes the
// case rows from the start of the line without a tab.
struct ReportLayout {
  Channel channel;
  bool paper;        // the paper labels of resultRows
  int caseMargin;    // where each row of inputs starts
  int resultColumn;  // where each result row starts
  int resultsHeadingColumn;
  std::string_view resultsHeading;
  int footageColumn;  // where "9/8 = " starts; "10/8 = " starts one earlier
  std::string_view footageHeading;
  std::string_view pumpDepth, fluidLevel, plungerSize;
  std::string_view strokeLength, strokesPerMinute, rodNumber;
  std::string_view specificGravity;
};

inline constexpr ReportLayout screenLayout = {Channel::screen,
                                              false,
                                              0,
                                              15,
                                              15,
                                              "Results:",
                                              50,
                                              "Rod footage",
                                              "Pump depth ",
                                              "Fluid level ",
                                              "Plunger size ",
                                              "Stroke length ",
                                              "Strokes/min. ",
                                              "API rod desg. ",
                                              "Spec. gravity:"};

inline constexpr ReportLayout paperLayout = {Channel::printer,
                                             true,
                                             9,
                                             20,
                                             15,
                                             "Calculated results:",
                                             55,
                                             "Rod Footage",
                                             "Pump depth ",
                                             "Fluid level ",
                                             "Plunger size ",
                                             "Stroke length ",
                                             "Strokes per min ",
                                             "API rod desg ",
                                             "Spec. gravity "};

// Written under the result table, after an empty line, when the rod number
// and plunger size are no row of the rod string table: the figures above
// were calculated with the rod data of an earlier case.  The eight leading
// blanks put it at column 9, the page's margin.
inline constexpr std::string_view incorrectEntryLine =
    "        Incorrect entry, check tables for correct combinations.";

// The three rows of inputs, in print zones: depth, fluid level and plunger;
// stroke, speed and rod number; gravity, tubing and rod grade with its
// tensile strength.  Ends with the end of the third row.
void writeCaseRows(Console& console, const ReportLayout& layout, const WellCase& c);

// The heading line of the results with the footage heading beside it, an
// empty line, and one line per result row.
void writeResultTable(Console& console, const ReportLayout& layout, const ReportFigures& figures);

}  // namespace rodpump
