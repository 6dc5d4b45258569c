#include "csv/csv_writer.h"

#include <charconv>
#include <cstring>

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

void CsvWriter::spill() {
  text_.append(record_, end_);
  end_ = record_;
  if (out_ != nullptr && text_.size() >= bufferSize) drain();
}

void CsvWriter::put(std::string_view bytes) {
  // An empty field may have no storage at all, which memcpy must not see.
  if (bytes.empty()) return;
  if (bytes.size() <= static_cast<std::size_t>(record_ + sizeof record_ - end_)) {
    std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    return;
  }
  spill();
  if (bytes.size() <= sizeof record_) {
    std::memcpy(end_, bytes.data(), bytes.size());
    end_ += bytes.size();
    return;
  }
  text_.append(bytes);
  if (out_ != nullptr && text_.size() >= bufferSize) drain();
}

void CsvWriter::startField() {
  if (!atRecordStart_) {
    if (end_ == record_ + sizeof record_) spill();
    *end_++ = ',';
  }
  atRecordStart_ = false;
}

void CsvWriter::text(std::string_view field) {
  startField();
  // One pass over the field: find_first_of would search it once for each of
  // the four characters.  All four lie at or below ',' in ASCII, so a
  // digit, letter, point or minus sign takes a single comparison.
  bool plain = true;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ',' && (byte == ',' || byte == '"' || byte == '\r' || byte == '\n')) {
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
  // Written in place: a figure is most of a row.
  if (static_cast<std::size_t>(record_ + sizeof record_ - end_) < 1 + shortestFloatMaxLength)
    spill();
  if (!atRecordStart_) *end_++ = ',';
  atRecordStart_ = false;
  end_ = writeShortestFloat(end_, value);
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
  spill();
}

bool CsvWriter::flush() {
  spill();
  if (out_ == nullptr) return true;
  drain();
  out_->flush();
  return static_cast<bool>(*out_);
}

}  // namespace rodpump
