#include "batch/batch_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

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
    const char* line;
    const char* problem;  // empty: the header is good
  };
  const Row rows[] = {
      {header, ""},
      {"TUBING, Rod_Type ,tensile_strength,rod_number,specific_gravity,strokes_per_minute,"
       "stroke_length,plunger_diameter,fluid_level,pump_depth,\"unit_type\"",
       ""},  // no id column: fine
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_number,rod_type,tensile_strength",
       "missing column \"tubing\""},
      {"unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_number,rod_type,tubing",
       "missing column \"tensile_strength\""},
      {"unit_type", "missing column \"pump_depth\""},
      {"id,unit_type,pressure,pump_depth", "unknown column \"pressure\""},
      {"unit_type,,pump_depth", "unknown column \"\""},
      {"unit_type,pump_depth,Pump_Depth", "column \"pump_depth\" appears twice"},
      {"id,ID", "column \"id\" appears twice"},
  };
  for (const Row& row : rows) {
    Parsed parsed(row.line);
    ASSERT_TRUE(parsed.next()) << row.line;
    BatchLayout layout;
    std::string problem;
    EXPECT_EQ(layout.readHeader(parsed.record, problem), *row.problem == '\0') << row.line;
    EXPECT_EQ(problem, row.problem) << row.line;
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

      {",5000,4500,1.5,64,15,1,76,D,,anchored", "missing value for unit_type"},
      {"1,  ,4500,1.5,64,15,1,76,D,,anchored", "missing value for pump_depth"},
      {"1,5000ft,4500,1.5,64,15,1,76,D,,anchored", "pump_depth is not a number: 5000ft"},
      {"1,5000,4500,1..5,64,15,1,76,D,,anchored", "plunger_diameter is not a number: 1..5"},
      {"1,5000,4500,1.5,+64,15,1,76,D,,anchored", "stroke_length is not a number: +64"},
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

}  // namespace rodpump
