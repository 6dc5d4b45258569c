#include "csv/csv_writer.h"

#include <algorithm>
#include <bit>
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

CsvWriter::CsvWriter(std::string& text, FigureMemo& memo) : text_(text), memo_(&memo) {}

CsvWriter::~CsvWriter() {
  // A destructor that threw while an exception unwinds the stack would end
  // the process: whoever needs to know calls flush() first.
  try {
    flush();
  } catch (...) {
    // No memory to hand on the last bytes: they are lost, as the caller that
    // did not flush chose.
  }
}

void CsvWriter::drain() {
  if (out_ != nullptr && !text_.empty())
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void CsvWriter::spill() {
  if (memo_ != nullptr) keepPendingFigures();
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

char* CsvWriter::newFigure(float value, std::uint32_t bits) {
  static_assert(shortestFloatMaxLength >= sizeof(FigureMemo::Text::text));
  char* const end = writeShortestFloat(end_, value);
  const auto length = static_cast<std::uint32_t>(end - end_);
  // The longest texts (a whole number of fifteen digits and its sign) fit;
  // anything longer is simply not kept.
  if (length < sizeof(FigureMemo::Text::text)) {
    memo_->pending_[memo_->pendingCount_++] = {static_cast<std::uint32_t>(fields_ - 1),
                                               static_cast<std::uint32_t>(end_ - record_), bits,
                                               length};
  }
  return end;
}

void CsvWriter::keepPendingFigures() {
  for (std::size_t i = 0; i < memo_->pendingCount_; ++i) {
    const FigureMemo::Pending& pending = memo_->pending_[i];
    FigureMemo::Text& kept = memo_->texts_[pending.column];
    kept.bits = pending.bits;
    kept.length = pending.length;
    // The figure was written with room for its longest text after it.
    std::memcpy(kept.text, record_ + pending.offset, sizeof kept.text);
  }
  memo_->pendingCount_ = 0;
}

namespace {

// All four characters that make a field quoted lie at or below ',' in ASCII,
// so a digit, letter, point or minus sign takes a single comparison.
bool needsQuotes(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ',' && (byte == ',' || byte == '"' || byte == '\r' || byte == '\n');
}

}  // namespace

void CsvWriter::text(std::string_view field) {
  startField();
  if (field.size() <= static_cast<std::size_t>(record_ + sizeof record_ - end_)) {
    // Most fields are a few plain characters: checked and copied in one
    // pass, straight into the record, which a quoted field leaves as it was.
    char* out = end_;
    const char* c = field.data();
    const char* const last = c + field.size();
    while (c != last && !needsQuotes(*c)) *out++ = *c++;
    if (c == last) {
      end_ = out;
      return;
    }
  } else if (std::none_of(field.begin(), field.end(), needsQuotes)) {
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
  fields_ = 0;
  spill();
}

void CsvWriter::dropRecord() {
  if (memo_ != nullptr) memo_->pendingCount_ = 0;
  end_ = record_;
  fields_ = 0;
}

bool CsvWriter::flush() {
  spill();
  if (out_ == nullptr) return true;
  drain();
  out_->flush();
  return static_cast<bool>(*out_);
}

}  // namespace rodpump
