#include "csv/csv_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "csv/csv_reader.h"
#include "text_source.h"

namespace rodpump {

namespace {

std::string written(void (*write)(CsvWriter&)) {
  std::ostringstream out;
  {
    CsvWriter writer(out);
    write(writer);
    EXPECT_TRUE(writer.flush());
  }
  return out.str();
}

}  // namespace

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  struct Row {
    std::string field;
    std::string text;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"", ""},
      {" blanks kept ", " blanks kept "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"tubing is not anchored or one of 1.9, 2.375",
       "\"tubing is not anchored or one of 1.9, 2.375\""},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    CsvWriter writer(out);
    writer.text(row.field);
    writer.text("next");
    writer.endRecord();
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(out.str(), row.text + ",next\n") << row.field;

    // And the reader gives the field back as it was.
    TextSource source(out.str());
    CsvReader reader(source);
    CsvRecord record;
    ASSERT_TRUE(reader.next(record)) << row.field;
    ASSERT_EQ(record.size(), 2u) << row.field;
    EXPECT_EQ(record[0], row.field);
  }
}

TEST(CsvWriter, NumbersAreTheShortestDecimalOfTheFloat) {
  struct Row {
    float value;
    const char* text;
  };
  const Row rows[] = {
      {0, "0"},
      {9165, "9165"},
      {0.1f, "0.1"},
      {0.601f, "0.601"},
      {8.04e-07f, "8.04e-07"},
      {0.0040200003f, "0.0040200003"},  // 0.00402 as the product Er L stores it
      {15920.396f, "15920.396"},
      {-1765.3998f, "-1765.3998"},
      {16777216, "16777216"},
      {1e30f, "1e+30"},
  };
  for (const Row& row : rows) {
    std::ostringstream out;
    CsvWriter writer(out);
    writer.number(row.value);
    writer.endRecord();
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(out.str(), std::string(row.text) + "\n") << row.text;
  }
}

TEST(CsvWriter, EveryNumberReadsBackToTheSameFloat) {
  // A sweep across the whole range of positive and negative finite floats.
  std::ostringstream out;
  {
    CsvWriter writer(out);
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x00012345u) {
      writer.number(std::bit_cast<float>(bits));
      writer.number(-std::bit_cast<float>(bits));
      writer.endRecord();
    }
  }
  TextSource source(out.str());
  CsvReader reader(source);
  CsvRecord record;
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x00012345u) {
    ASSERT_TRUE(reader.next(record));
    ASSERT_EQ(record.size(), 2u);
    const float expected = std::bit_cast<float>(bits);
    for (const float sign : {1.0f, -1.0f}) {
      const std::string_view text = record[sign > 0 ? 0 : 1];
      float back = 0;
      const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
      ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(sign * expected))
          << text;
    }
  }
  EXPECT_FALSE(reader.next(record));
}

TEST(CsvWriter, OtherFieldKindsAndSeparators) {
  EXPECT_EQ(written([](CsvWriter& w) {
              w.wholeNumber(0);
              w.wholeNumber(18446744073709551615u);
              w.boolean(true);
              w.boolean(false);
              w.empty();
              w.endRecord();
              w.empty();
              w.empty();
              w.endRecord();
            }),
            "0,18446744073709551615,true,false,\n,\n");
}

TEST(CsvWriter, KeepsTheOrderAcrossFullBuffers) {
  // Many small fields and one larger than the whole buffer.
  std::string expected;
  std::ostringstream out;
  {
    CsvWriter writer(out);
    for (int i = 0; i < 30000; ++i) {
      writer.wholeNumber(static_cast<std::uint64_t>(i));
      writer.endRecord();
      expected += std::to_string(i) + "\n";
      if (i == 12345) {
        const std::string big(200000, 'b');
        writer.text(big);
        writer.endRecord();
        expected += big + "\n";
      }
    }
  }  // the destructor flushes what is left
  EXPECT_EQ(out.str(), expected);
}

TEST(CsvWriter, AppendsToAText) {
  std::string text = "kept\n";
  {
    CsvWriter writer(text);
    writer.text("a,b");
    writer.number(0.5f);
    writer.endRecord();
    EXPECT_TRUE(writer.flush());
  }
  EXPECT_EQ(text, "kept\n\"a,b\",0.5\n");
}

TEST(CsvWriter, FlushReportsAFailedStream) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  CsvWriter writer(out);
  writer.text("lost");
  writer.endRecord();
  EXPECT_FALSE(writer.flush());
}

}  // namespace rodpump

namespace rodpump {

namespace {

// A record is gathered before it is appended: whatever the sizes of its
// fields, around and beyond what is gathered at once, the text holds every
// record in order as soon as it ends.
TEST(CsvWriter, TheTextHoldsEachRecordWhenItEnds) {
  std::string text;
  std::string expected;
  CsvWriter writer(text);
  for (const std::size_t length : {0u, 1u, 990u, 1000u, 1023u, 1024u, 1025u, 2047u, 5000u}) {
    const std::string field(length, 'x');
    writer.number(-1.2345678e-38f);
    writer.text(field);
    writer.text(field + "\"");
    for (int i = 0; i < 40; ++i) writer.number(0.33333334f * static_cast<float>(i));
    writer.wholeNumber(length);
    writer.endRecord();
    expected += "-1.2345678e-38," + field + ",\"" + field + "\"\"\"";
    for (int i = 0; i < 40; ++i) {
      char digits[32];
      expected += ',';
      expected.append(
          digits,
          std::to_chars(digits, digits + sizeof digits, 0.33333334f * static_cast<float>(i)).ptr);
    }
    expected += "," + std::to_string(length) + "\n";
    ASSERT_EQ(text, expected) << "a text field of " << length << " bytes";
  }
}

}  // namespace

}  // namespace rodpump

namespace rodpump {

namespace {

// Records written with a memo of each column's last figure are the bytes of
// records written without one, whatever repeats and whatever changes: the
// same bits in a column, other bits (zero and minus zero, one NaN and
// another), the longest texts, a column beyond those the memo keeps, text
// fields between the figures, and records of other widths.
TEST(CsvWriter, AMemoOfFiguresChangesNoByte) {
  const float figures[] = {0.0f,
                           -0.0f,
                           13983.624f,
                           -1.2345678e-38f,
                           -123456792.0f,
                           1e+05f,
                           -1.2345678e13f,
                           std::bit_cast<float>(0x7fc00001u),
                           std::bit_cast<float>(0x7fc00002u),
                           0.0040200003f,
                           99999.0f,
                           3.4028235e38f};
  const std::size_t count = std::size(figures);
  std::string plain;
  std::string remembered;
  FigureMemo memo;
  std::uint32_t state = 7;
  for (int row = 0; row < 400; ++row) {
    // Each record in a writer of its own, as batch mode's blocks do; the memo outlives them.
    CsvWriter plainWriter(plain);
    CsvWriter memoWriter(remembered, memo);
    const std::size_t width = 1 + static_cast<std::size_t>(row % 7) * 25;  // up to 151 columns
    for (std::size_t column = 0; column < width; ++column) {
      state = state * 1664525u + 1013904223u;
      if (state % 11 == 0) {
        plainWriter.text("x,y");
        memoWriter.text("x,y");
        continue;
      }
      // Mostly the column's figure of the record before, now and then another.
      const float figure = figures[(column + (state % 5 == 0 ? state >> 8 : 0)) % count];
      plainWriter.number(figure);
      memoWriter.number(figure);
    }
    plainWriter.endRecord();
    memoWriter.endRecord();
  }
  EXPECT_EQ(remembered, plain);
  EXPECT_NE(plain.find("-1.2345678e+13"), std::string::npos);
}

// A record dropped half written leaves nothing of itself, and the next
// starts afresh: its first field has no comma before it.
TEST(CsvWriter, ADroppedRecordLeavesNothing) {
  std::string text;
  FigureMemo memo;
  CsvWriter writer(text, memo);
  writer.number(1.5f);
  writer.endRecord();
  writer.number(2.5f);
  writer.text("half");
  writer.dropRecord();
  writer.number(1.5f);
  writer.text("whole");
  writer.endRecord();
  EXPECT_TRUE(writer.flush());
  EXPECT_EQ(text, "1.5\n1.5,whole\n");
}

}  // namespace

}  // namespace rodpump

namespace rodpump {

// The fields of a record read as plain are echoed without a look at their
// bytes: the same text as text() gives them, at the start of a record, among
// figures, empty, and long enough to fill the writer's record buffer.
TEST(CsvWriter, APlainFieldIsWrittenAsTextWritesIt) {
  const std::string fields[] = {
      "w17", "", " 5000 ", "2.875", std::string(700, 'p'), std::string(3000, 'q'), "anchored"};
  std::string viaText, viaPlain;
  {
    CsvWriter byText(viaText), byPlain(viaPlain);
    for (int row = 0; row < 3; ++row) {
      for (const std::string& field : fields) {
        byText.text(field);
        byPlain.plainText(field);
        byText.number(1.5f * static_cast<float>(row));
        byPlain.number(1.5f * static_cast<float>(row));
      }
      byText.endRecord();
      byPlain.endRecord();
    }
  }
  EXPECT_EQ(viaPlain, viaText);
  EXPECT_NE(viaPlain.find(std::string(3000, 'q') + ",3,anchored,3\n"), std::string::npos);
}

}  // namespace rodpump
