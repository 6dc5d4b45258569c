#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rodpump {

// Reading comma-separated records (RFC 4180) one at a time from a byte
// stream: fields may be quoted, a quoted field may hold commas, doubled
// quotes and line breaks, records end with LF or CRLF, and a UTF-8 byte order
// mark at the very start is skipped.  Memory stays bounded by the longest
// record, however long the input.

// Where the bytes come from: a file, standard input, a string in a test.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `capacity` bytes into `buffer` and returns how many; 0 only
  // at the end of the input.  A failure to read throws InputReadError.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

// The input could not be read; what() gives the reason in plain words.
class InputReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What is wrong with the form of a record.  The fields are still delivered,
// read as well as the defect allows.
enum class CsvDefect {
  none,
  quoteInUnquotedField,   // a '"' inside a field that did not start with one
  textAfterClosingQuote,  // anything but a comma or a line end after a closing '"'
  unterminatedQuote,      // the input ended inside a quoted field
  tooLong,                // longer than CsvReader::maximumRecordSize; the rest was dropped
};

// Plain words for a defect, e.g. for an error column.
const char* describeDefect(CsvDefect defect);

// One record.  The reader refills it in place, so its storage is reused from
// one record to the next.
class CsvRecord {
 public:
  std::size_t size() const { return fieldEnds_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : fieldEnds_[i - 1];
    return std::string_view(text_).substr(begin, fieldEnds_[i] - begin);
  }
  CsvDefect defect() const { return defect_; }

 private:
  friend class CsvReader;
  std::string text_;                    // the fields' contents, one after the other
  std::vector<std::size_t> fieldEnds_;  // where each field ends in text_
  CsvDefect defect_ = CsvDefect::none;
};

class CsvReader {
 public:
  // Fields and characters kept of one record; the rest is read and dropped.
  static constexpr std::size_t maximumRecordSize = std::size_t{1} << 20;

  explicit CsvReader(ByteSource& source);

  // Reads the next record into `record`.  Empty lines are skipped; false
  // when the input has no more records.
  bool next(CsvRecord& record);

 private:
  enum class LineResult { record, emptyLine, endOfInput };
  LineResult readLine(CsvRecord& record);
  bool fill();  // false at the end of the input
  void skipByteOrderMark();

  ByteSource& source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atStart_ = true;
  bool ended_ = false;
};

}  // namespace rodpump
