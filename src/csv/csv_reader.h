#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rodpump {

// Reading comma-separated records (RFC 4180) one at a time from a byte
// stream: fields may be quoted, a quoted field may hold commas, doubled
// quotes and line breaks, records end with LF, CRLF or a lone CR, and a UTF-8
// byte order mark at the very start is skipped.  Memory stays bounded by the
// record size limit, however long the input and however wide its records.

// Where the bytes come from: a file, standard input, a string in a test.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `capacity` bytes into `buffer` and returns how many; 0 only
  // at the end of the input.  A failure to read throws InputReadError.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
  // Waits up to `timeout` for something to read (or the end); false when
  // nothing came, i.e. the input has paused.  A source that never makes its
  // reader wait (a file, a string) answers true at once.
  virtual bool waitForInput(std::chrono::milliseconds timeout) {
    static_cast<void>(timeout);
    return true;
  }
};

// The input could not be read; what() gives the reason in plain words.
class InputReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reading stopped because the run was told to stop (a signal), not for a
// fault of the input.
class InputInterrupted : public std::runtime_error {
 public:
  InputInterrupted() : std::runtime_error("reading stopped by a signal") {}
};

// Told each time the reader needs more bytes, before it blocks for them, so
// that whoever holds records read earlier can pass them on first: with a
// pipe that pauses, those records would otherwise wait for the next bytes.
class ReadWaits {
 public:
  // `inputPaused`: nothing came within CsvReader::pauseWait.
  virtual void beforeBlockingRead(bool inputPaused) = 0;

 protected:
  ~ReadWaits() = default;
};

// What is wrong with the form of a record.  The fields are still delivered,
// read as well as the defect allows.
enum class CsvDefect {
  none,
  quoteInUnquotedField,   // a '"' inside a field that did not start with one
  textAfterClosingQuote,  // anything but a comma or a line end after a closing '"'
  unterminatedQuote,      // the input ended inside a quoted field
  tooLong,                // beyond CsvReader::maximumRecordSize; no field is kept
};

// Plain words for a defect, e.g. for an error column.
const char* describeDefect(CsvDefect defect);

// One record.  The reader refills it in place, so its storage is reused from
// one record to the next; storage beyond what an ordinary record needs is
// given back (trimStorage), so one wide record does not pin its memory.
class CsvRecord {
 public:
  std::size_t size() const { return fieldEnds_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : fieldEnds_[i - 1];
    return std::string_view(text_).substr(begin, fieldEnds_[i] - begin);
  }
  CsvDefect defect() const { return defect_; }
  // True when the record was read as a line of unquoted fields, so that no
  // field holds a comma, a quote or a line break; false says nothing.
  bool plainFields() const { return plainFields_; }
  // The line of the input where the record starts, counting from 1: every
  // LF, CRLF or lone CR before it ends a line, inside quotes as well, so a
  // record whose quoted fields span lines is named by its first one.
  std::uint64_t line() const { return line_; }

  // Bytes of the fields plus one for each field: what the size limit counts.
  std::size_t contentSize() const { return text_.size() + fieldEnds_.size(); }
  // The memory the record holds, in bytes.
  std::size_t storageSize() const {
    return text_.capacity() + fieldEnds_.capacity() * sizeof(std::uint32_t);
  }
  // Releases the storage if it is larger than an ordinary record needs.
  void trimStorage();

 private:
  friend class CsvReader;
  std::string text_;                      // the fields' contents, one after the other
  std::vector<std::uint32_t> fieldEnds_;  // where each field ends in text_
  CsvDefect defect_ = CsvDefect::none;
  bool plainFields_ = false;
  std::uint64_t line_ = 0;
};

class CsvReader {
 public:
  // The bytes of a record's fields plus one for each field (so a row of
  // empty fields counts its commas).  Far beyond any spreadsheet row of well
  // data, and small enough that thousands of records in flight stay cheap.
  static constexpr std::size_t maximumRecordSize = std::size_t{64} << 10;
  // How long a pause of the input must last before ReadWaits hears of it.
  static constexpr std::chrono::milliseconds pauseWait{20};

  explicit CsvReader(ByteSource& source, ReadWaits* waits = nullptr);
  void setReadWaits(ReadWaits* waits) { waits_ = waits; }

  // What becomes of a record beyond maximumRecordSize: its rest is read to
  // find the next record, or reading stops at the limit (a header, which
  // the records after it cannot be read without).
  enum class LongRecord { skipToItsEnd, stopAtLimit };

  // Reads the next record into `record`.  Empty lines are skipped; false
  // when the input has no more records.
  bool next(CsvRecord& record, LongRecord longRecord = LongRecord::skipToItsEnd);

 private:
  enum class LineResult { record, emptyLine, endOfInput };
  LineResult readLine(CsvRecord& record, LongRecord longRecord);
  // Reads a whole line of unquoted fields that lies in the buffer at once;
  // false, with nothing read, for anything else.
  bool readPlainLine(CsvRecord& record);
  std::size_t readSome(std::size_t at);  // appends to buffer_ from `at`
  bool fill();                           // false at the end of the input
  void skipByteOrderMark();

  ByteSource& source_;
  ReadWaits* waits_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atStart_ = true;
  bool ended_ = false;
  std::uint64_t line_ = 1;            // of the next byte
  bool afterCarriageReturn_ = false;  // the LF of a CRLF ends no line of its own
};

}  // namespace rodpump
