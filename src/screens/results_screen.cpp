#include "screens/results_screen.h"

#include <string_view>

#include "design/report_figures.h"
#include "roddata/rod_string_table.h"

namespace rodpump {

namespace {

struct ResultLine {
  std::string_view label;  // 19 characters, ending in "="
  float ReportFigures::*figure;
  std::string_view sizeLabel;  // empty when the line has no footage
  int sizeColumn;
};

// The footages run beside the second to the eighth line, largest size first.
// "10/8 = " starts a column early so that every "/8 = " lines up.
constexpr ResultLine resultLines[] = {
    {"Maximum Stress    =", &ReportFigures::maximumStress, "", 0},
    {"Allowable stress  =", &ReportFigures::allowableStress, "10/8 = ", 49},
    {"Peak Load         =", &ReportFigures::peakLoad, "9/8 = ", 50},
    {"Minumum Load      =", &ReportFigures::minimumLoad, "8/8 = ", 50},
    {"Peak Torque       =", &ReportFigures::peakTorque, "7/8 = ", 50},
    {"Rod HP            =", &ReportFigures::polishedRodHorsepower, "6/8 = ", 50},
    {"Production @ 80%  =", &ReportFigures::production80, "5/8 = ", 50},
    {"Counterbalance Eq.=", &ReportFigures::counterbalanceEffect, "4/8 = ", 50},
    {"M/C or Nema C HP  =", &ReportFigures::motorHpNemaC, "", 0},
    {"S/C or Nema D HP  =", &ReportFigures::motorHpNemaD, "", 0},
};
constexpr int resultColumn = 15;

void writeLabelled(Console& console, std::string_view label, float value) {
  console.writeText(label);
  console.writeNumber(value);
}

void writeCase(Console& console, const WellCase& c) {
  console.endLine();
  console.writeText("Data Input:      ");
  console.writeText(c.operatorName);
  console.writeText("     ");
  console.writeText(c.wellName);
  console.writeText("     ");
  console.writeText(c.date);
  console.endLine();
  console.writeText(c.unitLabel);
  console.endLine();
  console.endLine();

  writeLabelled(console, "Pump depth ", c.pumpDepth);
  console.nextZone();
  writeLabelled(console, "Fluid level ", c.fluidLevel);
  console.nextZone();
  writeLabelled(console, "Plunger size ", c.plungerDiameter);
  console.endLine();

  writeLabelled(console, "Stroke length ", c.strokeLength);
  console.nextZone();
  writeLabelled(console, "Strokes/min. ", c.strokesPerMinute);
  console.nextZone();
  writeLabelled(console, "API rod desg. ", c.rodNumber);
  console.endLine();

  writeLabelled(console, "Spec. gravity:", c.specificGravity);
  console.nextZone();
  console.writeText(c.tubingLabel);
  // An empty zone between the tubing and the rod grade.
  console.nextZone();
  console.writeText("");
  console.nextZone();
  console.writeText("Rod type ");
  console.writeText(c.rodType);
  writeLabelled(console, " TS", c.tensileStrength);
  console.endLine();
}

void writeResults(Console& console, const ReportFigures& figures) {
  console.endLine();
  console.endLine();
  console.tabToColumn(resultColumn);
  console.writeText("Results:");
  console.tabToColumn(50);
  console.writeText("Rod footage");
  console.endLine();
  console.endLine();

  int size = 0;
  for (const ResultLine& line : resultLines) {
    console.tabToColumn(resultColumn);
    writeLabelled(console, line.label, figures.*line.figure);
    if (!line.sizeLabel.empty()) {
      console.tabToColumn(line.sizeColumn);
      writeLabelled(console, line.sizeLabel, figures.rodFootage[size++]);
    }
    console.endLine();
  }
  console.endLine();
}

}  // namespace

bool showResultsScreen(Console& console, const CaseRecords& records) {
  const ReportFigures figures = reportFigures(records.wellCase, records.rodString, records.results);

  console.clearScreen();
  writeCase(console, records.wellCase);
  writeResults(console, figures);

  // The rod data shown came from an earlier case: this rod number and plunger
  // size are no row of the table, and every footage is zero.
  if (!isCombinationInTable(records.rodString)) {
    console.writeText("        Incorrect entry, check tables for correct combinations.");
    console.endLine();
  }
  if (figures.stressWarning) {
    console.beep();
    console.beep();
    console.tabToColumn(26);
    console.writeText("**ROD STRESS WARNING**");
    console.endLine();
  }
  console.writeText("Is print out desired (y/n)");
  console.endLine();

  const std::string answer = console.waitForKey();
  if (answer == "Y" || answer == "y") return true;
  console.clearScreen();
  return false;
}

}  // namespace rodpump
