// Feeds arbitrary bytes to the CSV reader, the part of batch mode that reads
// files from outside, and checks the laws every reading must obey: the
// records do not depend on how the bytes are cut into reads, no record holds
// more than the reader's bound, and a record read without a defect, written
// out again by the CSV writer, reads back as the same fields.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chunked_bytes.h"
#include "csv/csv_reader.h"
#include "csv/csv_writer.h"

namespace rodpump {
namespace {

struct Record {
  std::vector<std::string> fields;
  CsvDefect defect;
  bool operator==(const Record&) const = default;
};

std::vector<Record> readAll(std::string_view text, std::size_t chunk) {
  ChunkedBytes bytes(text, chunk);
  CsvReader reader(bytes);
  CsvRecord record;
  std::vector<Record> records;
  while (reader.next(record)) {
    Record r{{}, record.defect()};
    for (std::size_t i = 0; i < record.size(); ++i) r.fields.emplace_back(record[i]);
    records.push_back(std::move(r));
  }
  return records;
}

void require(bool condition, const char* law) {
  if (condition) return;
  std::fprintf(stderr, "broken law: %s\n", law);
  std::abort();
}

}  // namespace
}  // namespace rodpump

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rodpump;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<Record> whole = readAll(text, text.size() + 1);
  require(readAll(text, 1) == whole, "byte-by-byte reads give the same records");
  require(readAll(text, 7) == whole, "reads of seven bytes give the same records");

  for (const Record& record : whole) {
    std::size_t bytes = 0;
    for (const std::string& field : record.fields) bytes += field.size();
    require(bytes <= CsvReader::maximumRecordSize, "a record holds no more than the bound");
    if (record.defect != CsvDefect::none) continue;

    // After a line end, so that a field starting with a byte order mark is
    // not taken for the mark that may open a file.
    std::string written = "\n";
    {
      CsvWriter writer(written);
      for (const std::string& field : record.fields) writer.text(field);
      writer.endRecord();
    }
    const std::vector<Record> again = readAll(written, written.size() + 1);
    // A record of one empty field is written as an empty line, which a
    // reader skips like any blank line.
    if (record.fields.size() == 1 && record.fields[0].empty()) {
      require(again.empty(), "a lone empty field writes a blank line");
      continue;
    }
    require(again.size() == 1 && again[0] == record, "a written record reads back the same");
  }
  return 0;
}
