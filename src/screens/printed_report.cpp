#include "screens/printed_report.h"

#include <string>
#include <string_view>

#include "design/report_figures.h"
#include "roddata/rod_string_table.h"
#include "screens/report_layout.h"

namespace rodpump {

namespace {

constexpr Channel printer = Channel::printer;

constexpr int marginColumn = 9;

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
  writeCaseRows(console, paperLayout, c);
  console.emptyLines(2, printer);
}

}  // namespace

void printReport(Console& console, const WellCase& c, const RodStringData& rod,
                 const DesignResults& r) {
  console.clearScreen();
  writeHeading(console, c);
  writeCase(console, c);
  writeResultTable(console, paperLayout, reportFigures(c, rod, r));
  // As on the screen: figures worked out with another string's rod data
  // must not leave the room looking like this well's design.  The stress
  // warning stays the screen's.
  if (!isCombinationInTable(rod)) {
    console.endLine(printer);
    console.writeText(printer, incorrectEntryLine);
    console.endLine(printer);
  }
  // The form feed ejects the page, so the next report starts on a new one.
  console.writeText(printer, "\f");
  console.endLine(printer);
  console.clearScreen();
}

}  // namespace rodpump
