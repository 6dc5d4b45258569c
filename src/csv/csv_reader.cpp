#include "csv/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace rodpump {

namespace {

constexpr std::size_t chunkSize = std::size_t{64} << 10;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Storage a record keeps between uses: enough for any ordinary row, so that
// rows of well data never allocate, while a wide one gives its memory back.
constexpr std::size_t keptTextCapacity = 4096;
constexpr std::size_t keptFieldCapacity = 1024;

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
      return "the row is longer than 65536 bytes (its fields and one byte for each), so it was "
             "not read";
  }
  return "";
}

void CsvRecord::trimStorage() {
  if (text_.capacity() > keptTextCapacity) std::string().swap(text_);
  if (fieldEnds_.capacity() > keptFieldCapacity) std::vector<std::uint32_t>().swap(fieldEnds_);
}

void CsvRecord::reserveStorage() {
  text_.reserve(keptTextCapacity);
  fieldEnds_.reserve(keptFieldCapacity);
}

CsvReader::CsvReader(ByteSource& source, ReadWaits* waits)
    : source_(&source), waits_(waits), buffer_(chunkSize), data_(buffer_.data()) {}

CsvReader::CsvReader(const CsvLines& lines)
    : source_(nullptr),
      waits_(nullptr),
      data_(lines.bytes.data()),
      end_(lines.bytes.size()),
      atStart_(false),
      line_(lines.firstLine),
      afterCarriageReturn_(lines.afterCarriageReturn) {}

std::size_t CsvReader::readSome(std::size_t at) {
  if (waits_ != nullptr) waits_->beforeBlockingRead(!source_->waitForInput(pauseWait));
  return source_->read(buffer_.data() + at, buffer_.size() - at);
}

bool CsvReader::fill() {
  if (source_ == nullptr) ended_ = true;
  if (ended_) return false;
  position_ = 0;
  end_ = readSome(0);
  if (end_ == 0) ended_ = true;
  return end_ != 0;
}

void CsvReader::skipByteOrderMark() {
  atStart_ = false;
  if (source_ == nullptr) return;
  // The source may hand over fewer bytes than the mark at a time.
  while (end_ < byteOrderMark.size() && !ended_) {
    const std::size_t got = readSome(end_);
    if (got == 0) ended_ = true;
    end_ += got;
    // Three bytes that already differ from the mark need not be waited for.
    if (!byteOrderMark.starts_with(std::string_view(data_, end_))) break;
  }
  if (std::string_view(data_, end_).starts_with(byteOrderMark)) position_ = byteOrderMark.size();
}

bool CsvReader::next(CsvRecord& record, LongRecord longRecord) {
  if (atStart_) skipByteOrderMark();
  for (;;) {
    switch (readLine(record, longRecord)) {
      case LineResult::record:
        return true;
      case LineResult::emptyLine:
        continue;
      case LineResult::endOfInput:
        return false;
    }
  }
}

bool CsvReader::readPlainLine(CsvRecord& record) {
  const char* const first = data_ + position_;
  const char* const last = data_ + end_;
  // An empty line, with the LF of a CRLF that may belong to it, is left to
  // the byte-by-byte reading.
  if (first == last || *first == '\n' || *first == '\r') return false;
  // Where the line ends; a quote anywhere in it needs the byte-by-byte
  // reading, and so does a line not read in full yet.  Every byte that
  // stops the search lies at or below '"', so most bytes take one
  // comparison.
  const char* at = first;
  for (;;) {
    if (at == last) return false;
    const auto c = static_cast<unsigned char>(*at);
    if (c <= '"') {
      if (c == '"') return false;
      if (c == '\n' || c == '\r') break;
    }
    ++at;
  }
  const auto length = static_cast<std::size_t>(at - first);
  // Its fields and one byte for each come to length + 1: within the limit,
  // as the byte-by-byte reading counts it, below this.
  if (length >= maximumRecordSize) return false;
  std::string& text = record.text_;
  std::vector<std::uint32_t>& ends = record.fieldEnds_;
  text.resize(length);
  char* const start = text.data();
  char* out = start;
  for (const char* in = first; in != at; ++in) {
    if (*in == ',')
      ends.push_back(static_cast<std::uint32_t>(out - start));
    else
      *out++ = *in;
  }
  ends.push_back(static_cast<std::uint32_t>(out - start));
  text.resize(static_cast<std::size_t>(out - start));
  record.plainFields_ = true;
  // The line end is not its first byte, so it ends a line whatever came
  // before it.
  ++line_;
  afterCarriageReturn_ = *at == '\r';
  position_ += length + 1;
  return true;
}

CsvReader::LineResult CsvReader::readLine(CsvRecord& record, LongRecord longRecord) {
  record.trimStorage();
  std::string& text = record.text_;
  std::vector<std::uint32_t>& ends = record.fieldEnds_;
  text.clear();
  ends.clear();
  record.defect_ = CsvDefect::none;
  record.plainFields_ = false;
  record.line_ = line_;

  auto flag = [&record](CsvDefect defect) {
    if (record.defect_ == CsvDefect::none || defect == CsvDefect::tooLong) record.defect_ = defect;
  };
  // Beyond the limit nothing more is kept; the rest of the record is still
  // read, to find where the next one starts.
  bool tooLong = false;
  auto overLimit = [&] {
    tooLong = true;
    flag(CsvDefect::tooLong);
    text.clear();
    ends.clear();
    record.trimStorage();
  };
  auto fits = [&] {
    if (!tooLong && text.size() + ends.size() < maximumRecordSize) return true;
    if (!tooLong) overLimit();
    return false;
  };
  auto append = [&](char c) {
    if (fits()) text.push_back(c);
  };
  auto endField = [&] {
    if (fits()) ends.push_back(static_cast<std::uint32_t>(text.size()));
  };
  // Takes the `count` bytes at position_, none of them a line end, as one
  // piece; returns how many it took: all of them, or, when they reach the
  // limit and the record stops there, those up to the first beyond it, as
  // taking them one at a time would have.
  auto appendRun = [&](std::size_t count) {
    if (!tooLong) {
      const std::size_t room = maximumRecordSize - (text.size() + ends.size());
      if (count <= room) {
        text.append(data_ + position_, count);
        return count;
      }
      overLimit();
      if (longRecord == LongRecord::stopAtLimit) return room + 1;
    }
    return count;
  };
  // The bytes from position_ on up to the first that `special` picks out (or
  // the end of what is read): text to copy without looking at it again.
  auto plainRun = [&](auto special) {
    const char* const first = data_ + position_;
    const char* const last = data_ + end_;
    const char* at = first;
    while (at != last && !special(static_cast<unsigned char>(*at))) ++at;
    return static_cast<std::size_t>(at - first);
  };
  // Each special byte lies at or below the highest of them, so most bytes
  // take one comparison.
  auto endsUnquoted = [](unsigned char c) {
    return c <= ',' && (c == ',' || c == '"' || c == '\n' || c == '\r');
  };
  auto endsQuoted = [](unsigned char c) {
    return c <= '"' && (c == '"' || c == '\n' || c == '\r');
  };

  if (readPlainLine(record)) return LineResult::record;

  enum class State { fieldStart, unquoted, quoted, quoteInQuoted };
  State state = State::fieldStart;
  bool hasContent = false;  // anything but the line end: an empty line is no record
  // The line end outside quotes: the record is complete, unless the line was
  // empty.  The LF of a CRLF is an empty line of its own, and skipped.
  auto endOfLine = [&] {
    if (!hasContent) return LineResult::emptyLine;
    endField();
    return LineResult::record;
  };

  for (;;) {
    if (tooLong && longRecord == LongRecord::stopAtLimit) return LineResult::record;
    if (position_ == end_ && !fill()) {
      if (!hasContent) return LineResult::endOfInput;
      if (state == State::quoted) flag(CsvDefect::unterminatedQuote);
      endField();
      return LineResult::record;
    }
    // A run of ordinary bytes in one piece: no line end in it to count, and
    // none of the bytes that change the state.
    if (state == State::quoted || state == State::unquoted ||
        (state == State::fieldStart && data_[position_] != '"')) {
      const std::size_t run =
          state == State::quoted ? plainRun(endsQuoted) : plainRun(endsUnquoted);
      if (run > 0) {
        position_ += appendRun(run);
        afterCarriageReturn_ = false;
        if (state == State::fieldStart) state = State::unquoted;
        hasContent = true;
        continue;
      }
    }
    const char c = data_[position_++];
    if (c == '\r' || (c == '\n' && !afterCarriageReturn_)) ++line_;
    afterCarriageReturn_ = c == '\r';

    switch (state) {
      case State::fieldStart:
      case State::unquoted:
        if (c == ',') {
          endField();
          state = State::fieldStart;
          hasContent = true;
        } else if (c == '\n' || c == '\r') {
          return endOfLine();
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
        } else if (c == '\n' || c == '\r') {
          return endOfLine();
        } else {
          flag(CsvDefect::textAfterClosingQuote);
          state = State::unquoted;
          append(c);
        }
        break;
    }
  }
}

void CsvReader::tooLongRecord(CsvRecord& record, std::uint64_t line) {
  record.trimStorage();
  record.text_.clear();
  record.fieldEnds_.clear();
  record.defect_ = CsvDefect::tooLong;
  record.plainFields_ = false;
  record.line_ = line;
}

bool CsvReader::scanRecord() {
  const char* const d = data_;
  const std::size_t end = end_;
  std::size_t at = scan_;
  auto contentAt = [&](std::size_t where) {
    if (scanContent_) return;
    scanContent_ = true;
    scanLine_ = line_;
    scanStart_ = where;
  };
  auto recordEnds = [&] {
    scanState_ = ScanState::fieldStart;
    scanContent_ = false;
    scan_ = at;
    return true;
  };
  for (;;) {
    if (scanState_ == ScanState::fieldStart || scanState_ == ScanState::unquoted) {
      if (at >= cleanEnd_) {
        // Up to the next quote or CR, records are lines that end with LF,
        // found by memchr rather than byte by byte.
        const void* quote = std::memchr(d + at, '"', end - at);
        const std::size_t quoteAt =
            quote != nullptr ? static_cast<std::size_t>(static_cast<const char*>(quote) - d) : end;
        const void* cr = std::memchr(d + at, '\r', quoteAt - at);
        cleanEnd_ =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - d) : quoteAt;
      }
      while (at < cleanEnd_) {
        const void* lf = std::memchr(d + at, '\n', cleanEnd_ - at);
        const std::size_t stop =
            lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - d) : cleanEnd_;
        if (stop > at) {
          contentAt(at);
          scanState_ = d[stop - 1] == ',' ? ScanState::fieldStart : ScanState::unquoted;
          afterCarriageReturn_ = false;
        }
        at = stop;
        if (lf == nullptr) break;
        // The LF of a CRLF ends no line of its own.
        if (!afterCarriageReturn_) ++line_;
        afterCarriageReturn_ = false;
        ++at;
        if (scanContent_) return recordEnds();
      }
    }
    if (at == end) {
      scan_ = at;
      return false;
    }
    // A quote, a CR or a byte inside quotes: one at a time, as next() reads them.
    const char c = d[at++];
    const bool lineEnd = c == '\n' || c == '\r';
    if (c == '\r' || (c == '\n' && !afterCarriageReturn_)) ++line_;
    afterCarriageReturn_ = c == '\r';
    switch (scanState_) {
      case ScanState::fieldStart:
      case ScanState::unquoted:
        if (lineEnd) {
          if (scanContent_) return recordEnds();
          break;  // an empty line
        }
        contentAt(at - 1);
        if (c == ',')
          scanState_ = ScanState::fieldStart;
        else if (c == '"' && scanState_ == ScanState::fieldStart)
          scanState_ = ScanState::quoted;
        else
          scanState_ = ScanState::unquoted;
        break;
      case ScanState::quoted:
        if (c == '"') scanState_ = ScanState::quoteInQuoted;
        break;
      case ScanState::quoteInQuoted:
        if (c == '"')
          scanState_ = ScanState::quoted;
        else if (c == ',')
          scanState_ = ScanState::fieldStart;
        else if (lineEnd)
          return recordEnds();
        else
          scanState_ = ScanState::unquoted;
        break;
    }
  }
}

void CsvReader::keepLines(CsvLines& lines, std::size_t to) {
  if (lines.bytes.empty() && lines.count() == 0) {
    lines.firstLine = linesStartLine_;
    lines.afterCarriageReturn = linesStartAfterCarriageReturn_;
  }
  lines.bytes.append(data_ + linesStart_, to - linesStart_);
  linesStart_ = to;
}

CsvReader::LinesResult CsvReader::nextLines(CsvLines& lines, std::size_t maxRecords,
                                            std::size_t maxBytes, bool& inputPaused) {
  inputPaused = false;
  if (!scanning_) {
    scanning_ = true;
    if (atStart_) skipByteOrderMark();
    // Room for a record up to the limit and a read after it.
    buffer_.resize(rawRecordLimit + chunkSize);
    data_ = buffer_.data();
    scan_ = linesStart_ = cleanEnd_ = position_;
    linesStartLine_ = line_;
    linesStartAfterCarriageReturn_ = afterCarriageReturn_;
  }
  // Where the records scanned and not yet kept end, and the line there.
  std::size_t wholeEnd = linesStart_;
  std::uint64_t wholeEndLine = linesStartLine_;
  bool wholeEndAfterCarriageReturn = linesStartAfterCarriageReturn_;
  std::size_t whole = 0;
  auto keepWhole = [&] {
    keepLines(lines, wholeEnd);
    lines.records += whole;
    whole = 0;
    linesStartLine_ = wholeEndLine;
    linesStartAfterCarriageReturn_ = wholeEndAfterCarriageReturn;
  };
  // A record beyond the limit ends the lines, named by its first line.
  auto tooLong = [&] {
    keepWhole();
    lines.tooLongLine = scanLine_;
  };
  if (lines.count() >= maxRecords) return LinesResult::full;
  for (;;) {
    if (scanRecord()) {
      if (skipping_) {
        skipping_ = false;
      } else if (scan_ - 1 - scanStart_ > rawRecordLimit) {
        tooLong();
      } else {
        ++whole;
        wholeEnd = scan_;
        wholeEndLine = line_;
        wholeEndAfterCarriageReturn = afterCarriageReturn_;
        if (lines.count() + whole < maxRecords &&
            lines.bytes.size() + (wholeEnd - linesStart_) < maxBytes)
          continue;
        keepWhole();
        return LinesResult::full;
      }
      // After a record not kept, the lines start after it.
      linesStart_ = wholeEnd = scan_;
      linesStartLine_ = wholeEndLine = line_;
      linesStartAfterCarriageReturn_ = wholeEndAfterCarriageReturn = afterCarriageReturn_;
      if (lines.tooLongLine != 0) return LinesResult::full;
      continue;
    }
    // The buffer is used up: the whole records go to `lines`, and what is
    // left of a record moves to the front for the next read to follow it.
    keepWhole();
    const bool tooLongSoFar = !skipping_ && scanContent_ && end_ - scanStart_ > rawRecordLimit;
    if (tooLongSoFar) {
      tooLong();
      skipping_ = true;
    }
    // The bytes before what is left of a record (empty lines) or all of
    // them (only empty lines, or a record not kept) need not stay.
    const std::size_t kept = scanContent_ && !skipping_ ? scanStart_ : end_;
    // Empty lines after records already in `lines` count lines: they go
    // with them.  Before any, the lines' first line says as much.
    bool fullOfEmptyLines = false;
    if (!skipping_ && kept > linesStart_ && !(lines.bytes.empty() && lines.count() == 0)) {
      keepLines(lines, kept);
      fullOfEmptyLines = lines.bytes.size() >= maxBytes;
    }
    if (scanContent_ && !skipping_) {
      linesStartLine_ = scanLine_;
      linesStartAfterCarriageReturn_ = false;
    } else {
      linesStartLine_ = line_;
      linesStartAfterCarriageReturn_ = afterCarriageReturn_;
    }
    std::memmove(buffer_.data(), buffer_.data() + kept, end_ - kept);
    if (scanContent_) scanStart_ -= std::min(scanStart_, kept);
    end_ -= kept;
    scan_ = cleanEnd_ = end_;
    linesStart_ = skipping_ ? end_ : 0;
    if (tooLongSoFar || fullOfEmptyLines) return LinesResult::full;
    if (ended_) return LinesResult::ended;
    if (!waited_) {
      waited_ = true;
      inputPaused = !source_->waitForInput(pauseWait);
      return LinesResult::waiting;
    }
    waited_ = false;
    const std::size_t got = source_->read(buffer_.data() + end_, buffer_.size() - end_);
    if (got != 0) {
      end_ += got;
      wholeEnd = linesStart_;
      wholeEndLine = linesStartLine_;
      wholeEndAfterCarriageReturn = linesStartAfterCarriageReturn_;
      continue;
    }
    ended_ = true;
    // A record the input ends in, without a line end.
    if (scanContent_ && !skipping_) {
      ++whole;
      wholeEnd = end_;
    }
    skipping_ = false;
    keepWhole();
    return LinesResult::ended;
  }
}

}  // namespace rodpump
