#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "csv/csv_reader.h"
#include "rows/batch_output.h"
#include "rows/row_pipeline.h"
#include "rows/run_interruption.h"

namespace rodpump {

// Exit statuses of a run of a CSV mode (batch mode's, which the others share).
inline constexpr int batchEveryRowComputed = 0;
inline constexpr int batchSomeRowFailed = 1;
// The header is unusable, the input unreadable or the output unwritable.
inline constexpr int batchCannotRun = 2;

// What a run of a CSV mode came to once its pipeline finished: what the
// reading, the calculating and the writing left behind.
struct RunTally {
  std::uint64_t records = 0;          // data records read
  std::uint64_t written = 0;          // of those, the ones whose rows were written
  std::uint64_t failed = 0;           // of those, the ones with an error row
  std::uint64_t firstFailedLine = 0;  // the input line of the first of them
  StopReason stopReason;              // why the run stopped early (out of memory)
  std::string readError;              // why the input could not be read to its end
  std::uint64_t cardFailures = 0;     // card files that could not be written
  std::string firstCardFailure;
  int interruptedBy = 0;  // the signal that stopped the run, or 0
};

// Reads the header record into `layout` (any mode's: its readHeader gives
// the problem in plain words); false with the problem, after the line the
// header is on, when the run cannot take it.
template <class Layout>
bool readHeaderOf(const CsvRecord& header, Layout& layout, std::string& problem) {
  problem.clear();
  appendLineReference(problem, header.line());
  if (header.defect() != CsvDefect::none) {
    problem.append("the header line is malformed: ").append(describeDefect(header.defect()));
    return false;
  }
  std::string reason;
  if (layout.readHeader(header, reason)) return true;
  problem.append(reason);
  return false;
}

// Why a data record cannot be read as a row of a header of `fieldCount`
// fields (a defect of its CSV, or another number of fields), or false when
// it can.
bool recordShapeError(const CsvRecord& record, std::size_t fieldCount, std::string& error);

// Runs `feed`, which hands a mode's stages their input, then lets them write
// every unit in flight (or, with the run interrupted, abandon them) and
// tallies what the run came to.  A read that fails ends the input (what was
// read before still goes out); anything else thrown while reading (out of
// memory) stops the stages.
template <class Rows, class Feed>
void feedThenEnd(Rows& rows, RunTally& tally, const RunInterruption* interruption, Feed feed) {
  std::string readError;
  bool interrupted = false;
  try {
    feed();
  } catch (const InputInterrupted&) {
    interrupted = true;
  } catch (const RunInterrupted&) {
    interrupted = true;
  } catch (const InputReadError& e) {
    readError = e.what();
  } catch (const std::exception& e) {
    rows.stop(e);
  }
  if (!interrupted) {
    try {
      rows.finish();
    } catch (const RunInterrupted&) {
      interrupted = true;
    }
  }
  if (interrupted) rows.abandon();
  rows.tallyInto(tally);
  tally.readError = std::move(readError);
  if (interrupted && interruption != nullptr) tally.interruptedBy = interruption->signal();
}

// Feeds the records of `reader` to a mode's stages of the row pipeline, lets
// them write every unit in flight, and tallies what the run came to.  A read
// that fails ends the input (what was read before still goes out); anything
// else thrown while reading (out of memory) stops the stages.  Once
// `interruption` is requested, reading and writing stop where they are: the
// stages abandon the units in flight, and the output ends with the last
// whole unit written.
template <class Rows>
void feedRecords(CsvReader& reader, Rows& rows, RunTally& tally,
                 const RunInterruption* interruption = nullptr) {
  reader.setReadWaits(&rows);
  struct Unhook {
    CsvReader& reader;
    ~Unhook() { reader.setReadWaits(nullptr); }
  } unhook{reader};
  feedThenEnd(rows, tally, interruption, [&] {
    while (rows.accepting() && reader.next(rows.incoming())) rows.add();
  });
}

// The same with the records passed on as the input has them (CsvLines), a
// unit at a time: the stages give the lines to fill and how many records
// and bytes a unit takes, and split the fields on the calculating threads.
template <class Rows>
void feedLines(CsvReader& reader, Rows& rows, RunTally& tally,
               const RunInterruption* interruption = nullptr) {
  feedThenEnd(rows, tally, interruption, [&] {
    while (rows.accepting()) {
      bool inputPaused = false;
      const CsvReader::LinesResult result = reader.nextLines(
          rows.incomingLines(), rows.recordsPerUnit(), rows.bytesPerUnit(), inputPaused);
      if (result == CsvReader::LinesResult::ended) break;
      if (result == CsvReader::LinesResult::full)
        rows.handOver();
      else
        rows.beforeBlockingRead(inputPaused);
    }
  });
}

// How a mode names what it writes in the closing messages.
struct RunWords {
  std::string_view failed = "rows with an error";  // the summary of the failed records
  std::string_view held = "";                      // before the count: "designs of the "
  std::string_view one = " row";
  std::string_view many = " rows";
};

// Ends a run: every message a run's end may need on `diagnostics` ("rodpump:
// NAME: ..."), in one order for every mode, and the exit status: 2 when the
// run was interrupted, the input could not be read, the run stopped early,
// the output could not be written or a card file was not written; else 1
// when a record has an error row; else 0.
int endOfRun(std::ostream& diagnostics, std::string_view name, const RunTally& tally,
             const PipelineOutput& output, const RunWords& words = {});

}  // namespace rodpump
