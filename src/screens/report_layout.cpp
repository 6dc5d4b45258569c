#include "screens/report_layout.h"

namespace rodpump {

namespace {

void writeLabelled(Console& console, Channel channel, std::string_view label, float value) {
  console.writeText(channel, label);
  console.writeNumber(channel, value);
}

void startRow(Console& console, const ReportLayout& layout) {
  if (layout.caseMargin > 0) console.tabToColumn(layout.channel, layout.caseMargin);
}

}  // namespace

void writeCaseRows(Console& console, const ReportLayout& layout, const WellCase& c) {
  const Channel channel = layout.channel;
  startRow(console, layout);
  writeLabelled(console, channel, layout.pumpDepth, c.pumpDepth);
  console.nextZone(channel);
  writeLabelled(console, channel, layout.fluidLevel, c.fluidLevel);
  console.nextZone(channel);
  writeLabelled(console, channel, layout.plungerSize, c.plungerDiameter);
  console.endLine(channel);

  startRow(console, layout);
  writeLabelled(console, channel, layout.strokeLength, c.strokeLength);
  console.nextZone(channel);
  writeLabelled(console, channel, layout.strokesPerMinute, c.strokesPerMinute);
  console.nextZone(channel);
  writeLabelled(console, channel, layout.rodNumber, c.rodNumber);
  console.endLine(channel);

  startRow(console, layout);
  writeLabelled(console, channel, layout.specificGravity, c.specificGravity);
  console.nextZone(channel);
  console.writeText(channel, c.tubingLabel);
  // An empty zone between the tubing and the rod grade.
  console.nextZone(channel);
  console.writeText(channel, "");
  console.nextZone(channel);
  console.writeText(channel, "Rod type ");
  console.writeText(channel, c.rodType);
  writeLabelled(console, channel, " TS", c.tensileStrength);
  console.endLine(channel);
}

void writeResultTable(Console& console, const ReportLayout& layout, const ReportFigures& figures) {
  const Channel channel = layout.channel;
  console.tabToColumn(channel, layout.resultsHeadingColumn);
  console.writeText(channel, layout.resultsHeading);
  console.tabToColumn(channel, layout.footageColumn);
  console.writeText(channel, layout.footageHeading);
  console.endLine(channel);
  console.endLine(channel);

  int size = 0;
  for (const ResultRow& row : resultRows) {
    console.tabToColumn(channel, layout.resultColumn);
    writeLabelled(console, channel, layout.paper ? row.paperLabel : row.screenLabel,
                  figures.*row.figure);
    if (!row.sizeLabel.empty()) {
      // "10/8 = " starts a column early so that every "/8 = " lines up.
      const int shift = static_cast<int>(row.sizeLabel.size()) - 6;
      console.tabToColumn(channel, layout.footageColumn - shift);
      writeLabelled(console, channel, row.sizeLabel, figures.rodFootage[size++]);
    }
    console.endLine(channel);
  }
}

}  // namespace rodpump
