#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace rodpump {

// Writing comma-separated records.  A text field is quoted only when it
// holds a comma, a quote or a line break; numbers are the shortest decimal
// that reads back to the same float.  Records end with LF.
class CsvWriter {
 public:
  // Through a buffer of its own, handed to the stream when it fills and at
  // flush().
  explicit CsvWriter(std::ostream& out);
  // Appended to `text`, which the caller keeps: each record when it ends, and
  // what there is of one at flush().
  explicit CsvWriter(std::string& text);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  ~CsvWriter();  // flushes; call flush() first to learn whether that worked

  void text(std::string_view field);
  void number(float value);
  void wholeNumber(std::uint64_t value);
  void boolean(bool value);  // true or false
  void empty();
  void endRecord();

  // Hands the buffer to the stream and flushes it; false when the stream has
  // failed (now or earlier).  Always true when writing to a text.
  bool flush();

 private:
  void startField();
  void put(std::string_view bytes);
  void spill();
  void drain();

  std::ostream* out_ = nullptr;
  std::string buffer_;  // used only with a stream
  std::string& text_;
  bool atRecordStart_ = true;
  // The fields of the record being written, handed to text_ as one append
  // when it ends (or when they fill this): a row is some fifty fields, most
  // of them figures written here in place.
  char record_[1024];
  char* end_ = record_;
};

}  // namespace rodpump
