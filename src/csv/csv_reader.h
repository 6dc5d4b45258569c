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
  // Takes the storage an ordinary record needs at once, so that reading one
  // allocates nothing.
  void reserveStorage();

 private:
  friend class CsvReader;
  std::string text_;                      // the fields' contents, one after the other
  std::vector<std::uint32_t> fieldEnds_;  // where each field ends in text_
  CsvDefect defect_ = CsvDefect::none;
  bool plainFields_ = false;
  std::uint64_t line_ = 0;
};

// The bytes of whole records as they stand in the input, for another thread
// to read with a CsvReader of its own (CsvReader(const CsvLines&)): the
// reading thread only finds where records end, the fields are split where
// they are used.
struct CsvLines {
  std::string bytes;            // whole records, each with its line end, and empty lines among them
  std::uint64_t firstLine = 1;  // the input line of the first byte
  bool afterCarriageReturn = false;  // the byte before the first was a CR
  std::size_t records = 0;           // the records in `bytes`
  // Not 0: after those, a record beyond CsvReader::maximumRecordSize that
  // starts on this line, whose bytes were not kept (CsvReader::tooLongRecord).
  std::uint64_t tooLongLine = 0;

  // The records it gives, the too long one included.
  std::size_t count() const { return records + (tooLongLine != 0 ? 1 : 0); }
  void clear() {
    bytes.clear();
    records = 0;
    tooLongLine = 0;
  }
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
  // Reads the records of `lines`, which it does not copy: they must outlive
  // the reader.  Lines are counted from lines.firstLine; the end of the
  // bytes is the end of the input.
  explicit CsvReader(const CsvLines& lines);
  void setReadWaits(ReadWaits* waits) { waits_ = waits; }

  // What becomes of a record beyond maximumRecordSize: its rest is read to
  // find the next record, or reading stops at the limit (a header, which
  // the records after it cannot be read without).
  enum class LongRecord { skipToItsEnd, stopAtLimit };

  // Reads the next record into `record`.  Empty lines are skipped; false
  // when the input has no more records.
  bool next(CsvRecord& record, LongRecord longRecord = LongRecord::skipToItsEnd);

  // Instead of next(): appends the whole records that follow to `lines`, up
  // to `maxRecords` of them, beginning no record once it holds `maxBytes`.
  // A record longer than rawRecordLimit bytes in the input is beyond
  // maximumRecordSize whatever its quotes: it ends `lines` as its
  // tooLongLine and its bytes are skipped.  Before reading more input it
  // returns `waiting` once, `inputPaused` telling whether nothing came
  // within pauseWait, so that the caller may pass on the records it holds;
  // the next call reads on.  `ended` at the end of the input, with whatever
  // records were left.
  enum class LinesResult { full, waiting, ended };
  LinesResult nextLines(CsvLines& lines, std::size_t maxRecords, std::size_t maxBytes,
                        bool& inputPaused);
  // Every input byte of a field but the quotes around it and the second of
  // a doubled quote counts in the record's size, and a field has at most
  // two such quotes and the comma after it: at three bytes to one, a longer
  // record cannot fit in maximumRecordSize.
  static constexpr std::size_t rawRecordLimit = 3 * maximumRecordSize + 2;
  // Makes `record` what next() gives for a record beyond maximumRecordSize
  // that starts on `line`.
  static void tooLongRecord(CsvRecord& record, std::uint64_t line);

 private:
  enum class LineResult { record, emptyLine, endOfInput };
  LineResult readLine(CsvRecord& record, LongRecord longRecord);
  // Reads a whole line of unquoted fields that lies in the buffer at once;
  // false, with nothing read, for anything else.
  bool readPlainLine(CsvRecord& record);
  std::size_t readSome(std::size_t at);  // appends to buffer_ from `at`
  bool fill();                           // false at the end of the input
  void skipByteOrderMark();

  // Finds the end of the record being scanned in data_[scan_, end_): true
  // with scan_ past its line end, false with scan_ at end_.
  bool scanRecord();
  void keepLines(CsvLines& lines, std::size_t to);

  ByteSource* source_;  // null: the bytes are data_'s, all of them
  ReadWaits* waits_;
  std::vector<char> buffer_;
  const char* data_;  // buffer_'s, or the bytes read
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool atStart_ = true;
  bool ended_ = false;
  std::uint64_t line_ = 1;            // of the next byte
  bool afterCarriageReturn_ = false;  // the LF of a CRLF ends no line of its own

  // nextLines: where the record being scanned stands.
  enum class ScanState { fieldStart, unquoted, quoted, quoteInQuoted };
  ScanState scanState_ = ScanState::fieldStart;
  bool scanContent_ = false;    // the record has a byte other than a line end
  std::uint64_t scanLine_ = 0;  // the line of its first such byte
  std::size_t scanStart_ = 0;   // where that byte is in data_
  std::size_t scan_ = 0;        // the next byte to look at
  std::size_t linesStart_ = 0;  // the first byte not yet handed out
  std::uint64_t linesStartLine_ = 1;
  bool linesStartAfterCarriageReturn_ = false;
  std::size_t cleanEnd_ = 0;  // no '"' nor CR in data_[scan_, cleanEnd_)
  bool skipping_ = false;     // in a record beyond rawRecordLimit, not kept
  bool waited_ = false;       // `waiting` was returned for the read to come
  bool scanning_ = false;     // nextLines has begun
};

}  // namespace rodpump
