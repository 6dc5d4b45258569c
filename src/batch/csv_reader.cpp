#include "batch/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace rodpump {

namespace {

constexpr std::size_t chunkSize = std::size_t{64} << 10;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

const char* describeDefect(CsvDefect defect) {
  switch (defect) {
    case CsvDefect::none:
      return "";
    case CsvDefect::quoteInUnquotedField:
      return "a quote inside a field that is not quoted";
    case CsvDefect::textAfterClosingQuote:
      return "text after the closing quote of a field";
    case CsvDefect::unterminatedQuote:
      return "a quoted field is not closed before the end of the input";
    case CsvDefect::tooLong:
      return "the record is too long";
  }
  return "";
}

CsvReader::CsvReader(ByteSource& source) : source_(source), buffer_(chunkSize) {}

bool CsvReader::fill() {
  if (ended_) return false;
  position_ = 0;
  end_ = source_.read(buffer_.data(), buffer_.size());
  if (end_ == 0) ended_ = true;
  return end_ != 0;
}

void CsvReader::skipByteOrderMark() {
  atStart_ = false;
  // The source may hand over fewer bytes than the mark at a time.
  while (end_ < byteOrderMark.size() && !ended_) {
    const std::size_t got = source_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) ended_ = true;
    end_ += got;
  }
  if (std::string_view(buffer_.data(), end_).starts_with(byteOrderMark))
    position_ = byteOrderMark.size();
}

bool CsvReader::next(CsvRecord& record) {
  if (atStart_) skipByteOrderMark();
  for (;;) {
    switch (readLine(record)) {
      case LineResult::record:
        return true;
      case LineResult::emptyLine:
        continue;
      case LineResult::endOfInput:
        return false;
    }
  }
}

CsvReader::LineResult CsvReader::readLine(CsvRecord& record) {
  std::string& text = record.text_;
  std::vector<std::size_t>& ends = record.fieldEnds_;
  text.clear();
  ends.clear();
  record.defect_ = CsvDefect::none;

  auto flag = [&record](CsvDefect defect) {
    if (record.defect_ == CsvDefect::none) record.defect_ = defect;
  };
  auto fits = [&] {
    if (text.size() + ends.size() < maximumRecordSize) return true;
    flag(CsvDefect::tooLong);
    return false;
  };
  auto append = [&](char c) {
    if (fits()) text.push_back(c);
  };
  auto endField = [&] {
    if (fits()) ends.push_back(text.size());
  };

  enum class State { fieldStart, unquoted, quoted, quoteInQuoted };
  State state = State::fieldStart;
  bool hasContent = false;  // anything but the line end: an empty line is no record
  bool pendingCarriageReturn = false;
  // The line end outside quotes: the record is complete, unless the line was empty.
  auto endOfLine = [&] {
    if (!hasContent) return LineResult::emptyLine;
    endField();
    return LineResult::record;
  };

  for (;;) {
    if (position_ == end_ && !fill()) {
      // A carriage return just before the end of the input ends the line.
      if (!hasContent) return LineResult::endOfInput;
      if (state == State::quoted) flag(CsvDefect::unterminatedQuote);
      endField();
      return LineResult::record;
    }
    const char c = buffer_[position_++];

    if (pendingCarriageReturn) {
      pendingCarriageReturn = false;
      if (c == '\n') return endOfLine();
      // A carriage return on its own is part of the field.
      if (state == State::quoteInQuoted) flag(CsvDefect::textAfterClosingQuote);
      state = State::unquoted;
      hasContent = true;
      append('\r');
    }

    switch (state) {
      case State::fieldStart:
      case State::unquoted:
        if (c == ',') {
          endField();
          state = State::fieldStart;
          hasContent = true;
        } else if (c == '\n') {
          return endOfLine();
        } else if (c == '\r') {
          pendingCarriageReturn = true;
        } else if (c == '"' && state == State::fieldStart) {
          state = State::quoted;
          hasContent = true;
        } else {
          if (c == '"') flag(CsvDefect::quoteInUnquotedField);
          state = State::unquoted;
          hasContent = true;
          append(c);
        }
        break;
      case State::quoted:
        if (c == '"')
          state = State::quoteInQuoted;
        else
          append(c);
        break;
      case State::quoteInQuoted:
        if (c == '"') {  // a doubled quote stands for one
          append('"');
          state = State::quoted;
        } else if (c == ',') {
          endField();
          state = State::fieldStart;
        } else if (c == '\n') {
          return endOfLine();
        } else if (c == '\r') {
          pendingCarriageReturn = true;
        } else {
          flag(CsvDefect::textAfterClosingQuote);
          state = State::unquoted;
          append(c);
        }
        break;
    }
  }
}

}  // namespace rodpump
