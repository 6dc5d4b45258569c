#include "csv/csv_writer.h"

#include <charconv>

#include "text/shortest_float.h"

namespace rodpump {

namespace {

constexpr std::size_t bufferSize = std::size_t{64} << 10;

}  // namespace

CsvWriter::CsvWriter(std::ostream& out) : out_(&out), text_(buffer_) {
  buffer_.reserve(bufferSize);
}

CsvWriter::CsvWriter(std::string& text) : text_(text) {}

CsvWriter::~CsvWriter() { flush(); }

void CsvWriter::drain() {
  if (out_ != nullptr && !text_.empty())
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void CsvWriter::put(std::string_view bytes) {
  text_.append(bytes);
  if (out_ != nullptr && text_.size() >= bufferSize) drain();
}

void CsvWriter::startField() {
  // One byte needs no drain check: the put of the field itself makes it.
  if (!atRecordStart_) text_.push_back(',');
  atRecordStart_ = false;
}

void CsvWriter::text(std::string_view field) {
  startField();
  // One pass over the field: find_first_of would search it once for each of
  // the four characters.
  bool plain = true;
  for (const char c : field) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  }
  if (plain) {
    put(field);
    return;
  }
  put("\"");
  for (std::size_t quote; (quote = field.find('"')) != std::string_view::npos;) {
    put(field.substr(0, quote + 1));
    put("\"");
    field.remove_prefix(quote + 1);
  }
  put(field);
  put("\"");
}

void CsvWriter::number(float value) {
  // The separator and the digits in one append: a figure is most of a row.
  char field[1 + shortestFloatMaxLength];
  char* end = field;
  if (!atRecordStart_) *end++ = ',';
  atRecordStart_ = false;
  end = writeShortestFloat(end, value);
  put(std::string_view(field, static_cast<std::size_t>(end - field)));
}

void CsvWriter::wholeNumber(std::uint64_t value) {
  startField();
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void CsvWriter::boolean(bool value) {
  startField();
  put(value ? "true" : "false");
}

void CsvWriter::empty() { startField(); }

void CsvWriter::endRecord() {
  put("\n");
  atRecordStart_ = true;
}

bool CsvWriter::flush() {
  if (out_ == nullptr) return true;
  drain();
  out_->flush();
  return static_cast<bool>(*out_);
}

}  // namespace rodpump
