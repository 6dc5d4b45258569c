#pragma once

#include <cstdint>
#include <string_view>

#include "batch/csv_writer.h"
#include "design/case_calculation.h"
#include "design/case_records.h"

namespace rodpump {

// The output of a batch run: one header record, then one record per case
// with every figure of the case, or with the reason the case has none.

// How a case is named in the first column: the id the input gave, or else
// its 1-based row number.
struct BatchRowId {
  bool hasText = false;
  std::string_view text;
  std::uint64_t rowNumber = 0;
};

// Number of columns of every output record.
inline constexpr int batchOutputColumnCount = 46;

void writeBatchHeader(CsvWriter& writer);

// The figures of a case as the results screen has them after the range test
// and the front-lever step: every stored float, the Mills factor only when
// the Mills method was used, and the allowable stress, 80 % production, rod
// footages and stress warning as the results screen derives them.
void writeBatchResults(CsvWriter& writer, const BatchRowId& id, const CaseOutcome& outcome,
                       const CaseRecords& records);

// A case without figures: the id, the reason, and every other column empty.
void writeBatchError(CsvWriter& writer, const BatchRowId& id, std::string_view error);

}  // namespace rodpump
