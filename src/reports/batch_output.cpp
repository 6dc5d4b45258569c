#include "reports/batch_output.h"

#include "design/display_figures.h"

namespace {

struct DesignColumn {
  const char* name;
  float DesignResults::*field;
};

// The stored results, in the order the calculation writes them.
constexpr DesignColumn designColumns[] = {
    {"fo", &DesignResults::fo},
    {"oneOverKr", &DesignResults::oneOverKr},
    {"skr", &DesignResults::skr},
    {"foOverSkr", &DesignResults::foOverSkr},
    {"nOverNo", &DesignResults::nOverNo},
    {"nPrimeOverNoPrime", &DesignResults::nPrimeOverNoPrime},
    {"torqueAdjustmentPerTenth", &DesignResults::torqueAdjustmentPerTenth},
    {"spOverS", &DesignResults::spOverS},
    {"f1OverSkr", &DesignResults::f1OverSkr},
    {"twoTOverS2kr", &DesignResults::twoTOverS2kr},
    {"f2OverSkr", &DesignResults::f2OverSkr},
    {"f3OverSkr", &DesignResults::f3OverSkr},
    {"rodWeightInAir", &DesignResults::rodWeightInAir},
    {"buoyantRodWeight", &DesignResults::buoyantRodWeight},
    {"wrfOverSkr", &DesignResults::wrfOverSkr},
    {"torqueAdjustmentFactor", &DesignResults::torqueAdjustmentFactor},
    {"peakLoad", &DesignResults::peakLoad},
    {"minimumLoad", &DesignResults::minimumLoad},
    {"peakTorque", &DesignResults::peakTorque},
    {"polishedRodHorsepower", &DesignResults::polishedRodHorsepower},
    {"counterbalanceEffect", &DesignResults::counterbalanceEffect},
    {"maximumStress", &DesignResults::maximumStress},
    {"minimumStress", &DesignResults::minimumStress},
    {"plungerStroke", &DesignResults::plungerStroke},
    {"pumpDisplacement", &DesignResults::pumpDisplacement},
    {"motorHpNemaC", &DesignResults::motorHpNemaC},
    {"motorHpNemaD", &DesignResults::motorHpNemaD},
};

constexpr const char* leadingColumns[] = {"id", "error", "in_range", "method",
                                          "Wr", "Er",    "Fc",       "topRodArea"};
// Footages follow the rod sizes, largest first, as the fractions do.
constexpr const char* trailingColumns[] = {
    "millsFactor", "allowableStress", "production80", "footage_10_8", "footage_9_8",  "footage_8_8",
    "footage_7_8", "footage_6_8",     "footage_5_8",  "footage_4_8",  "stressWarning"};

static_assert(std::size(leadingColumns) + std::size(designColumns) + std::size(trailingColumns) ==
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
  for (const DesignColumn& column : designColumns) writer.text(column.name);
  for (const char* name : trailingColumns) writer.text(name);
  writer.endRecord();
}

void writeBatchResults(CsvWriter& writer, const BatchRowId& id, const CaseOutcome& outcome,
                       const WellCase& wellCase, const RodStringData& rodString, float topRodArea,
                       const DesignResults& results) {
  writeId(writer, id);
  writer.empty();
  writer.boolean(outcome.inRange);
  writer.text(outcome.millsUsed ? "Mills" : "RP11L");
  writer.number(rodString.Wr);
  writer.number(rodString.Er);
  writer.number(rodString.Fc);
  writer.number(topRodArea);
  for (const DesignColumn& column : designColumns) writer.number(results.*column.field);

  if (outcome.millsUsed)
    writer.number(results.millsFactor);
  else
    writer.empty();
  const float allowable = allowableStress(wellCase.tensileStrength, results.minimumStress);
  writer.number(allowable);
  writer.number(production80(results.pumpDisplacement));
  for (const float fraction : rodString.sizeFraction)
    writer.number(rodFootage(fraction, wellCase.pumpDepth));
  writer.boolean(hasStressWarning(results.maximumStress, allowable));
  writer.endRecord();
}

void writeBatchError(CsvWriter& writer, const BatchRowId& id, std::string_view error) {
  writeId(writer, id);
  writer.text(error);
  for (int column = 2; column < batchOutputColumnCount; ++column) writer.empty();
  writer.endRecord();
}
