#include "screens/printed_report.h"

#include <string>
#include <string_view>

#include "design/report_figures.h"

namespace rodpump {

namespace {

constexpr Channel printer = Channel::printer;

struct PrintedLine {
  std::string_view label;  // 19 characters, the name padded with blanks
  float ReportFigures::*figure;
  std::string_view sizeLabel;  // empty when the line has no footage
  int sizeColumn;
};

// As on the screen, "10/8 = " starts one column early so the "/8 = " parts
// line up.
constexpr PrintedLine printedLines[] = {
    {"Max Stress         ", &ReportFigures::maximumStress, "", 0},
    {"Allowable stress   ", &ReportFigures::allowableStress, "10/8 = ", 54},
    {"Peak Load          ", &ReportFigures::peakLoad, "9/8 = ", 55},
    {"Min Load           ", &ReportFigures::minimumLoad, "8/8 = ", 55},
    {"Peak Torque        ", &ReportFigures::peakTorque, "7/8 = ", 55},
    {"Rod HP             ", &ReportFigures::polishedRodHorsepower, "6/8 = ", 55},
    {"Bbls. @ 80%        ", &ReportFigures::production80, "5/8 = ", 55},
    {"Counterbalance Eq. ", &ReportFigures::counterbalanceEffect, "4/8 = ", 55},
    {"M/C or Nema C HP   ", &ReportFigures::motorHpNemaC, "", 0},
    {"S/C or Nema D HP   ", &ReportFigures::motorHpNemaD, "", 0},
};
constexpr int marginColumn = 9;
constexpr int resultColumn = 20;

void writeLabelled(Console& console, std::string_view label, float value) {
  console.writeText(printer, label);
  console.writeNumber(printer, value);
}

void writeHeading(Console& console, const WellCase& c) {
  console.emptyLines(6, printer);
  console.tabToColumn(printer, marginColumn);
  console.writeText(printer, c.operatorName);
  console.tabToColumn(printer, 55);
  console.writeText(printer, c.date);
  console.endLine(printer);
  console.endLine(printer);
  console.tabToColumn(printer, marginColumn);
  console.writeText(printer, c.wellName);
  console.endLine(printer);
  console.emptyLines(2, printer);
}

void writeCase(Console& console, const WellCase& c) {
  console.tabToColumn(printer, marginColumn);
  console.writeText(printer, "Data input:");
  console.endLine(printer);
  console.tabToColumn(printer, marginColumn);
  console.writeText(printer, c.unitLabel);
  console.endLine(printer);
  console.endLine(printer);

  console.tabToColumn(printer, marginColumn);
  writeLabelled(console, "Pump depth ", c.pumpDepth);
  console.nextZone(printer);
  writeLabelled(console, "Fluid level ", c.fluidLevel);
  console.nextZone(printer);
  writeLabelled(console, "Plunger size ", c.plungerDiameter);
  console.endLine(printer);

  console.tabToColumn(printer, marginColumn);
  writeLabelled(console, "Stroke length ", c.strokeLength);
  console.nextZone(printer);
  writeLabelled(console, "Strokes per min ", c.strokesPerMinute);
  console.nextZone(printer);
  writeLabelled(console, "API rod desg ", c.rodNumber);
  console.endLine(printer);

  console.tabToColumn(printer, marginColumn);
  writeLabelled(console, "Spec. gravity ", c.specificGravity);
  console.nextZone(printer);
  console.writeText(printer, c.tubingLabel);
  // An empty zone between the tubing and the rod grade.
  console.nextZone(printer);
  console.writeText(printer, "");
  console.nextZone(printer);
  console.writeText(printer, "Rod type ");
  console.writeText(printer, c.rodType);
  writeLabelled(console, " TS", c.tensileStrength);
  console.endLine(printer);
  console.emptyLines(2, printer);
}

void writeResults(Console& console, const ReportFigures& figures) {
  console.tabToColumn(printer, 15);
  console.writeText(printer, "Calculated results:");
  console.tabToColumn(printer, 55);
  console.writeText(printer, "Rod Footage");
  console.endLine(printer);
  console.endLine(printer);

  int size = 0;
  for (const PrintedLine& line : printedLines) {
    console.tabToColumn(printer, resultColumn);
    writeLabelled(console, line.label, figures.*line.figure);
    if (!line.sizeLabel.empty()) {
      console.tabToColumn(printer, line.sizeColumn);
      writeLabelled(console, line.sizeLabel, figures.rodFootage[size++]);
    }
    console.endLine(printer);
  }
}

}  // namespace

void printReport(Console& console, const WellCase& c, const RodStringData& rod,
                 const DesignResults& r) {
  console.clearScreen();
  writeHeading(console, c);
  writeCase(console, c);
  writeResults(console, reportFigures(c, rod, r));
  // The form feed ejects the page, so the next report starts on a new one.
  console.writeText(printer, "\f");
  console.endLine(printer);
  console.clearScreen();
}

}  // namespace rodpump
