#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "cards/card_sheet.h"
#include "csv_table.h"
#include "design/range_handling.h"
#include "design_run/design_search_run.h"
#include "temporary_directory.h"
#include "text_source.h"

namespace rodpump {

// Well lists as engineers keep them: columns of their own among the inputs,
// names that are nearly a column, files that are malformed somewhere in the
// middle, and the card files named in the output.
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome batchRun(const std::string& input, const BatchWaveOptions& wave = {},
                 std::size_t chunk = 4096) {
  TextSource source(input, chunk);
  std::ostringstream out, err;
  const int status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {}, wave);
  return {status, out.str(), err.str()};
}

Outcome designRun(const std::string& input) {
  TextSource source(input, 4096);
  std::ostringstream out, err;
  const int status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit);
  return {status, out.str(), err.str()};
}

// The columns of a well list, each with its field in every row as written
// in the file and as it reads back.
struct Column {
  std::string name;
  std::vector<std::string> written;
  std::vector<std::string> read;  // empty: as written
};

std::string csvText(const std::vector<Column>& columns) {
  std::string text;
  for (std::size_t row = 0; row <= columns.front().written.size(); ++row) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += ',';
      text += row == 0 ? columns[i].name : columns[i].written[row - 1];
    }
    text += '\n';
  }
  return text;
}

// Batch mode's input columns over four cases: the hand calculation, the same
// well outside the charts, a rod string the table does not have and a grade S
// string with its tensile strength.
std::vector<Column> batchColumns() {
  return {
      {"id", {"A-15", "A-25", "B-1", "S-9"}, {}},
      {"unit_type", {"1", "1", "1", "2"}, {}},
      {"pump_depth", {"5000", "5000", "5000", "3000"}, {}},
      {"fluid_level", {"4500", "4500", "4500", "2800"}, {}},
      {"plunger_diameter", {"1.5", "1.5", "1.5", "1.06"}, {}},
      {"stroke_length", {"64", "64", "64", "30"}, {}},
      {"strokes_per_minute", {"15", "25", "15", "6"}, {}},
      {"specific_gravity", {"1", "1", "1", "1.2"}, {}},
      {"rod_number", {"76", "76", "74", "54"}, {}},
      {"rod_type", {"D", "D", "D", "S"}, {}},
      {"tensile_strength", {"", "", "", "70000"}, {}},
      {"tubing", {"anchored", "anchored", "anchored", "1.9"}, {}},
  };
}

// Columns of the file's own, with names of blanks and odd case and fields a
// spreadsheet writes: quoted commas, quotes, blanks, nothing at all.
const Column fieldColumn{
    " Field ", {"North", "\"North, east\"", "", "South"}, {"North", "North, east", "", "South"}};
const Column leaseColumn{
    "Lease No", {"L-7", "L-7", "\"L \"\"8\"\"\"", "12"}, {"L-7", "L-7", "L \"8\"", "12"}};
const Column notesColumn{
    "NOTES", {"new pump", " ", "", "\"two\nlines\""}, {"new pump", " ", "", "two\nlines"}};
const Column remarkColumn{"Operator's remark", {"ok", "", "check", "S rods"}, {}};

std::vector<Column> withExtras(std::vector<Column> columns) {
  // Before the inputs (and the id), between them, and after them.
  columns.insert(columns.begin(), fieldColumn);
  columns.insert(columns.begin() + 4, leaseColumn);
  columns.insert(columns.begin() + 9, notesColumn);
  columns.push_back(remarkColumn);
  return columns;
}

// The output's columns without those passed through.
void expectSameFiguresAndEchoes(const CsvTable& plain, const CsvTable& extra,
                                const std::vector<Column>& extras) {
  ASSERT_EQ(extra.rows.size(), plain.rows.size());
  for (const std::string& name : plain.names) {
    for (std::size_t row = 0; row < plain.rows.size(); ++row)
      EXPECT_EQ(extra.rows[row].at(name), plain.rows[row].at(name)) << name << ", row " << row;
  }
  for (const Column& column : extras) {
    ASSERT_TRUE(extra.rows[0].contains(column.name)) << column.name;
    const std::vector<std::string>& read = column.read.empty() ? column.written : column.read;
    for (std::size_t row = 0; row < extra.rows.size(); ++row)
      EXPECT_EQ(extra.rows[row].at(column.name), read[row]) << column.name << ", row " << row;
  }
}

}  // namespace

TEST(WellList, ColumnsOfTheFilesOwnPassThroughInTheirPlaceAndChangeNoFigure) {
  const std::vector<Column> extras = {fieldColumn, leaseColumn, notesColumn, remarkColumn};
  const std::string plainInput = csvText(batchColumns());
  const std::string extraInput = csvText(withExtras(batchColumns()));
  for (const bool wave : {false, true}) {
    const BatchWaveOptions options{wave, ""};
    const Outcome plain = batchRun(plainInput, options);
    const Outcome extra = batchRun(extraInput, options, 3);
    EXPECT_EQ(plain.status, batchSomeRowFailed) << plain.err;
    EXPECT_EQ(extra.status, plain.status) << extra.err;
    EXPECT_EQ(extra.err,
              "rodpump: wells.csv: line 1: columns passed through unread: \"Field\", \"Lease No\", "
              "\"NOTES\" and \"Operator's remark\"\n" +
                  plain.err);
    const CsvTable p = parseCsvTable(plain.out);
    const CsvTable e = parseCsvTable(extra.out);
    // In the file's order after the id, under the names as the file has them.
    std::vector<std::string> names = p.names;
    names.insert(names.begin() + 1, " Field ");
    names.insert(names.begin() + 4, "Lease No");
    names.insert(names.begin() + 9, "NOTES");
    names.insert(names.begin() + 15, "Operator's remark");
    EXPECT_EQ(e.names, names) << "wave " << wave;
    expectSameFiguresAndEchoes(p, e, extras);
    ASSERT_EQ(e.rows.size(), 4u);
    EXPECT_EQ(e.rows[0].at("peakLoad"), "14834.454");
    EXPECT_EQ(e.rows[2].at("error"),
              "line 4: rod number 74 with a 1.5 in plunger is not in the rod string table");
  }
}

TEST(WellList, TheDesignSearchEchoesColumnsOfTheFilesOwnAfterTheId) {
  std::vector<Column> columns = {
      {"id", {"Q150", "far"}, {}},
      {"unit_type", {"1", "1"}, {}},
      {"pump_depth", {"5000", "5000"}, {}},
      {"fluid_level", {"4500", "4500"}, {}},
      {"specific_gravity", {"1", "1"}, {}},
      {"tubing", {"anchored", "anchored"}, {}},
      {"rod_type", {"D", "D"}, {}},
      {"target_production", {"150", "100000"}, {}},
      {"stroke_lengths", {"45.8;55.5", "55.5"}, {}},
      {"min_spm", {"12", "12"}, {}},
      {"max_spm", {"16", "13"}, {}},
  };
  const Outcome plain = designRun(csvText(columns));
  columns.insert(columns.begin(),
                 {"Field", {"\"North, east\"", "South"}, {"North, east", "South"}});
  columns.insert(columns.begin() + 5, {"lease", {"L-7", ""}, {}});
  columns.push_back({" Operator's remark ", {"x", "\"a\nb\""}, {"x", "a\nb"}});
  const Outcome extra = designRun(csvText(columns));
  EXPECT_EQ(plain.status, batchSomeRowFailed) << plain.err;
  EXPECT_EQ(extra.status, plain.status);
  EXPECT_EQ(extra.err,
            "rodpump: wells.csv: line 1: columns passed through unread: \"Field\", \"lease\" and "
            "\"Operator's remark\"\n" +
                plain.err);
  EXPECT_EQ(plain.err,
            "rodpump: wells.csv: wells without a design: 1 of 2 data records, the first on line 3 "
            "(see the error column)\n");
  const CsvTable p = parseCsvTable(plain.out);
  const CsvTable e = parseCsvTable(extra.out);
  std::vector<std::string> names = p.names;
  names.insert(names.begin() + 1, {"Field", "lease", " Operator's remark "});
  EXPECT_EQ(e.names, names);
  ASSERT_EQ(e.rows.size(), p.rows.size());
  ASSERT_GT(p.rows.size(), 2u);
  for (std::size_t row = 0; row < p.rows.size(); ++row) {
    for (const std::string& name : p.names) EXPECT_EQ(e.rows[row].at(name), p.rows[row].at(name));
    const bool first = e.rows[row].at("id") == "Q150";
    EXPECT_EQ(e.rows[row].at("Field"), first ? "North, east" : "South");
    EXPECT_EQ(e.rows[row].at("lease"), first ? "L-7" : "");
    EXPECT_EQ(e.rows[row].at(" Operator's remark "), first ? "x" : "a\nb");
  }
  EXPECT_TRUE(p.rows.back().at("error").starts_with("line 3: no design meets the target"))
      << p.rows.back().at("error");
}

// A name within reach of a column is a typo to be told of, even where the
// column is optional and would otherwise be quietly left out.
TEST(WellList, ANameNearAColumnStopsTheRunNamingTheColumnItResembles) {
  const std::string batchHeader =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing";
  const std::string batchRow = "A,1,5000,4500,1.5,64,15,1,76,D,,anchored";
  struct Case {
    const char* replaced;  // a column of the header, or empty to add the name
    const char* name;
    const char* resembles;
  };
  const Case batchCases[] = {
      {"pump_depth", "pump_dept", "pump_depth"},
      {"specific_gravity", "Specific_Gravty", "specific_gravity"},
      {"plunger_diameter", "plunger_diam", "plunger_diameter"},
      {"strokes_per_minute", "Strokes Per Minute", "strokes_per_minute"},
      {"rod_number", "rod_nubmer", "rod_number"},
      {"tensile_strength", "tensile_strenght", "tensile_strength"},
      {"tensile_strength", "Tensile_Str", "tensile_strength"},
      {"", "dampnig", "damping"},  // the wave model's, in a run without it
      {"", "pump_filage", "pump_fillage"},
  };
  for (const Case& c : batchCases) {
    std::string header = batchHeader;
    if (*c.replaced != '\0')
      header.replace(header.find(c.replaced), std::string_view(c.replaced).size(), c.name);
    else
      header += std::string(",") + c.name;
    const Outcome r = batchRun(header + "\n" + batchRow + (*c.replaced ? "" : ",") + "\n");
    EXPECT_EQ(r.status, batchCannotRun) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, std::string("rodpump: wells.csv: line 1: \"") + c.name +
                         "\" is not a column rodpump reads; did you mean \"" + c.resembles +
                         "\"?\n");
  }

  const std::string designHeader =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production";
  const Case designCases[] = {
      {"target_production", "target_prod", "target_production"},
      {"", "max_peak_torqe", "max_peak_torque"},
      {"", "Max Peak Load", "max_peak_load"},
      {"", "stroke_lenghts", "stroke_lengths"},
      {"", "rank-by", "rank_by"},
      {"", "allow_mill", "allow_mills"},
      {"", "tensile_strenth", "tensile_strength"},
  };
  for (const Case& c : designCases) {
    std::string header = designHeader;
    if (*c.replaced != '\0')
      header.replace(header.find(c.replaced), std::string_view(c.replaced).size(), c.name);
    else
      header += std::string(",") + c.name;
    const Outcome r = designRun(header + "\n");
    EXPECT_EQ(r.status, batchCannotRun) << c.name;
    EXPECT_EQ(r.err, std::string("rodpump: wells.csv: line 1: \"") + c.name +
                         "\" is not a column rodpump reads; did you mean \"" + c.resembles +
                         "\"?\n");
  }

  // Names far from every column pass through in either mode.
  for (const char* far : {"field", "lease", "notes", "Operator's remark", "No", "well name"}) {
    const Outcome batch = batchRun(batchHeader + "," + far + "\n" + batchRow + ",x\n");
    EXPECT_EQ(batch.status, batchEveryRowComputed) << far << ": " << batch.err;
    const Outcome design = designRun(designHeader + "," + far + "\n");
    EXPECT_EQ(design.status, batchEveryRowComputed) << far << ": " << design.err;
    for (const Outcome* r : {&batch, &design})
      EXPECT_EQ(r->err,
                std::string("rodpump: wells.csv: line 1: column passed through unread: \"") + far +
                    "\"\n");
  }
}

// A file malformed somewhere: the error column and the summary name the line
// the bad record starts on, whatever the line ends, quotes and marks before it.
TEST(WellList, EveryMessageNamesTheLineOfTheRecordItIsAbout) {
  const std::string header =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing";
  auto good = [](const std::string& id) { return id + ",1,5000,4500,1.5,64,15,1,76,D,,anchored"; };
  const std::string badRod = "bad,1,5000,4500,1.5,64,15,1,76,X,,anchored";
  const std::string openQuote = "\"open,1,5000,4500,1.5,64,15,1,76,D,,anchored";
  const std::string rodError = "rod_type is not K, C, D or S: X";
  const std::string quoteError = "a quoted field is not closed before the end of the input";
  struct Case {
    const char* what;
    std::string input;
    std::size_t records;
    std::size_t failedRow;  // 0-based among the output rows
    std::string error;      // of that row, with its line
    std::size_t failures;
    std::size_t firstLine;
  };
  const Case cases[] = {
      {"an open quote on data line 2",
       header + "\n" + good("a") + "\n" + openQuote + "\n" + good("b") + "\n" + good("c") + "\n", 2,
       1, "line 3: " + quoteError, 1, 3},
      {"an open quote on line 7",
       header + "\n" + good("a") + "\n" + good("b") + "\n" + good("c") + "\n" + good("d") + "\n" +
           good("e") + "\n" + openQuote + "\n" + good("f") + "\n",
       6, 5, "line 7: " + quoteError, 1, 7},
      {"a record over three lines before a bad row",
       header + "\n" + good("\"well\nnorth\nside\"") + "\n" + badRod + "\n" + good("c") + "\n", 3,
       1, "line 5: " + rodError, 1, 5},
      {"quoted CRLFs before a bad row",
       header + "\r\n" + good("\"a\r\nb\r\nc\"") + "\r\n" + badRod + "\r\n", 2, 1,
       "line 5: " + rodError, 1, 5},
      {"CR-only line ends",
       header + "\r" + good("a") + "\r" + good("b") + "\r" + badRod + "\r" + good("c") + "\r", 4, 2,
       "line 4: " + rodError, 1, 4},
      {"a byte order mark and CRLF",
       "\xEF\xBB\xBF" + header + "\r\n" + good("a") + "\r\n" + badRod + "\r\n", 2, 1,
       "line 3: " + rodError, 1, 3},
      {"empty lines before the header and between rows",
       "\n\r\n" + header + "\n\n" + good("a") + "\n\n\n" + badRod + "\n", 2, 1,
       "line 8: " + rodError, 1, 8},
      {"a short row, then a bad one",
       header + "\n" + good("a") + "\nshort,1,5000\n" + badRod + "\n", 3, 1,
       "line 3: the row has 3 fields, the header 12", 2, 3},
      {"a quote inside a field",
       header + "\n" + good("a") + "\n" + good("b") + "\n" + good("we\"ll") + "\n", 3, 2,
       "line 4: a quote inside a field that is not quoted", 1, 4},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{2}, std::size_t{4096}}) {
      const Outcome r = batchRun(c.input, {}, chunk);
      EXPECT_EQ(r.status, batchSomeRowFailed) << c.what;
      const CsvTable table = parseCsvTable(r.out);
      ASSERT_EQ(table.rows.size(), c.records) << c.what;
      EXPECT_EQ(table.rows[c.failedRow].at("error"), c.error) << c.what;
      EXPECT_EQ(r.err, "rodpump: wells.csv: rows with an error: " + std::to_string(c.failures) +
                           " of " + std::to_string(c.records) +
                           " data records, the first on line " + std::to_string(c.firstLine) +
                           " (see the error column)\n")
          << c.what;
    }
  }

  // The header's own problems name its line too.
  const Outcome late = batchRun("\r\n\r\n" + header.substr(0, header.size() - 7) + "\n");
  EXPECT_EQ(late.err, "rodpump: wells.csv: line 3: missing column \"tubing\"\n");
  const Outcome openHeader = batchRun("\n\"id,unit_type\n");
  EXPECT_EQ(openHeader.err,
            "rodpump: wells.csv: line 2: the header line is malformed: " + quoteError + "\n");
}

TEST(WellList, TensileStrengthMayBeLeftOutWhenNoRowNeedsIt) {
  std::vector<Column> columns = batchColumns();
  const Outcome with = batchRun(csvText(columns));
  columns.erase(columns.begin() + 10);  // tensile_strength
  const Outcome without = batchRun(csvText(columns));
  EXPECT_EQ(without.status, batchSomeRowFailed);
  const CsvTable w = parseCsvTable(with.out);
  const CsvTable wo = parseCsvTable(without.out);
  EXPECT_FALSE(std::count(wo.names.begin(), wo.names.end(), "tensile_strength"));
  ASSERT_EQ(wo.rows.size(), 4u);
  // The rows of grade D have their figures; the grade S row misses its strength.
  for (const std::size_t row : {0u, 1u, 2u})
    for (const std::string& name : wo.names)
      EXPECT_EQ(wo.rows[row].at(name), w.rows[row].at(name)) << name;
  EXPECT_EQ(wo.rows[3].at("error"),
            "line 5: missing value for tensile_strength (needed for rod type S)");
  EXPECT_EQ(wo.rows[3].at("peakLoad"), "");
  EXPECT_EQ(without.err,
            "rodpump: wells.csv: rows with an error: 2 of 4 data records, the first on line 4 (see "
            "the error column)\n");
}

// card_file names the card files of each row in the folder, without the
// extension, and is empty where none was written.
TEST(WellList, TheCardFileColumnNamesTheFilesInTheFolder) {
  TemporaryDirectory folder;
  const std::string header =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing,damping";
  const std::string input = header +
                            "\n"
                            "N15,1,5000,4500,1.5,64,15,1,76,D,,anchored,\n"
                            "../../etc/x,1,5000,4500,1.5,64,12,1,76,D,,anchored,\n"
                            "refused,1,4000,4500,1.5,64,15,1,76,D,,anchored,\n"
                            "unsolved,1,5000,4500,1.5,64,15,1,76,D,,anchored,-1\n"
                            ",1,5000,4500,1.5,64,10,1,76,D,,anchored,\n";
  const Outcome r = batchRun(input, {true, folder.path().string()});
  EXPECT_EQ(r.status, batchSomeRowFailed) << r.err;
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_FALSE(table.names.empty());
  EXPECT_EQ(table.names.back(), "card_file");
  ASSERT_EQ(table.rows.size(), 5u);
  // A row without an id is named by its row number.
  const std::string expected[] = {"N15", safeFileName("../../etc/x"), "", "", "5"};
  for (std::size_t row = 0; row < table.rows.size(); ++row) {
    const std::string& name = table.rows[row].at("card_file");
    EXPECT_EQ(name, expected[row]) << "row " << row;
    if (name.empty()) continue;
    for (const char* extension : {".svg", ".csv"})
      EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / (name + extension)))
          << name << extension;
  }
  EXPECT_TRUE(table.rows[3].at("error").starts_with("line 5: wave model: damping must be 0"))
      << table.rows[3].at("error");
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(files, 6u) << "two for each row with a name in card_file";

  // Only a run that writes cards has the column.
  const Outcome noCards = batchRun(input, {true, ""});
  EXPECT_EQ(parseCsvTable(noCards.out).names.back(), "wave_intakePressure");
}

}  // namespace rodpump
