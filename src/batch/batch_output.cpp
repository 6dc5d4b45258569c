#include "batch/batch_output.h"

#include "design/report_figures.h"

namespace rodpump {

namespace {

constexpr const char* leadingColumns[] = {"id", "error", "in_range", "method",
                                          "Wr", "Er",    "Fc",       "topRodArea"};
// Footages follow the rod sizes, largest first, as the fractions do.
constexpr const char* trailingColumns[] = {
    "millsFactor", "allowableStress", "production80", "footage_10_8", "footage_9_8",  "footage_8_8",
    "footage_7_8", "footage_6_8",     "footage_5_8",  "footage_4_8",  "stressWarning"};

static_assert(std::size(leadingColumns) + std::size(calculatedFields) +
                  std::size(trailingColumns) ==
              batchOutputColumnCount);
static_assert(std::size(trailingColumns) == 4 + rodSizeCount);

void writeId(CsvWriter& writer, const BatchRowId& id) {
  if (id.hasText)
    writer.text(id.text);
  else
    writer.wholeNumber(id.rowNumber);
}

}  // namespace

void writeBatchHeader(CsvWriter& writer) {
  for (const char* name : leadingColumns) writer.text(name);
  for (const DesignResultField& field : calculatedFields) writer.text(field.name);
  for (const char* name : trailingColumns) writer.text(name);
  writer.endRecord();
}

void writeBatchResults(CsvWriter& writer, const BatchRowId& id, const CaseOutcome& outcome,
                       const CaseRecords& records) {
  const RodStringData& rodString = records.rodString;
  const DesignResults& results = records.results;
  // The derived figures exactly as the results screen shows them.
  const ReportFigures figures = reportFigures(records.wellCase, rodString, results);
  writeId(writer, id);
  writer.empty();
  writer.boolean(outcome.inRange);
  writer.text(outcome.millsUsed ? "Mills" : "RP11L");
  writer.number(rodString.Wr);
  writer.number(rodString.Er);
  writer.number(rodString.Fc);
  writer.number(records.topRodArea);
  for (const DesignResultField& field : calculatedFields) writer.number(results.*field.member);

  if (outcome.millsUsed)
    writer.number(results.millsFactor);
  else
    writer.empty();
  writer.number(figures.allowableStress);
  writer.number(figures.production80);
  for (const float footage : figures.rodFootage) writer.number(footage);
  writer.boolean(figures.stressWarning);
  writer.endRecord();
}

void writeBatchError(CsvWriter& writer, const BatchRowId& id, std::string_view error) {
  writeId(writer, id);
  writer.text(error);
  for (int column = 2; column < batchOutputColumnCount; ++column) writer.empty();
  writer.endRecord();
}

}  // namespace rodpump
