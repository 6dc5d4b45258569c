#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "text/shortest_float.h"

namespace rodpump {

// The text of the figure last written in each of a record's first columns,
// kept from one record to the next: the rows of a sweep repeat most of their
// neighbours' figures (the rod string's, the footages, the zeros), and a
// figure with the same bits has the same text.
class FigureMemo {
 public:
  static constexpr std::size_t columns = 128;

 private:
  friend class CsvWriter;
  struct Text {
    std::uint32_t bits = 0;
    std::uint32_t length = 0;  // 0: nothing kept yet
    char text[16] = {};
  };
  Text texts_[columns];
  // Texts of the record being written, kept when the writer hands the record
  // on rather than at once: a load of bytes just written by other stores
  // waits until they are done.
  struct Pending {
    std::uint32_t column;
    std::uint32_t offset;  // in the writer's record
    std::uint32_t bits;
    std::uint32_t length;
  };
  Pending pending_[columns];
  std::size_t pendingCount_ = 0;
};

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
  // The same, the figures' texts taken from `memo` where a column repeats
  // the figure of the record written before with it.
  CsvWriter(std::string& text, FigureMemo& memo);
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;
  // Flushes as well as it can and never throws: call flush() first to learn
  // whether that worked.
  ~CsvWriter();

  void text(std::string_view field);
  // A field known to hold no comma, quote or line break (CsvRecord::plainFields), copied as it is.
  void plainText(std::string_view field) {
    startField();
    if (field.size() <= static_cast<std::size_t>(record_ + sizeof record_ - end_)) {
      // An empty field may have no storage at all, which memcpy must not see.
      if (!field.empty()) std::memcpy(end_, field.data(), field.size());
      end_ += field.size();
      return;
    }
    put(field);
  }
  void number(float value) {
    if (scales_ != nullptr && fields_ < scaleCount_)
      value = static_cast<float>(static_cast<double>(value) * scales_[fields_]);
    // Written in place: a figure is most of a row.
    if (static_cast<std::size_t>(record_ + sizeof record_ - end_) < 1 + shortestFloatMaxLength)
      spill();
    if (fields_++ != 0) *end_++ = ',';
    if (memo_ == nullptr || fields_ > FigureMemo::columns) {
      end_ = writeShortestFloat(end_, value);
      return;
    }
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const FigureMemo::Text& kept = memo_->texts_[fields_ - 1];
    if (kept.length != 0 && kept.bits == bits) {
      std::memcpy(end_, kept.text, sizeof kept.text);
      end_ += kept.length;
      return;
    }
    end_ = newFigure(value, bits);
  }
  // From now on each figure of field i (from 0) of a record is written
  // multiplied by scales[i], rounded once to a float: the same figures in
  // other units.  Fields beyond the span are written as they are.  The
  // scales are the caller's and must outlive the writer's use of them.
  void scaleFigures(std::span<const double> scales) {
    scales_ = scales.empty() ? nullptr : scales.data();
    scaleCount_ = scales.size();
  }
  void wholeNumber(std::uint64_t value);
  void boolean(bool value);  // true or false
  void empty();
  void endRecord();
  // Forgets what there is of the record being written, as if it had not
  // been started: the writer's own buffer only, not what it handed on.
  void dropRecord();

  // Hands the buffer to the stream and flushes it; false when the stream has
  // failed (now or earlier).  Always true when writing to a text.  May throw
  // std::bad_alloc when the text cannot grow.
  bool flush();

 private:
  void startField() {
    if (fields_++ != 0) {
      if (end_ == record_ + sizeof record_) spill();
      *end_++ = ',';
    }
  }
  char* newFigure(float value, std::uint32_t bits);
  void keepPendingFigures();
  void put(std::string_view bytes);
  void spill();
  void drain();

  std::ostream* out_ = nullptr;
  std::string buffer_;  // used only with a stream
  std::string& text_;
  FigureMemo* memo_ = nullptr;
  const double* scales_ = nullptr;  // per field, or none
  std::size_t scaleCount_ = 0;
  std::size_t fields_ = 0;  // of the record being written
  // The fields of the record being written, handed to text_ as one append
  // when it ends (or when they fill this): a row is some fifty fields, most
  // of them figures written here in place.
  char record_[1024] = {};
  char* end_ = record_;
};

}  // namespace rodpump
