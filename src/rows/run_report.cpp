#include "rows/run_report.h"

#include <signal.h>

#include "rows/batch_output.h"

namespace rodpump {

bool recordShapeError(const CsvRecord& record, std::size_t fieldCount, std::string& error) {
  if (record.defect() != CsvDefect::none) {
    error.assign(describeDefect(record.defect()));
    return true;
  }
  if (record.size() == fieldCount) return false;
  error.assign("the row has ")
      .append(std::to_string(record.size()))
      .append(record.size() == 1 ? " field, the header " : " fields, the header ")
      .append(std::to_string(fieldCount));
  return true;
}

int endOfRun(std::ostream& diagnostics, std::string_view name, const RunTally& tally,
             const PipelineOutput& output, const RunWords& words) {
  if (tally.cardFailures > 0)
    diagnostics << "rodpump: " << name << ": " << tally.cardFailures
                << (tally.cardFailures == 1 ? " card file" : " card files")
                << " not written; the first: " << tally.firstCardFailure << '\n';
  if (tally.interruptedBy != 0) {
    diagnostics << "rodpump: " << name << ": stopped by "
                << (tally.interruptedBy == SIGINT    ? "SIGINT"
                    : tally.interruptedBy == SIGTERM ? "SIGTERM"
                                                     : "a signal")
                << "; the output holds the " << words.held << tally.written
                << (tally.written == 1 ? words.one : words.many) << " before it\n";
    return batchCannotRun;
  }
  if (!tally.readError.empty()) {
    diagnostics << "rodpump: cannot read " << name << ": " << tally.readError << '\n';
    return batchCannotRun;
  }
  if (tally.stopReason) {
    diagnostics << "rodpump: " << name << ": " << tally.stopReason.text()
                << "; the output holds the " << words.held << tally.written
                << (tally.written == 1 ? words.one : words.many) << " before it\n";
    return batchCannotRun;
  }
  if (output.failed()) {
    diagnostics << "rodpump: cannot write the results: " << output.failure() << '\n';
    return batchCannotRun;
  }
  if (tally.failed > 0)
    diagnostics << "rodpump: " << name << ": "
                << failedRowSummary(words.failed, tally.failed, tally.records,
                                    tally.firstFailedLine)
                << '\n';
  if (tally.cardFailures > 0) return batchCannotRun;
  return tally.failed == 0 ? batchEveryRowComputed : batchSomeRowFailed;
}

}  // namespace rodpump
