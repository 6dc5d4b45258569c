#include "batch/csv_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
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
    {"lone CR is data", "a\rb,c\n", {{{"a\rb", "c"}}}},
    {"blanks around a quoted field are not allowed",
     " \"a\",b\n",
     {{{" \"a\"", "b"}, D::quoteInUnquotedField}}},
    {"quote inside an unquoted field",
     "ab\"c,d\nok\n",
     {{{"ab\"c", "d"}, D::quoteInUnquotedField}, {{"ok"}}}},
    {"text after the closing quote",
     "\"ab\"c,d\nok\n",
     {{{"abc", "d"}, D::textAfterClosingQuote}, {{"ok"}}}},
    {"lone CR after the closing quote", "\"ab\"\rc\n", {{{"ab\rc"}, D::textAfterClosingQuote}}},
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

TEST(CsvReader, ALongRecordIsCutAndTheNextOneReadWhole) {
  const std::string huge(CsvReader::maximumRecordSize + 10, 'x');
  const std::vector<Record> records = readAll("a\n" + huge + ",tail\nnext,1\n", 1 << 16);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (Record{{"a"}}));
  EXPECT_EQ(records[1].defect, CsvDefect::tooLong);
  EXPECT_LE(records[1].fields.size(), 1u);
  EXPECT_EQ(records[2], (Record{{"next", "1"}}));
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
