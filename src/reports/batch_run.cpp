#include "reports/batch_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "design/case_calculation.h"
#include "reports/batch_case.h"
#include "reports/batch_output.h"
#include "reports/csv_writer.h"

namespace {

// Bytes straight from a file descriptor, without a second buffer in between.
class FileDescriptorSource : public ByteSource {
 public:
  explicit FileDescriptorSource(int fd) : fd_(fd) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw InputReadError(std::strerror(errno));
    }
  }

 private:
  int fd_;
};

void appendNumber(std::string& text, float value) {
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, result.ptr);
}

// Why a case that was read has no figures, or false when it has them.
bool calculationError(const CaseOutcome& outcome, const WellCase& wellCase, std::string& error) {
  if (outcome.pumpAboveFluid) {
    error.assign("the pump is set above the fluid level");
    return true;
  }
  if (!outcome.combinationInTable) {
    error.assign("rod number ");
    appendNumber(error, wellCase.rodNumber);
    error.append(" with a ");
    appendNumber(error, wellCase.plungerDiameter);
    error.append(" in plunger is not in the rod string table");
    return true;
  }
  if (outcome.fault) {
    error.assign(outcome.fault.message);
    return true;
  }
  return false;
}

void shortOrLongRow(const CsvRecord& record, std::size_t expected, std::string& error) {
  error.assign("the row has ")
      .append(std::to_string(record.size()))
      .append(record.size() == 1 ? " field, the header " : " fields, the header ")
      .append(std::to_string(expected));
}

}  // namespace

int runBatch(ByteSource& input, std::string_view inputName, std::ostream& out,
             std::ostream& diagnostics, float foSkrLimit) {
  auto fail = [&](std::string_view reason) {
    diagnostics << "rodpump: " << inputName << ": " << reason << '\n';
    return batchCannotRun;
  };
  std::uint64_t rowNumber = 0;
  std::uint64_t failedRows = 0;
  try {
    CsvReader reader(input);
    CsvRecord record;
    if (!reader.next(record)) return fail("no header line (the input is empty)");
    if (record.defect() != CsvDefect::none)
      return fail(std::string("the header line is malformed: ") + describeDefect(record.defect()));
    BatchLayout layout;
    std::string error;
    if (!layout.readHeader(record, error)) return fail(error);

    CsvWriter writer(out);
    writeBatchHeader(writer);
    WellCase wellCase;
    RodStringData rodString;
    float topRodArea = 0;
    DesignResults results;
    while (out && reader.next(record)) {
      BatchRowId id;
      id.rowNumber = ++rowNumber;
      id.hasText = layout.idOf(record, id.text);

      bool failed = true;
      if (record.defect() != CsvDefect::none) {
        error.assign(describeDefect(record.defect()));
      } else if (record.size() != layout.fieldCount()) {
        shortOrLongRow(record, layout.fieldCount(), error);
      } else if (readWellCase(record, layout, wellCase, error)) {
        // Nothing carries over from the case before.
        rodString = RodStringData{};
        topRodArea = 0;
        results = DesignResults{};
        const CaseOutcome outcome =
            calculateCase(wellCase, foSkrLimit, rodString, topRodArea, results);
        failed = calculationError(outcome, wellCase, error);
        if (!failed)
          writeBatchResults(writer, id, outcome, wellCase, rodString, topRodArea, results);
      }
      if (failed) {
        writeBatchError(writer, id, error);
        ++failedRows;
      }
    }
    if (!writer.flush()) {
      diagnostics << "rodpump: cannot write the results\n";
      return batchCannotRun;
    }
  } catch (const InputReadError& e) {
    out.flush();
    diagnostics << "rodpump: cannot read " << inputName << ": " << e.what() << '\n';
    return batchCannotRun;
  }
  if (failedRows == 0) return batchEveryRowComputed;
  diagnostics << "rodpump: " << inputName << ": rows with an error: " << failedRows << " of "
              << rowNumber << " (see the error column)\n";
  return batchSomeRowFailed;
}

int runBatchOnFile(std::string_view path, std::ostream& out, std::ostream& diagnostics,
                   float foSkrLimit) {
  if (path == "-") {
    FileDescriptorSource standardInput(STDIN_FILENO);
    return runBatch(standardInput, "standard input", out, diagnostics, foSkrLimit);
  }
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    diagnostics << "rodpump: cannot read " << name << ": " << std::strerror(errno) << '\n';
    return batchCannotRun;
  }
  FileDescriptorSource file(fd);
  const int status = runBatch(file, name, out, diagnostics, foSkrLimit);
  ::close(fd);
  return status;
}
