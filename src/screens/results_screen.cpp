#include "screens/results_screen.h"

#include <string_view>

#include "design/report_figures.h"
#include "roddata/rod_string_table.h"
#include "screens/report_layout.h"

namespace rodpump {

namespace {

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

  writeCaseRows(console, screenLayout, c);
}

}  // namespace

bool showResultsScreen(Console& console, const CaseRecords& records) {
  const ReportFigures figures = reportFigures(records.wellCase, records.rodString, records.results);

  console.clearScreen();
  writeCase(console, records.wellCase);
  console.endLine();
  console.endLine();
  writeResultTable(console, screenLayout, figures);
  console.endLine();

  // The rod data shown came from an earlier case: this rod number and plunger
  // size are no row of the table, and every footage is zero.
  if (!isCombinationInTable(records.rodString)) {
    console.writeText(incorrectEntryLine);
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
