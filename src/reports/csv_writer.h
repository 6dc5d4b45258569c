#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

// Writing comma-separated records through a buffer of its own.  A text field
// is quoted only when it holds a comma, a quote or a line break; numbers are
// the shortest decimal that reads back to the same float.  Records end with
// LF.  The buffer goes to the stream when it fills and at flush().
class CsvWriter {
 public:
  explicit CsvWriter(std::ostream& out);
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
  // failed (now or earlier).
  bool flush();

 private:
  void startField();
  void put(std::string_view bytes);
  void drain();

  std::ostream& out_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool atRecordStart_ = true;
};
