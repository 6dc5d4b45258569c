#include "csv/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "text_source.h"

namespace rodpump {

namespace {

struct Record {
  std::vector<std::string> fields;
  CsvDefect defect = CsvDefect::none;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << "{";
  for (const std::string& f : r.fields) out << "[" << f << "]";
  return out << " defect " << static_cast<int>(r.defect) << "}";
}

std::vector<Record> readAll(const std::string& text, std::size_t chunk) {
  TextSource source(text, chunk);
  CsvReader reader(source);
  CsvRecord record;
  std::vector<Record> records;
  while (reader.next(record)) {
    Record r;
    for (std::size_t i = 0; i < record.size(); ++i) r.fields.emplace_back(record[i]);
    r.defect = record.defect();
    records.push_back(r);
  }
  EXPECT_FALSE(reader.next(record)) << "the end stays the end";
  return records;
}

using D = CsvDefect;

struct Row {
  const char* what;
  std::string input;
  std::vector<Record> expected;
};

const std::vector<Row> rows = {
    {"plain LF", "a,b\n1,2\n", {{{"a", "b"}}, {{"1", "2"}}}},
    {"CRLF", "a,b\r\n1,2\r\n", {{{"a", "b"}}, {{"1", "2"}}}},
    {"no line end at the end", "a,b\n1,2", {{{"a", "b"}}, {{"1", "2"}}}},
    {"CR just before the end", "a,b\r", {{{"a", "b"}}}},
    {"empty fields", ",x,\n,\n", {{{"", "x", ""}}, {{"", ""}}}},
    {"empty lines are no records", "\n\na\n\r\n\nb\n\n", {{{"a"}}, {{"b"}}}},
    {"blanks are a field, not an empty line", "  \n", {{{"  "}}}},
    {"empty input", "", {}},
    {"quoted comma", "\"a,b\",c\n", {{{"a,b", "c"}}}},
    {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{{"say \"hi\"", "x"}}}},
    {"quoted empty field is a record", "\"\"\n", {{{""}}}},
    {"LF inside quotes", "\"two\nlines\",x\ny\n", {{{"two\nlines", "x"}}, {{"y"}}}},
    {"CRLF inside quotes kept", "\"a\r\nb\"\r\n", {{{"a\r\nb"}}}},
    {"quoted last field then CRLF", "a,\"b\"\r\nc\n", {{{"a", "b"}}, {{"c"}}}},
    {"byte order mark skipped", "\xEF\xBB\xBFid,x\n1,2\n", {{{"id", "x"}}, {{"1", "2"}}}},
    {"byte order mark then quoted", "\xEF\xBB\xBF\"id\"\n", {{{"id"}}}},
    {"byte order mark alone", "\xEF\xBB\xBF", {}},
    {"mark only at the very start",
     "a\n\xEF\xBB\xBF"
     "b\n",
     {{{"a"}},
      {{"\xEF\xBB\xBF"
        "b"}}}},
    // Lone CRs end lines as in files from old spreadsheets: the header and
    // rows are read, not one long header line.
    {"lone CR ends the record", "a\rb,c\n", {{{"a"}}, {{"b", "c"}}}},
    {"CR-only line ends", "id,x\r1,2\r3,4\r", {{{"id", "x"}}, {{"1", "2"}}, {{"3", "4"}}}},
    {"CR CR LF is a line end and an empty line", "a\r\r\nb\n", {{{"a"}}, {{"b"}}}},
    {"LF CR is a line end and an empty line", "a\n\rb\n", {{{"a"}}, {{"b"}}}},
    {"lone CR inside quotes is data", "\"a\rb\"\rc\r", {{{"a\rb"}}, {{"c"}}}},
    {"blanks around a quoted field are not allowed",
     " \"a\",b\n",
     {{{" \"a\"", "b"}, D::quoteInUnquotedField}}},
    {"quote inside an unquoted field",
     "ab\"c,d\nok\n",
     {{{"ab\"c", "d"}, D::quoteInUnquotedField}, {{"ok"}}}},
    {"text after the closing quote",
     "\"ab\"c,d\nok\n",
     {{{"abc", "d"}, D::textAfterClosingQuote}, {{"ok"}}}},
    {"lone CR after the closing quote", "\"ab\"\rc\n", {{{"ab"}}, {{"c"}}}},
    {"unterminated quote swallows the rest",
     "a\n\"open,\nb\n",
     {{{"a"}}, {{"open,\nb\n"}, D::unterminatedQuote}}},
};

}  // namespace

TEST(CsvReader, ReadsRecordsWhateverTheChunkSize) {
  for (const Row& row : rows) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{1} << 16}) {
      EXPECT_EQ(readAll(row.input, chunk), row.expected) << row.what << ", chunks of " << chunk;
    }
  }
}

// The line each record starts on, read back in every chunk size: a CRLF is
// one line end, a lone CR or LF one each, and line ends inside quotes count
// towards the records after them.
TEST(CsvReader, EachRecordKnowsTheLineItStartsOn) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::uint64_t> lines;
  };
  const Case cases[] = {
      {"LF", "a\nb\nc\n", {1, 2, 3}},
      {"CRLF", "a\r\nb\r\nc", {1, 2, 3}},
      {"lone CR", "a\rb\rc\r", {1, 2, 3}},
      {"line ends mixed", "a\r\nb\rc\nd", {1, 2, 3, 4}},
      {"empty lines are skipped but counted", "\n\na\n\r\n\nb\r\rc\n", {3, 6, 8}},
      {"CR CR LF: a line end, then an empty line", "a\r\r\nb\n", {1, 3}},
      {"LF CR: a line end, then an empty line", "a\n\rb\n", {1, 3}},
      {"LF inside quotes", "\"x\ny\nz\",1\nnext\n", {1, 4}},
      {"CRLF inside quotes is one line end", "\"x\r\ny\",1\r\nnext\r\n", {1, 3}},
      {"lone CR inside quotes", "h\r\"x\ry\"\rnext\r", {1, 2, 4}},
      {"byte order mark", "\xEF\xBB\xBFh\r\nr\r\n", {1, 2}},
      {"an open quote runs to the end, from the line it opened on",
       "h\nok\n\"open\nmore\nrest\n",
       {1, 2, 3}},
      {"a record beyond the size limit",
       "h\n" + std::string(CsvReader::maximumRecordSize, ',') + "\nafter\n",
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 16}) {
      TextSource source(c.input, chunk);
      CsvReader reader(source);
      CsvRecord record;
      std::vector<std::uint64_t> lines;
      while (reader.next(record)) lines.push_back(record.line());
      EXPECT_EQ(lines, c.lines) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(CsvReader, FieldsStayValidUntilTheNextRecord) {
  TextSource source("first,x\nsecond,y\n", 4);
  CsvReader reader(source);
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  const std::string_view first = record[0];
  EXPECT_EQ(first, "first");
  EXPECT_EQ(record[1], "x");
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record[0], "second");
  EXPECT_EQ(record.size(), 2u);
}

TEST(CsvReader, ARecordBeyondTheLimitIsDroppedAndTheNextOneReadWhole) {
  // The limit counts each field's bytes and one byte per field, so a row of
  // empty fields is as long as its commas.
  const std::size_t limit = CsvReader::maximumRecordSize;
  const std::string quotedHuge = "\"" + std::string(limit, 'x') + "\n,\"\"x\"";
  struct Row {
    const char* what;
    std::string record;
    bool fits;
  };
  const Row rows[] = {
      {"text just within", std::string(limit - 1, 'x'), true},
      {"text one byte over", std::string(limit, 'x'), false},
      {"empty fields just within", std::string(limit - 1, ','), true},
      {"empty fields one over", std::string(limit, ','), false},
      {"a million empty fields", std::string(1000000, ','), false},
      {"a quoted field over lines, with commas and quotes", quotedHuge, false},
  };
  for (const Row& row : rows) {
    for (const std::size_t chunk : {std::size_t{4093}, std::size_t{1} << 16}) {
      const std::vector<Record> records = readAll("a\n" + row.record + "\r\nnext,1\n", chunk);
      ASSERT_EQ(records.size(), 3u) << row.what;
      EXPECT_EQ(records[0], (Record{{"a"}})) << row.what;
      if (row.fits) {
        EXPECT_EQ(records[1].defect, CsvDefect::none) << row.what;
        std::size_t content = records[1].fields.size();
        for (const std::string& field : records[1].fields) content += field.size();
        EXPECT_EQ(content, limit) << row.what;
      } else {
        EXPECT_EQ(records[1].defect, CsvDefect::tooLong) << row.what;
        EXPECT_TRUE(records[1].fields.empty()) << row.what << ": nothing of it is kept";
      }
      EXPECT_EQ(records[2], (Record{{"next", "1"}})) << row.what;
    }
  }
}

// A record that must stop at the limit (a header) is read up to the first
// byte beyond it and no further, wherever the chunks of the input end: the
// bytes after that one are still unread.
TEST(CsvReader, ARecordThatStopsAtTheLimitLeavesTheRestUnread) {
  const std::size_t limit = CsvReader::maximumRecordSize;
  struct Row {
    const char* what;
    std::string record;
    std::string rest;  // the first field of the next read
  };
  const Row rows[] = {
      {"plain text", std::string(limit + 10, 'x'), std::string(9, 'x')},
      {"a field, then plain text", "ab," + std::string(limit, 'y'), std::string(2, 'y')},
      {"quoted text", "\"" + std::string(limit + 5, 'q') + "\"", std::string(4, 'q') + "\""},
  };
  for (const Row& row : rows) {
    for (const std::size_t chunk : {std::size_t{4093}, std::size_t{1} << 16}) {
      TextSource source(row.record + "\nnext\n", chunk);
      CsvReader reader(source);
      CsvRecord record;
      ASSERT_TRUE(reader.next(record, CsvReader::LongRecord::stopAtLimit)) << row.what;
      EXPECT_EQ(record.defect(), CsvDefect::tooLong) << row.what;
      EXPECT_EQ(record.size(), 0u) << row.what;
      ASSERT_TRUE(reader.next(record)) << row.what;
      ASSERT_EQ(record.size(), 1u) << row.what;
      EXPECT_EQ(record[0], row.rest) << row.what;
    }
  }
}

TEST(CsvReader, ARecordGivesBackTheStorageOfAWideOne) {
  TextSource source("wide" + std::string(60000, ',') + "\nnarrow,1\n");
  CsvReader reader(source);
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  ASSERT_EQ(record.size(), 60001u);
  const std::size_t wide = record.storageSize();
  EXPECT_GE(wide, 60000 * sizeof(std::uint32_t));
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record[0], "narrow");
  EXPECT_LT(record.storageSize(), 16384u) << "was " << wide;
}

TEST(CsvReader, AReadFailureReachesTheCaller) {
  class FailingSource : public ByteSource {
   public:
    std::size_t read(char* buffer, std::size_t) override {
      if (calls_++ == 0) {
        std::memcpy(buffer, "a,b\n", 4);
        return 4;
      }
      throw InputReadError("Input/output error");
    }

   private:
    int calls_ = 0;
  };
  FailingSource source;
  CsvReader reader(source);
  CsvRecord record;
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record[1], "b");
  EXPECT_THROW(reader.next(record), InputReadError);
}

}  // namespace rodpump

namespace rodpump {
namespace {

struct LineRecord {
  std::vector<std::string> fields;
  CsvDefect defect = CsvDefect::none;
  std::uint64_t line = 0;
  bool operator==(const LineRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const LineRecord& r) {
  out << "{line " << r.line << ":";
  for (const std::string& f : r.fields) out << "[" << f << "]";
  return out << " defect " << static_cast<int>(r.defect) << "}";
}

// Every record, and the count of those read as plain fields (CsvRecord::plainFields),
// whose fields must then need no quotes.
std::vector<LineRecord> readWithLines(const std::string& text, std::size_t chunk,
                                      int* plainRecords = nullptr) {
  TextSource source(text, chunk);
  CsvReader reader(source);
  CsvRecord record;
  std::vector<LineRecord> records;
  while (reader.next(record)) {
    LineRecord r;
    for (std::size_t i = 0; i < record.size(); ++i) r.fields.emplace_back(record[i]);
    r.defect = record.defect();
    r.line = record.line();
    if (record.plainFields()) {
      if (plainRecords != nullptr) ++*plainRecords;
      for (const std::string& field : r.fields)
        EXPECT_EQ(field.find_first_of(",\"\r\n"), std::string::npos)
            << "a field of a plain record needs quotes: [" << field << "]";
    }
    records.push_back(r);
  }
  return records;
}

}  // namespace

// A line whose bytes are all in hand is read in one piece, a line that
// arrives a byte at a time byte by byte: both readings give the same fields,
// defects and lines, whatever mix of quotes, commas, blanks and line ends
// the input holds.
TEST(CsvReader, ALineReadInOnePieceReadsAsOneReadByteByByte) {
  const char alphabet[] = {'a', '7', ',', ',', '"', '\n', '\r', ' ', 'x'};
  std::uint32_t state = 2463534242u;
  int plainRecords = 0;
  for (int input = 0; input < 3000; ++input) {
    std::string text;
    const int length = input % 40;
    for (int i = 0; i < length; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Quotes and line ends less often than the rest, so that longer
      // unquoted lines occur.
      const std::uint32_t pick = state % 32;
      text += pick < std::size(alphabet) ? alphabet[pick] : "ab,c1"[pick % 5];
    }
    EXPECT_EQ(readWithLines(text, std::size_t{1} << 16, &plainRecords), readWithLines(text, 1))
        << "input \"" << text << "\"";
  }
  EXPECT_GT(plainRecords, 1000) << "few lines were read in one piece";
}

// The size limit holds for a line read in one piece: the first line of the
// input, all of it in the first read, just within the limit and one byte over.
TEST(CsvReader, ALineInHandKeepsTheSizeLimit) {
  const std::size_t limit = CsvReader::maximumRecordSize;
  for (const std::size_t chunk : {std::size_t{1} << 17, std::size_t{7}}) {
    const std::vector<LineRecord> within =
        readWithLines(std::string(limit - 1, 'x') + "\nnext\n", chunk);
    ASSERT_EQ(within.size(), 2u);
    EXPECT_EQ(within[0].defect, CsvDefect::none);
    ASSERT_EQ(within[0].fields.size(), 1u);
    EXPECT_EQ(within[0].fields[0].size(), limit - 1);
    EXPECT_EQ(within[1], (LineRecord{{"next"}, CsvDefect::none, 2}));

    const std::vector<LineRecord> over = readWithLines(
        std::string(limit / 2, ',') + std::string(limit / 2, 'y') + "\rnext\r", chunk);
    ASSERT_EQ(over.size(), 2u);
    EXPECT_EQ(over[0].defect, CsvDefect::tooLong);
    EXPECT_TRUE(over[0].fields.empty());
    EXPECT_EQ(over[1], (LineRecord{{"next"}, CsvDefect::none, 2}));
  }
}

}  // namespace rodpump

namespace rodpump {
namespace {

LineRecord lineRecordOf(const CsvRecord& record) {
  LineRecord r;
  for (std::size_t i = 0; i < record.size(); ++i) r.fields.emplace_back(record[i]);
  r.defect = record.defect();
  r.line = record.line();
  return r;
}

// The first record by next(), as a mode reads its header, then the rest by
// nextLines, each CsvLines read by a reader of its own.
// With `keptThroughWaits`, the same lines are filled on after `waiting`, as
// a mode does while its input does not pause; else each comes back read.
std::vector<LineRecord> readByLines(const std::string& text, std::size_t chunk,
                                    std::size_t maxRecords, std::size_t maxBytes,
                                    bool keptThroughWaits) {
  TextSource source(text, chunk);
  CsvReader reader(source);
  CsvRecord record;
  std::vector<LineRecord> records;
  if (!reader.next(record)) return records;
  records.push_back(lineRecordOf(record));
  CsvLines lines;
  for (;;) {
    bool paused = true;
    const CsvReader::LinesResult result = reader.nextLines(lines, maxRecords, maxBytes, paused);
    if (result == CsvReader::LinesResult::waiting && keptThroughWaits) continue;
    EXPECT_FALSE(paused) << "a text never pauses";
    EXPECT_LE(lines.count(), maxRecords);
    CsvReader part(lines);
    std::size_t count = 0;
    while (part.next(record)) {
      records.push_back(lineRecordOf(record));
      ++count;
    }
    if (lines.tooLongLine != 0) {
      CsvReader::tooLongRecord(record, lines.tooLongLine);
      records.push_back(lineRecordOf(record));
      ++count;
    }
    EXPECT_EQ(count, lines.count()) << "the records counted are those read";
    lines = CsvLines();
    if (result == CsvReader::LinesResult::ended) break;
  }
  return records;
}

std::vector<LineRecord> readOneByOne(const std::string& text) {
  TextSource source(text);
  CsvReader reader(source);
  CsvRecord record;
  std::vector<LineRecord> records;
  while (reader.next(record)) records.push_back(lineRecordOf(record));
  return records;
}

TEST(CsvReader, LinesHandedOutReadAsTheRecordsReadOneByOne) {
  const std::string wide(70000, 'x');
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"plain rows", "id,a\n1,2\n3,4\n5,6\n"},
      {"CRLF, then lone CRs", "id,a\r\n1,2\r\n3,4\r5,6\r\r7,8"},
      {"empty lines, first and last", "id\n\n\n1\n\r\n\n2\n\n\n"},
      {"empty lines between rows, CRLF among them", "id\r\n\r\n\n1\n\n\n\r\n2\r\n\r\n3\n"},
      {"quoted line breaks and doubled quotes",
       "id,note\n1,\"two\nlines\"\n2,\"a \"\"b\"\",\r\nc\"\n3,x\"y\n4,\"p\"q,r\n"},
      {"a byte order mark, no line end at the end", "\xEF\xBB\xBFid,a\n1,2\n3,4"},
      {"an unterminated quote at the end", "id,a\n1,2\n3,\"open\nstill"},
      {"a wide row beyond the size limit among short ones", "id,a\n1,2\n" + wide + ",y\n3,4\n"},
      {"a quoted field of doubled quotes: long in bytes, within the limit",
       "id,a\n1,\"" + std::string(100000, '"') + "\"\n2,3\n"},
      {"a record far beyond the limit, line breaks in its quotes",
       "id,a\n1,2\n3,\"" + std::string(120000, 'y') + "\n" + std::string(200000, 'z') +
           "\"\n4,5\n"},
      {"a plain record of a megabyte, then the last without a line end",
       "id\n1\n" + std::string(1 << 20, 'w') + "\n2\n3"},
      {"the input ends inside a record beyond the limit", "id\n1\n" + std::string(400000, 'v')},
  };
  for (const auto& [what, text] : inputs) {
    const std::vector<LineRecord> expected = readOneByOne(text);
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::string::npos}) {
      if (chunk == 1 && text.size() > 5000) continue;  // a byte a read: short inputs only
      for (const auto& [maxRecords, maxBytes] : {std::pair<std::size_t, std::size_t>{1, 1 << 20},
                                                 {2, 1 << 20},
                                                 {256, 8},
                                                 {256, 1 << 16}})
        for (const bool kept : {false, true})
          EXPECT_EQ(readByLines(text, chunk, maxRecords, maxBytes, kept), expected)
              << what << ", reads of " << chunk << ", " << maxRecords << " records or " << maxBytes
              << " bytes" << (kept ? ", filled on through waits" : "");
    }
  }
}

// A source that pauses after its first part: the lines read so far come
// back with `waiting` before the reader waits, and only whole records.
class PausingSource final : public ByteSource {
 public:
  PausingSource(std::string first, std::string rest) : parts_{std::move(first), std::move(rest)} {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    if (part_ == 2) return 0;
    std::string& text = parts_[part_];
    const std::size_t n = std::min(capacity, text.size());
    std::memcpy(buffer, text.data(), n);
    text.erase(0, n);
    if (text.empty()) ++part_;
    return n;
  }
  bool waitForInput(std::chrono::milliseconds) override { return part_ != 1 || reads_++ > 0; }

 private:
  std::string parts_[2];
  std::size_t part_ = 0;
  int reads_ = 0;
};

TEST(CsvReader, LinesComeBackBeforeTheReaderWaitsForAPausedInput) {
  PausingSource source("id,a\n1,2\n3,4\n5,", "6\n7,8\n");
  CsvReader reader(source);
  CsvRecord header;
  ASSERT_TRUE(reader.next(header));
  std::vector<std::string> handed;
  bool sawPause = false;
  for (;;) {
    CsvLines lines;
    bool paused = false;
    const CsvReader::LinesResult result = reader.nextLines(lines, 256, 1 << 16, paused);
    if (paused) {
      // Only the records before the pause, whole; the one cut by it follows later.
      EXPECT_EQ(result, CsvReader::LinesResult::waiting);
      EXPECT_EQ(lines.bytes, "1,2\n3,4\n");
      EXPECT_EQ(lines.firstLine, 2u);
      sawPause = true;
    }
    if (!lines.bytes.empty()) handed.push_back(lines.bytes);
    if (result == CsvReader::LinesResult::ended) break;
  }
  EXPECT_TRUE(sawPause);
  EXPECT_EQ(handed, (std::vector<std::string>{"1,2\n3,4\n", "5,6\n7,8\n"}));
}

}  // namespace
}  // namespace rodpump
