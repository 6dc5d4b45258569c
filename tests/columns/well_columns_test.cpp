#include "columns/well_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/typed_input.h"
#include "text_source.h"

namespace rodpump {

namespace {

// The records of a CSV text, kept alive together with their source.
struct Parsed {
  explicit Parsed(std::string text) : source(std::move(text)), reader(source) {}
  bool next() { return reader.next(record); }
  TextSource source;
  CsvReader reader;
  CsvRecord record;
};

constexpr const char* header =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing";

}  // namespace

TEST(BatchHeader, NamesInAnyOrderAndCaseOrAProblemNamingTheColumn) {
  struct Row {
    std::string line;
    std::string problem;  // empty: the header is good
  };
  const Row rows[] = {
      {header, ""},
      {"TUBING, Rod_Type ,tensile_strength,rod_number,specific_gravity,strokes_per_minute,"
       "stroke_length,plunger_diameter,fluid_level,pump_depth,\"unit_type\"",
       ""},  // no id column: fine
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_number,rod_type,tensile_strength",
       "missing column \"tubing\""},
      // tensile_strength is read for grade S only, and may be left out.
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_number,rod_type,tubing",
       ""},
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_number",
       "missing columns \"rod_type\" and \"tubing\""},
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,tensile_strength,tubing",
       "missing columns \"rod_number\" and \"rod_type\""},
      {"id,tubing",
       "missing columns \"unit_type\", \"pump_depth\", \"fluid_level\", \"plunger_diameter\", "
       "\"stroke_length\", \"strokes_per_minute\", \"specific_gravity\", \"rod_number\" and "
       "\"rod_type\""},
      // Names that resemble a column come before the missing ones, all of
      // them at once; names far from every column pass through.
      {"id,pressure,unit_type,pump_dept,notes,Specific_Gravty",
       "\"pump_dept\" and \"Specific_Gravty\" are not columns rodpump reads; did you mean "
       "\"pump_depth\" and \"specific_gravity\"?"},
      {"id,unit_type,pressure,pump_depth",
       "missing columns \"fluid_level\", \"plunger_diameter\", \"stroke_length\", "
       "\"strokes_per_minute\", \"specific_gravity\", \"rod_number\", \"rod_type\" and "
       "\"tubing\""},
      {"unit_type,pump_depth,Pump_Depth", "column \"pump_depth\" appears twice"},
      {"id,ID", "column \"id\" appears twice"},
      // Outside bytes are shown, not obeyed, on a terminal.
      {"id,pum\x1b_depth",
       "\"pum\\x1b_depth\" is not a column rodpump reads; did you mean \"pump_depth\"?"},
      {std::string("id,tub\0ng", 9),
       "\"tub\\x00ng\" is not a column rodpump reads; did you mean \"tubing\"?"},
      // The reader skips the mark that opens the file; a second one is named
      // for what it is, not left hidden in a name that looks right.
      {"\xEF\xBB\xBF\xEF\xBB\xBFid,unit_type",
       "a byte order mark inside the file (a second one?), at the column \"id\""},
      {"id,unit\xEF\xBB\xBF_type",
       "a byte order mark inside the file (a second one?), at the column \"unit_type\""},
  };
  for (const Row& row : rows) {
    Parsed parsed(row.line);
    ASSERT_TRUE(parsed.next()) << row.line;
    BatchLayout layout;
    std::string problem;
    EXPECT_EQ(layout.readHeader(parsed.record, problem), row.problem.empty()) << row.line;
    EXPECT_EQ(problem, row.problem) << row.line;
  }
}

// What a header name is taken for: a typo of a column the run reads, or a
// column of the file's own to pass through.
TEST(BatchHeader, ANameNearAColumnIsATypoAndAFarOnePassesThrough) {
  struct Row {
    const char* name;
    const char* resembles;  // empty: passes through
  };
  const Row rows[] = {
      {"pump_dept", "pump_depth"},              // a letter left out
      {"Specific_Gravty", "specific_gravity"},  // and odd case
      {"pump_dpeth", "pump_depth"},             // neighbours swapped: one edit
      {"pmup_detph", "pump_depth"},             // two swaps
      {"Pump Depth", "pump_depth"},             // a blank for the underscore
      {" strokes per minute ", "strokes_per_minute"},
      {"plunger_diam", "plunger_diameter"},  // cut off, with more than half kept
      {"tensile_str", "tensile_strength"},
      {"rod_num", "rod_number"},
      {"tubin", "tubing"},
      {"rod_types", "rod_type"},
      {"uint_type", "unit_type"},
      {"ids", ""},  // "id" is too short to take an edit
      {"fluid_levels", "fluid_level"},
      {"pump_depth2", "pump_depth"},
      // Far from every column: a well list's own.
      {"field", ""},
      {"lease", ""},
      {"notes", ""},
      {"Operator's remark", ""},
      {"well", ""},
      {"No", ""},  // not "id" two edits away
      {"x", ""},
      {"", ""},
      {"api", ""},
      {"pump", ""},  // a start of pump_depth, but less than half of it
      {"tubing_size_in", ""},
      {"plunger", ""},
      {"depth", ""},
  };
  std::vector<std::string_view> known;
  for (const InputColumn& column : wellCaseColumns) known.push_back(column.name);
  for (const Row& row : rows)
    EXPECT_EQ(resembledName(row.name, known), row.resembles) << '"' << row.name << '"';
}

TEST(BatchHeader, EditDistanceCountsSwapsOfNeighboursAsOneEdit) {
  struct Row {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Row rows[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"abc", "", 3},
      {"Tubing", "tubing", 0},
      {"tubng", "tubing", 1},
      {"tubnig", "tubing", 1},
      {"tbuing", "tubing", 1},
      {"ca", "abc", 3},  // restricted: no edit of a swapped pair
      {"kitten", "sitting", 3},
      {"PUMP_DEPTH", "pump_dept", 1},
      {"id", "no", 2},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(editDistance(row.a, row.b), row.distance) << row.a << " / " << row.b;
    EXPECT_EQ(editDistance(row.b, row.a), row.distance) << row.b << " / " << row.a;
  }
}

// Columns of no set keep their place among the echoed inputs, under the
// header's own name as read; a run without the wave model refuses its columns.
TEST(BatchHeader, ColumnsPassedThroughKeepTheirPlaceAndName) {
  Parsed parsed(
      " Field ,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,Lease No,"
      "strokes_per_minute,specific_gravity,rod_number,rod_type,tubing,id,notes\n");
  ASSERT_TRUE(parsed.next());
  BatchLayout layout;
  std::string problem;
  ASSERT_TRUE(layout.readHeader(parsed.record, problem)) << problem;
  EXPECT_EQ(std::vector<std::size_t>(layout.passedThrough().begin(), layout.passedThrough().end()),
            (std::vector<std::size_t>{0, 6, 13}));
  std::vector<std::string_view> echoed;
  for (const std::size_t position : layout.echoedPositions())
    echoed.push_back(layout.nameAt(position));
  EXPECT_EQ(echoed, (std::vector<std::string_view>{
                        " Field ", "unit_type", "pump_depth", "fluid_level", "plunger_diameter",
                        "stroke_length", "Lease No", "strokes_per_minute", "specific_gravity",
                        "rod_number", "rod_type", "tubing", "notes"}));
  std::string message;
  ASSERT_TRUE(layout.describePassedThrough(message));
  EXPECT_EQ(message, "columns passed through unread: \"Field\", \"Lease No\" and \"notes\"");

  struct Row {
    std::string extra;
    std::string problem;
  };
  const Row rows[] = {
      {"damping", "unknown column \"damping\""},
      {"Pump_Fillage,damping", "unknown columns \"Pump_Fillage\" and \"damping\""},
      {"dampng", "\"dampng\" is not a column rodpump reads; did you mean \"damping\"?"},
      {"dampng,damping",
       "\"dampng\" is not a column rodpump reads; did you mean \"damping\"?; unknown column "
       "\"damping\""},
  };
  for (const Row& row : rows) {
    Parsed withWave(std::string(header) + "," + row.extra + "\n");
    ASSERT_TRUE(withWave.next());
    BatchLayout plain(wellCaseColumns, waveOnlyColumns);
    EXPECT_FALSE(plain.readHeader(withWave.record, problem)) << row.extra;
    EXPECT_EQ(problem, row.problem);
    BatchLayout wave(waveCaseColumns);
    const bool near = row.extra.find("dampng") != std::string::npos;
    EXPECT_EQ(wave.readHeader(withWave.record, problem), !near) << row.extra << ": " << problem;
  }
}

// A column of the file's own named like one rodpump writes would be in the
// output twice: it is refused, named, with a new name suggested, in any case
// of letters and whichever mode writes it.
TEST(BatchHeader, AColumnNamedLikeAnOutputColumnIsRefused) {
  struct Row {
    std::uint8_t mode;
    bool cardFiles;
    std::string extra;
    std::string problem;
  };
  const Row rows[] = {
      {batchMode, false, "error",
       "\"error\" is a column rodpump writes itself; rename it (say \"error_given\")"},
      {batchMode, false, " Warnings ,notes,peakLoad",
       "\"Warnings\" and \"peakLoad\" are columns rodpump writes itself; rename them (say "
       "\"Warnings_given\")"},
      // Another mode's output, or a card column of a run without cards: a
      // reader would still take it for rodpump's.
      {batchMode, false, "wave_peakLoad",
       "\"wave_peakLoad\" is a column rodpump writes itself; rename it (say "
       "\"wave_peakLoad_given\")"},
      {waveMode, true, "card_file",
       "\"card_file\" is a column rodpump writes itself; rename it (say \"card_file_given\")"},
      {batchMode, false, "rank,diag_condition",
       "\"rank\" and \"diag_condition\" are columns rodpump writes itself; rename them (say "
       "\"rank_given\")"},
      {diagnoseMode, false, "error,card_file",
       "\"error\" is a column rodpump writes itself; rename it (say \"error_given\")"},
      // Near one: still a column of the file's own.
      {batchMode, false, "errors,warning_notes", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extra);
    Parsed parsed(std::string(header) + "," + row.extra + "\n");
    ASSERT_TRUE(parsed.next());
    static constexpr auto diagnoseColumns = inputColumnsOf<diagnoseMode>();
    BatchLayout layout(row.mode == diagnoseMode ? std::span<const InputColumn>(diagnoseColumns)
                                                : std::span<const InputColumn>(wellCaseColumns));
    layout.setOutput(row.mode, row.cardFiles);
    std::string problem;
    EXPECT_EQ(layout.readHeader(parsed.record, problem), row.problem.empty());
    EXPECT_EQ(problem, row.problem);
  }
}

// rodpump's own output read back: error and every result column (or every
// figure of a diagnosis) mark it.  The columns the run writes are neither
// echoed nor passed through; the earlier run's others pass through.
TEST(BatchHeader, AnOutputReadBackHasTheColumnsTheRunWritesReplaced) {
  std::string results;
  for (const OutputColumnDefinition& column : outputColumns)
    if (column.writtenBy == resultModes) results += "," + std::string(column.name);
  std::string figures;
  for (const OutputColumnDefinition& column : outputColumns)
    if (column.writtenBy == diagnoseMode) figures += "," + std::string(column.name);
  static constexpr auto diagnoseColumns = inputColumnsOf<diagnoseMode>();
  auto columnsIn = [](const std::string& list) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), ','));
  };
  struct Row {
    const char* what;
    std::uint8_t mode;
    bool cardFiles;
    std::string line;
    std::size_t replaced;       // columns this run writes anew
    std::size_t passedThrough;  // the earlier run's others
    std::string problem;        // empty: read back
  };
  const Row rows[] = {
      {"batch rows to batch mode", batchMode, false, std::string(header) + ",error" + results,
       1 + columnsIn(results), 0, ""},
      {"design rows to batch mode: its choices and loadings pass on", batchMode, false,
       std::string(header) + ",rank,gearbox_loading,error" + results, 1 + columnsIn(results), 2,
       ""},
      {"batch rows with cards to the diagnosis: its figures pass on", diagnoseMode, false,
       std::string(header) + ",error" + results + ",card_file", 1, columnsIn(results), ""},
      {"a diagnosis read back, its sheets written anew", diagnoseMode, true,
       std::string(header) + ",card_file,error" + figures, 1 + columnsIn(figures), 0, ""},
      {"one result column short: a file of the user's own", batchMode, false,
       std::string(header) + ",error,warnings", 0, 0,
       "\"error\" and \"warnings\" are columns rodpump writes itself; rename them (say "
       "\"error_given\")"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Parsed parsed(row.line + "\n");
    ASSERT_TRUE(parsed.next());
    BatchLayout layout(row.mode == diagnoseMode ? std::span<const InputColumn>(diagnoseColumns)
                                                : std::span<const InputColumn>(wellCaseColumns));
    layout.setOutput(row.mode, row.cardFiles);
    std::string problem;
    ASSERT_EQ(layout.readHeader(parsed.record, problem), row.problem.empty()) << problem;
    EXPECT_EQ(problem, row.problem);
    if (!row.problem.empty()) continue;
    EXPECT_EQ(layout.replaced().size(), row.replaced);
    EXPECT_EQ(layout.passedThrough().size(), row.passedThrough);
    // Nothing this run writes is echoed.
    for (const std::size_t position : layout.echoedPositions()) {
      const OutputColumnDefinition* output = outputColumnNamed(layout.nameAt(position));
      EXPECT_TRUE(output == nullptr || !runWrites(*output, row.mode, row.cardFiles))
          << layout.nameAt(position);
    }
  }
}

TEST(BatchHeader, FindsEachFieldWhereTheHeaderPutsIt) {
  Parsed parsed(
      "tubing,rod_type,tensile_strength,rod_number,specific_gravity,strokes_per_minute,"
      "stroke_length,plunger_diameter,fluid_level,pump_depth,unit_type,id\n"
      "2.875,s,95000,86,0.9,11,74,1.75,5900,6000,2,W-7\n");
  ASSERT_TRUE(parsed.next());
  BatchLayout layout;
  std::string problem;
  ASSERT_TRUE(layout.readHeader(parsed.record, problem)) << problem;
  ASSERT_TRUE(layout.hasId());
  ASSERT_TRUE(parsed.next());
  std::string_view id;
  ASSERT_TRUE(layout.idOf(parsed.record, id));
  EXPECT_EQ(id, "W-7");

  WellCase c;
  c.operatorName = "left from before";
  std::string error;
  ASSERT_TRUE(readWellCase(parsed.record, layout, c, error)) << error;
  EXPECT_EQ(c.unitType, 2.0f);
  EXPECT_EQ(c.unitLabel, "Front Lever");
  EXPECT_EQ(c.pumpDepth, 6000.0f);
  EXPECT_EQ(c.fluidLevel, 5900.0f);
  EXPECT_EQ(c.plungerDiameter, 1.75f);
  EXPECT_EQ(c.strokeLength, 74.0f);
  EXPECT_EQ(c.strokesPerMinute, 11.0f);
  EXPECT_EQ(c.specificGravity, 0.9f);
  EXPECT_EQ(c.rodNumber, 86.0f);
  EXPECT_EQ(c.rodType, "s");
  EXPECT_EQ(c.tensileStrength, 95000.0f);
  EXPECT_EQ(c.tubingLabel, "Not anchored");
  EXPECT_EQ(c.tubingConstant, 2.21E-07f);
  EXPECT_EQ(c.operatorName, "");  // nothing of an earlier case survives
}

TEST(BatchCase, ReadsEachInputOrSaysWhatIsWrong) {
  // The fields after the id, in the header's order.
  struct Row {
    const char* fields;
    const char* error;  // empty: the case reads
    float tensileStrength = 0;
    float tubingConstant = 0;
  };
  const Row rows[] = {
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored", "", 115000, 0},
      {" 1 , 5000 ,\t4500\t,1.5,64,15,1,76, d ,,Anchored", "", 115000, 0},
      {"1,5000,4500,1.5,64,15,1,76,K,junk ignored,ANCHORED", "", 82000, 0},
      {"1,5000,4500,1.5,64,15,1,76,c,,1.9", "", 90000, 5E-07f},
      {"1,5000,4500,1.5,64,15,1,76,S,100000,4.0", "", 100000, 1.3E-07f},
      {"1,5000,4500,1.5,64,15,1,76,s, 1.2e5 ,4.5", "", 120000, 1.11E-07f},
      {"3,5E3,4.5e3,1.50,64.0,15,1.0,76.0,D,,3.5", "", 115000, 1.54E-07f},
      {"-1,5000,4500,1.5,64,15,1,76,D,,2.375", "", 115000, 3.07E-07f},
      {"1,+5000,4500,1.5,+64,15,1,76,D,,anchored", "", 115000, 0},

      {",5000,4500,1.5,64,15,1,76,D,,anchored", "missing value for unit_type"},
      {"1,  ,4500,1.5,64,15,1,76,D,,anchored", "missing value for pump_depth"},
      {"1,5000ft,4500,1.5,64,15,1,76,D,,anchored", "pump_depth is not a number: 5000ft"},
      {"1,5000,4500,1..5,64,15,1,76,D,,anchored", "plunger_diameter is not a number: 1..5"},
      {"1,5000,4500,1.5,64,15,1,76,D,,\x1b]0;owned\x07",
       "tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: \\x1b]0;owned\\x07"},
      {"1,5000,4500,1.5,64,15,1,76,\xC2\x9B"
       "31m,,anchored",
       "rod_type is not K, C, D or S: \\xc2\\x9b31m"},
      {"1,5000,4500,1.5,64,0x10,1,76,D,,anchored", "strokes_per_minute is not a number: 0x10"},
      {"1,5000,4500,1.5,64,15,nan,76,D,,anchored", "specific_gravity is not a number: nan"},
      {"1,5000,4500,1.5,64,15,1,inf,D,,anchored", "rod_number is not a number: inf"},
      {"1,1e39,4500,1.5,64,15,1,76,D,,anchored", "pump_depth is outside the float range: 1e39"},
      {"1,5000,4500,1.5,64,15,1,76,,,anchored", "missing value for rod_type"},
      {"1,5000,4500,1.5,64,15,1,76,X,,anchored", "rod_type is not K, C, D or S: X"},
      {"1,5000,4500,1.5,64,15,1,76,DD,,anchored", "rod_type is not K, C, D or S: DD"},
      {"1,5000,4500,1.5,64,15,1,76,S,,anchored",
       "missing value for tensile_strength (needed for rod type S)"},
      {"1,5000,4500,1.5,64,15,1,76,S,high,anchored", "tensile_strength is not a number: high"},
      {"1,5000,4500,1.5,64,15,1,76,D,,", "missing value for tubing"},
      {"1,5000,4500,1.5,64,15,1,76,D,,y",
       "tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: y"},
      {"1,5000,4500,1.5,64,15,1,76,D,,4",
       "tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: 4"},
      {"1,5000,4500,1.5,64,15,1,76,D,,2.38",
       "tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: 2.38"},
      // The first problem in the order of the columns' list is the one named.
      {"1,x,4500,1.5,64,15,1,76,Q,,bad", "pump_depth is not a number: x"},
  };
  for (const Row& row : rows) {
    Parsed parsed(std::string(header) + "\nW," + row.fields + "\n");
    ASSERT_TRUE(parsed.next());
    BatchLayout layout;
    std::string problem;
    ASSERT_TRUE(layout.readHeader(parsed.record, problem));
    ASSERT_TRUE(parsed.next());
    ASSERT_EQ(parsed.record.size(), layout.fieldCount()) << row.fields;
    WellCase c;
    std::string error;
    const bool read = readWellCase(parsed.record, layout, c, error);
    EXPECT_EQ(read, *row.error == '\0') << row.fields;
    if (!read) {
      EXPECT_EQ(error, row.error) << row.fields;
      continue;
    }
    EXPECT_EQ(c.tensileStrength, row.tensileStrength) << row.fields;
    EXPECT_EQ(c.tubingConstant, row.tubingConstant) << row.fields;
    EXPECT_EQ(c.tubingLabel, row.tubingConstant == 0 ? "Anchored" : "Not anchored") << row.fields;
  }
}

TEST(BatchCase, NumbersGoToTheNearestFloat) {
  struct Row {
    const char* text;
    float value;
  };
  // 0.1 and 1.06 are not exact in binary; 16777217 lies halfway between two
  // floats and goes to the even one.
  const Row rows[] = {{"0.1", 0.1f}, {"1.06", 1.06f}, {"16777217", 16777216.0f}, {"1e-40", 1e-40f}};
  for (const Row& row : rows) {
    Parsed parsed(std::string(header) + "\nW,1,5000,4500," + row.text +
                  ",64,15,1,76,D,,anchored\n");
    ASSERT_TRUE(parsed.next());
    BatchLayout layout;
    std::string problem;
    ASSERT_TRUE(layout.readHeader(parsed.record, problem));
    ASSERT_TRUE(parsed.next());
    WellCase c;
    std::string error;
    ASSERT_TRUE(readWellCase(parsed.record, layout, c, error)) << row.text << ": " << error;
    EXPECT_EQ(c.plungerDiameter, row.value) << row.text;
  }
}

// Batch mode and the interactive program read a number the same way: one
// table, run through both.  The interactive prompt's extras (an empty line
// is 0, &H and &O numbers) are not batch input; neither is a trailing tab,
// which batch trims and the prompt refuses, so none of those is here.
TEST(BatchCase, NumbersReadAsTheInteractiveProgramReadsThem) {
  enum Outcome { value, notANumber, outsideFloatRange };
  struct Row {
    const char* text;
    Outcome outcome;
    float expected = 0;
  };
  const Row rows[] = {
      {"5000", value, 5000},
      {"+5000", value, 5000},
      {"-5000", value, -5000},
      {"1.5", value, 1.5f},
      {".5", value, 0.5f},
      {"5.", value, 5},
      {"-.25", value, -0.25f},
      {"1e3", value, 1000},
      {"1E+3", value, 1000},
      {"2.5e-1", value, 0.25f},
      {"1d3", value, 1000},  // the D exponent of older programs
      {"1D-2", value, 0.01f},
      {"1e", value, 1},  // a mark without digits: an exponent of zero
      {"1e+", value, 1},
      {"1e-50", value, 0},  // below the smallest float: 0, as typed
      {"-1e-50", value, -0.0f},
      {"1e-40", value, 1e-40f},  // a subnormal is kept
      {"16777217", value, 16777216},
      {"0.1", value, 0.1f},
      {"1e39", outsideFloatRange},
      {"-3.5e38", outsideFloatRange},
      {"1000000000000000000000000000000000000000", outsideFloatRange},
      {"+", notANumber},
      {"-", notANumber},
      {".", notANumber},
      {"e5", notANumber},
      {"++5", notANumber},
      {"1..5", notANumber},
      {"1.5.", notANumber},
      {"5000ft", notANumber},
      {"1;5", notANumber},
      {"0x10", notANumber},
      {"inf", notANumber},
      {"nan", notANumber},
      {"1 000", notANumber},
      {"1e5e", notANumber},
  };
  for (const Row& row : rows) {
    // The interactive prompt.
    const TypedNumber typed = parseTypedNumber(row.text);
    const TypedNumberOutcome typedOutcome[] = {
        TypedNumberOutcome::accepted, TypedNumberOutcome::redo, TypedNumberOutcome::overflow};
    EXPECT_EQ(typed.outcome, typedOutcome[row.outcome]) << row.text;
    if (row.outcome == value) {
      EXPECT_EQ(typed.value, row.expected) << row.text;
      EXPECT_EQ(std::signbit(typed.value), std::signbit(row.expected)) << row.text;
    }

    // A batch field, blanks around it.
    Parsed parsed(std::string(header) + "\nW,1,5000,4500, " + row.text +
                  "\t,64,15,1,76,D,,anchored\n");
    ASSERT_TRUE(parsed.next());
    BatchLayout layout;
    std::string problem;
    ASSERT_TRUE(layout.readHeader(parsed.record, problem));
    ASSERT_TRUE(parsed.next());
    ASSERT_EQ(parsed.record.size(), layout.fieldCount()) << row.text;
    WellCase c;
    std::string error;
    const bool read = readWellCase(parsed.record, layout, c, error);
    EXPECT_EQ(read, row.outcome == value) << row.text;
    const char* errors[] = {
        "", "plunger_diameter is not a number: ", "plunger_diameter is outside the float range: "};
    EXPECT_EQ(error, row.outcome == value ? "" : errors[row.outcome] + std::string(row.text))
        << row.text;
    if (read) {
      EXPECT_EQ(c.plungerDiameter, row.expected) << row.text;
      EXPECT_EQ(std::signbit(c.plungerDiameter), std::signbit(row.expected)) << row.text;
    }
  }
}

}  // namespace rodpump
