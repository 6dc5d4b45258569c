#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "design/display_figures.h"
#include "design/range_handling.h"
#include "design/rp11l.h"
#include "design/well_inputs.h"
#include "report_session.h"
#include "roddata/rod_string_table.h"
#include "seven_digits.h"
#include "text_source.h"
#include "worked_example.h"

namespace rodpump {

// Batch runs end to end, through the library: CSV text in, CSV text out.
namespace {

struct BatchOutcome {
  int status;
  std::string out;
  std::string err;
};

BatchOutcome run(const std::string& input, float foSkrLimit = strictFoSkrLimit,
                 std::size_t chunk = std::size_t{1} << 16) {
  TextSource source(input, chunk);
  std::ostringstream out, err;
  const int status = runBatch(source, "wells.csv", out, err, foSkrLimit);
  return {status, out.str(), err.str()};
}

// The output read back: one map from column name to text per row.
using Row = std::map<std::string, std::string>;

std::vector<Row> parseOutput(const std::string& text) {
  TextSource source(text, std::size_t{1} << 16);
  CsvReader reader(source);
  CsvRecord record;
  std::vector<Row> rows;
  if (!reader.next(record)) return rows;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < record.size(); ++i) names.emplace_back(record[i]);
  while (reader.next(record)) {
    EXPECT_EQ(record.defect(), CsvDefect::none);
    EXPECT_EQ(record.size(), names.size()) << "every output row has every column";
    Row row;
    for (std::size_t i = 0; i < std::min(record.size(), names.size()); ++i)
      row[names[i]] = std::string(record[i]);
    rows.push_back(row);
  }
  return rows;
}

// The output header of an input with every column: the id, the inputs
// repeated in the input's order, then error and warnings before the figures.
constexpr const char* outputHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing,error,warnings,in_range,method,"
    "Wr,Er,Fc,topRodArea,fo,oneOverKr,skr,foOverSkr,nOverNo,"
    "nPrimeOverNoPrime,torqueAdjustmentPerTenth,spOverS,f1OverSkr,twoTOverS2kr,f2OverSkr,"
    "f3OverSkr,rodWeightInAir,buoyantRodWeight,wrfOverSkr,torqueAdjustmentFactor,peakLoad,"
    "minimumLoad,peakTorque,polishedRodHorsepower,counterbalanceEffect,maximumStress,"
    "minimumStress,plungerStroke,pumpDisplacement,motorHpNemaC,motorHpNemaD,millsFactor,"
    "allowableStress,production80,footage_10_8,footage_9_8,footage_8_8,footage_7_8,footage_6_8,"
    "footage_5_8,footage_4_8,stressWarning";

constexpr const char* inputHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing";

bool isInputColumn(const std::string& name) {
  return std::string_view(inputHeader).substr(3).find(name) != std::string_view::npos;
}

// The hand-calculation case: rod 76 with a 1.50 in plunger at 5000 ft, fluid
// at 4500 ft, 64 in stroke, water, grade D, anchored tubing.
std::string handCase(const std::string& id, int strokesPerMinute, int unitType = 1) {
  return id + "," + std::to_string(unitType) + ",5000,4500,1.5,64," +
         std::to_string(strokesPerMinute) + ",1,76,D,,anchored";
}

// ---------------------------------------------------------------------------
// The interactive program's calculation of a case: its calculation sequence
// on a scripted console, from a fresh session, answering "n" to the factor
// question, a key to the out-of-range notice and "n" to the print question.

struct Interactive {
  WellCase wellCase;
  RodStringData rodString;
  float topRodArea = 0;
  DesignResults results;
  bool inRange = false;
  bool millsNotice = false;  // the out-of-range notice was shown
  std::string resultsScreen;
};

Interactive calculateInteractively(WellCase c, float foSkrLimit) {
  c.unitLabel = unitLabelOf(c.unitType);
  c.tubingLabel = c.tubingConstant == 0 ? "Anchored" : "Not anchored";
  ReportSession run(c);
  run.session.foSkrLimit = foSkrLimit;
  EXPECT_EQ(run.calculate({"n", "n", "n"}), Screen::settingsMenu);
  Interactive s;
  s.wellCase = c;
  s.rodString = run.session.records.rodString;
  s.topRodArea = run.session.records.topRodArea;
  s.results = run.session.records.results;
  bool factorQuestion = false;
  for (const std::string& screen : run.screens()) {
    factorQuestion |= screen.find("intermediate design factors") != std::string::npos;
    s.millsNotice |= screen.find("out of range for RP11-L") != std::string::npos;
  }
  // Units other than 1 and 2 get neither question nor notice.
  s.inRange = c.unitType == 1 || c.unitType == 2 ? factorQuestion
                                                 : isWithinChartRange(s.results, foSkrLimit);
  s.resultsScreen = run.lastScreen();
  EXPECT_NE(s.resultsScreen.find("Is print out desired (y/n)"), std::string::npos);
  return s;
}

// The case of a row's fields (after the id, in the input header's order)
// as the interactive entry would hold it.
WellCase typedCase(const std::string& fieldsAfterId) {
  std::vector<std::string> f;
  std::stringstream fields(fieldsAfterId);
  for (std::string item; std::getline(fields, item, ',');) f.push_back(item);
  WellCase c;
  c.unitType = std::stof(f[0]);
  c.pumpDepth = std::stof(f[1]);
  c.fluidLevel = std::stof(f[2]);
  c.plungerDiameter = std::stof(f[3]);
  c.strokeLength = std::stof(f[4]);
  c.strokesPerMinute = std::stof(f[5]);
  c.specificGravity = std::stof(f[6]);
  c.rodNumber = std::stof(f[7]);
  c.tensileStrength = tensileStrengthOfGrade(f[8]).value_or(0);
  if (isTypedStrengthGrade(f[8])) c.tensileStrength = std::stof(f[9]);
  c.tubingConstant = tubingConstantOfSize(f[10]).value_or(0);
  return c;
}

struct NumberColumn {
  const char* name;
  std::function<float(const Interactive&)> value;
};

float footage(const Interactive& s, int size) {
  return rodFootage(s.rodString.sizeFraction[size], s.wellCase.pumpDepth);
}
float allowable(const Interactive& s) {
  return allowableStress(s.wellCase.tensileStrength, s.results.minimumStress);
}

#define RESULT(field)                                            \
  {                                                              \
#field, [](const Interactive& s) { return s.results.field; } \
  }
const NumberColumn numberColumns[] = {
    {"Wr", [](const Interactive& s) { return s.rodString.Wr; }},
    {"Er", [](const Interactive& s) { return s.rodString.Er; }},
    {"Fc", [](const Interactive& s) { return s.rodString.Fc; }},
    {"topRodArea", [](const Interactive& s) { return s.topRodArea; }},
    RESULT(fo),
    RESULT(oneOverKr),
    RESULT(skr),
    RESULT(foOverSkr),
    RESULT(nOverNo),
    RESULT(nPrimeOverNoPrime),
    RESULT(torqueAdjustmentPerTenth),
    RESULT(spOverS),
    RESULT(f1OverSkr),
    RESULT(twoTOverS2kr),
    RESULT(f2OverSkr),
    RESULT(f3OverSkr),
    RESULT(rodWeightInAir),
    RESULT(buoyantRodWeight),
    RESULT(wrfOverSkr),
    RESULT(torqueAdjustmentFactor),
    RESULT(peakLoad),
    RESULT(minimumLoad),
    RESULT(peakTorque),
    RESULT(polishedRodHorsepower),
    RESULT(counterbalanceEffect),
    RESULT(maximumStress),
    RESULT(minimumStress),
    RESULT(plungerStroke),
    RESULT(pumpDisplacement),
    RESULT(motorHpNemaC),
    RESULT(motorHpNemaD),
    {"allowableStress", allowable},
    {"production80", [](const Interactive& s) { return production80(s.results.pumpDisplacement); }},
    {"footage_10_8", [](const Interactive& s) { return footage(s, 0); }},
    {"footage_9_8", [](const Interactive& s) { return footage(s, 1); }},
    {"footage_8_8", [](const Interactive& s) { return footage(s, 2); }},
    {"footage_7_8", [](const Interactive& s) { return footage(s, 3); }},
    {"footage_6_8", [](const Interactive& s) { return footage(s, 4); }},
    {"footage_5_8", [](const Interactive& s) { return footage(s, 5); }},
    {"footage_4_8", [](const Interactive& s) { return footage(s, 6); }},
};
#undef RESULT

std::string shortest(float value) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Every column of a computed output row against the interactive figures,
// to the last bit of each float.
void expectSameAsInteractive(const Row& row, const Interactive& s, const std::string& what) {
  EXPECT_EQ(row.at("error"), "") << what;
  EXPECT_EQ(row.at("in_range"), s.inRange ? "true" : "false") << what;
  EXPECT_EQ(row.at("method"), s.millsNotice ? "Mills" : "RP11L") << what;
  for (const NumberColumn& column : numberColumns)
    EXPECT_EQ(row.at(column.name), shortest(column.value(s))) << what << ": " << column.name;
  EXPECT_EQ(row.at("millsFactor"), s.millsNotice ? shortest(s.results.millsFactor) : "") << what;
  const bool warned = s.resultsScreen.find("**ROD STRESS WARNING**") != std::string::npos;
  EXPECT_EQ(row.at("stressWarning"), warned ? "true" : "false") << what;
  // The two derived figures as the results screen prints them.
  for (const char* column : {"allowableStress", "production80"}) {
    const std::string label =
        column == std::string("allowableStress") ? "Allowable stress  = " : "Production @ 80%  = ";
    if (row.at(column).starts_with('-')) continue;  // a sign takes the blank's place
    EXPECT_NE(s.resultsScreen.find(label + row.at(column) + " "), std::string::npos)
        << what << ": " << column << "\n"
        << s.resultsScreen;
  }
}

// A column's text read back, at the seven significant digits of the screens.
std::string printed(const Row& row, const char* column) {
  const std::string& text = row.at(column);
  float value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(result.ptr, text.data() + text.size()) << column << " = " << text;
  return sevenDigits(value);
}

struct Figure {
  const char* column;
  const char* printed;
};

void expectFigures(const Row& row, std::initializer_list<Figure> figures, const char* what) {
  for (const Figure& f : figures)
    EXPECT_EQ(printed(row, f.column), sevenDigits(f.printed)) << what << ": " << f.column;
}

// The figures of the hand calculation that do not depend on the speed.
const std::initializer_list<Figure> speedIndependentFigures = {
    {"Wr", "1.833"},
    {"Er", "8.04E-07"},
    {"Fc", "1.082"},
    {"topRodArea", "0.601"},
    {"fo", "3442.5"},
    {"oneOverKr", "0.00402"},
    {"skr", "15920.4"},
    {"foOverSkr", "0.216232"},
    {"rodWeightInAir", "9165"},
    {"buoyantRodWeight", "7991.88"},
    {"footage_7_8", "1689"},
    {"footage_6_8", "3310"},
    {"footage_10_8", "0"},
    {"footage_9_8", "0"},
    {"footage_8_8", "0"},
    {"footage_5_8", "0"},
    {"footage_4_8", "0"},
};

}  // namespace

TEST(BatchRun, TheOutputHeader) {
  const BatchOutcome r = run(std::string(inputHeader) + "\n");
  EXPECT_EQ(r.status, batchEveryRowComputed);
  EXPECT_EQ(r.out, std::string(outputHeader) + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(BatchRun, WorkedExamplesRoundTripEveryField) {
  const std::string input = std::string(inputHeader) + "\n" + handCase("conventional 15", 15) +
                            "\n" + handCase("conventional 25", 25) + "\n" +
                            handCase("front lever 25", 25, 2) + "\n";
  const BatchOutcome r = run(input);
  ASSERT_EQ(r.status, batchEveryRowComputed) << r.err;
  const std::vector<Row> rows = parseOutput(r.out);
  ASSERT_EQ(rows.size(), 3u);

  const Row& n15 = rows[0];
  EXPECT_EQ(n15.at("id"), "conventional 15");
  EXPECT_EQ(n15.at("in_range"), "true");
  EXPECT_EQ(n15.at("method"), "RP11L");
  EXPECT_EQ(n15.at("millsFactor"), "");
  EXPECT_EQ(n15.at("stressWarning"), "false");
  expectFigures(n15, speedIndependentFigures, "N = 15");
  expectFigures(n15,
                {{"nOverNo", "0.3061225"},
                 {"nPrimeOverNoPrime", "0.2829228"},
                 {"torqueAdjustmentPerTenth", "0"},
                 {"spOverS", "0.8917434"},
                 {"f1OverSkr", "0.4297993"},
                 {"twoTOverS2kr", "0.3500986"},
                 {"f2OverSkr", "0.191838"},
                 {"f3OverSkr", "0.2678509"},
                 {"wrfOverSkr", "0.5"},
                 {"torqueAdjustmentFactor", "1"},
                 {"peakLoad", "14834.45"},
                 {"minimumLoad", "4937.743"},
                 {"peakTorque", "178358.7"},
                 {"polishedRodHorsepower", "10"},
                 {"counterbalanceEffect", "10295.92"},
                 {"maximumStress", "24682.95"},
                 {"minimumStress", "8215.879"},
                 {"plungerStroke", "57.07158"},
                 {"pumpDisplacement", "224"},
                 {"motorHpNemaC", "25"},
                 {"motorHpNemaD", "20"},
                 {"allowableStress", "33371"},
                 {"production80", "179"}},
                "N = 15");

  const Row& mills = rows[1];
  EXPECT_EQ(mills.at("in_range"), "false");
  EXPECT_EQ(mills.at("method"), "Mills");
  expectFigures(mills, speedIndependentFigures, "Mills");
  expectFigures(mills,
                {{"nOverNo", "0.5102041"},
                 {"millsFactor", "0.5673759"},
                 {"peakLoad", "17807.5"},
                 {"maximumStress", "29629.78"},
                 {"minimumLoad", "1765.4"},
                 {"peakTorque", "256673.6"},
                 {"polishedRodHorsepower", "34"},
                 {"plungerStroke", "77.77722"},
                 {"pumpDisplacement", "509.9173"},
                 {"motorHpNemaC", "57"},
                 {"motorHpNemaD", "46"},
                 {"counterbalanceEffect", "10295.92"},  // Mills leaves it
                 {"production80", "407"}},              // floor(509.9173 x 0.8)
                "Mills");

  const Row& frontLever = rows[2];
  EXPECT_EQ(frontLever.at("method"), "Mills");
  expectFigures(frontLever, speedIndependentFigures, "front lever");
  expectFigures(frontLever,
                {{"millsFactor", "0.5673759"},
                 {"peakTorque", "166837.8"},
                 {"peakLoad", "16026.75"},
                 {"minimumLoad", "1888.978"},
                 {"maximumStress", "26666.8"},
                 {"polishedRodHorsepower", "30"},
                 {"motorHpNemaC", "46"},
                 {"motorHpNemaD", "37"},
                 {"plungerStroke", "77.77722"},
                 {"pumpDisplacement", "509.9173"}},
                "front lever");
  // Neither path touches the minimum stress: the allowable stress of both
  // N = 25 rows is the same.
  EXPECT_EQ(mills.at("minimumStress"), frontLever.at("minimumStress"));
  EXPECT_EQ(mills.at("allowableStress"), frontLever.at("allowableStress"));

  // And every column, the ones without a printed figure too, to the last bit.
  const int speeds[] = {15, 25, 25};
  const int unitTypes[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    WellCase c;
    c.unitType = static_cast<float>(unitTypes[i]);
    c.pumpDepth = 5000;
    c.fluidLevel = 4500;
    c.plungerDiameter = 1.5f;
    c.strokeLength = 64;
    c.strokesPerMinute = static_cast<float>(speeds[i]);
    c.specificGravity = 1;
    c.rodNumber = 76;
    c.tensileStrength = 115000;
    expectSameAsInteractive(rows[i], calculateInteractively(c, strictFoSkrLimit), rows[i].at("id"));
  }
}

TEST(BatchRun, SameFiguresAsTheInteractiveCalculation) {
  struct Case {
    const char* fields;  // after the id, in the input header's order
    float foSkrLimit;
  };
  const Case cases[] = {
      {"1,4000,3600,1.25,54,11,1.05,54,K,,2.375", strictFoSkrLimit},
      {"2,6000,5900,1.75,74,11,0.9,86,S,95000,2.875", strictFoSkrLimit},
      {"2,5000,4500,1.5,64,12,1,76,C,,anchored", strictFoSkrLimit},    // front lever in range
      {"1,6000,5000,2.5,88,10,1,76,D,,anchored", strictFoSkrLimit},    // Fo/Skr 0.55: Mills
      {"1,6000,5000,2.5,88,10,1,76,D,,anchored", extendedFoSkrLimit},  // ... in range
      {"0,5000,4500,1.5,64,25,1,76,D,,anchored", strictFoSkrLimit},    // no handling at all
      {"1,5000,500,1.06,64,8,1,54,D,,1.9", strictFoSkrLimit},          // Fo/Skr below 0.05
      {"1,3000,2800,9.9,48,9,0.9,66,K,,4.5", extendedFoSkrLimit},      // straight string
      {"2,7000,6500,3.75,120,6,1.1,109,S,140000,3.5", extendedFoSkrLimit},
      {"1,3500,3500,2,100,7,1.02,1010,D,,4.0", strictFoSkrLimit},     // pump at the fluid level
      {"1,9000,8000,2.75,144,9,1,87,k,,anchored", strictFoSkrLimit},  // stress warning
  };
  for (const Case& k : cases) {
    const BatchOutcome r = run(std::string(inputHeader) + "\nW," + k.fields + "\n", k.foSkrLimit);
    ASSERT_EQ(r.status, batchEveryRowComputed) << k.fields << ": " << r.out;
    const std::vector<Row> rows = parseOutput(r.out);
    ASSERT_EQ(rows.size(), 1u);

    expectSameAsInteractive(rows[0], calculateInteractively(typedCase(k.fields), k.foSkrLimit),
                            k.fields);
  }
}

TEST(BatchRun, TheCasesAboveCoverWhatTheyClaim) {
  // Guards the comments of the table above against a change in the data.
  auto column = [](const std::string& fields, float limit, const char* name) {
    const std::vector<Row> rows =
        parseOutput(run(std::string(inputHeader) + "\nW," + fields + "\n", limit).out);
    return rows.at(0).at(name);
  };
  EXPECT_EQ(column("1,6000,5000,2.5,88,10,1,76,D,,anchored", strictFoSkrLimit, "method"), "Mills");
  EXPECT_EQ(column("1,6000,5000,2.5,88,10,1,76,D,,anchored", extendedFoSkrLimit, "in_range"),
            "true");
  EXPECT_EQ(column("0,5000,4500,1.5,64,25,1,76,D,,anchored", strictFoSkrLimit, "method"), "RP11L");
  EXPECT_EQ(column("1,9000,8000,2.75,144,9,1,87,k,,anchored", strictFoSkrLimit, "stressWarning"),
            "true");
}

TEST(BatchRun, CsvEdgeCases) {
  const std::string H = inputHeader;
  const std::string good = handCase("a", 15);
  const std::string goodNoId = "1,5000,4500,1.5,64,15,1,76,D,,anchored";
  const std::string headerNoId = H.substr(3);
  struct Expected {
    std::string id;
    std::string error;  // empty: computed
  };
  struct Case {
    const char* what;
    std::string input;
    int status;
    std::vector<Expected> rows;  // for status 2: nothing on standard output
    std::string err;             // a part of standard error, or empty for none
  };
  const Case cases[] = {
      {"quoted fields",
       "\"id\",\"unit_type\",\"pump_depth\",fluid_level,plunger_diameter,stroke_length,"
       "strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing\n"
       "\"well, \"\"north\"\"\",\"1\",\"5000\",4500,1.5,64,15,1,\"76\",\"D\",\"\",\"anchored\"\n",
       0,
       {{"well, \"north\"", ""}},
       ""},
      {"a quoted field over two lines",
       H + "\n\"line 1\nline 2\"" + good.substr(1) + "\n",
       0,
       {{"line 1\nline 2", ""}},
       ""},
      {"CRLF",
       H + "\r\n" + good + "\r\n" + handCase("b", 15) + "\r\n",
       0,
       {{"a", ""}, {"b", ""}},
       ""},
      {"byte order mark", "\xEF\xBB\xBF" + H + "\r\n" + good + "\r\n", 0, {{"a", ""}}, ""},
      {"a doubled byte order mark",
       "\xEF\xBB\xBF\xEF\xBB\xBF" + H + "\n" + good + "\n",
       2,
       {},
       "rodpump: wells.csv: line 1: a byte order mark inside the file (a second one?), at the "
       "column \"id\"\n"},
      {"CR-only line ends",
       H + "\r" + good + "\r" + handCase("b", 15) + "\r",
       0,
       {{"a", ""}, {"b", ""}},
       ""},
      {"a row beyond the size limit: the row number stands in for its id",
       H + "\n" + good + "\nbig" + std::string(CsvReader::maximumRecordSize, ',') + "\n" +
           handCase("c", 15) + "\n",
       1,
       {{"a", ""},
        {"2",
         "line 3: the row is longer than 65536 bytes (its fields and one byte for each), so it "
         "was not read"},
        {"c", ""}},
       "1 of 3"},
      {"no line end after the last row", H + "\n" + good, 0, {{"a", ""}}, ""},
      {"empty lines are skipped and not counted",
       "\n" + headerNoId + "\n\n" + goodNoId + "\n\r\n\n" + goodNoId + "\n\n",
       0,
       {{"1", ""}, {"2", ""}},
       ""},
      {"header only", H + "\n", 0, {}, ""},
      {"missing column",
       H.substr(0, H.size() - 7) + "\n" + good + "\n",
       2,
       {},
       "rodpump: wells.csv: line 1: missing column \"tubing\"\n"},
      {"a column that resembles one read",
       H + ",tubng\n" + good + ",12\n",
       2,
       {},
       "rodpump: wells.csv: line 1: \"tubng\" is not a column rodpump reads; did you mean "
       "\"tubing\"?\n"},
      {"three missing columns, named at once",
       "id,unit_type,pump_depth,plunger_diameter,stroke_length,strokes_per_minute,"
       "specific_gravity,rod_type,tensile_strength\n",
       2,
       {},
       "rodpump: wells.csv: line 1: missing columns \"fluid_level\", \"rod_number\" and "
       "\"tubing\"\n"},
      {"empty input", "", 2, {}, "rodpump: wells.csv: no header line (the input is empty)\n"},
      {"malformed header",
       "id,\"unit_type\"x\n",
       2,
       {},
       "rodpump: wells.csv: line 1: the header line is malformed: text after the closing quote "
       "of a field\n"},
      {"short row",
       H + "\n" + good.substr(0, good.size() - 9) + "\n",
       1,
       {{"a", "line 2: the row has 11 fields, the header 12"}},
       "rows with an error: 1 of 1 data record, the first on line 2"},
      {"long row",
       H + "\n" + good + ",extra\n",
       1,
       {{"a", "line 2: the row has 13 fields, the header 12"}},
       "rows with an error: 1 of 1"},
      {"a short row without its id: the row number stands in",
       headerNoId + ",id\n" + goodNoId + "\n",
       1,
       {{"1", "line 2: the row has 11 fields, the header 12"}},
       "1 of 1"},
      {"one field",
       headerNoId + "\n5000\n",
       1,
       {{"1", "line 2: the row has 1 field, the header 11"}},
       "rows with an error"},
      {"non-number",
       H + "\nx,1,5000 ft,4500,1.5,64,15,1,76,D,,anchored\n",
       1,
       {{"x", "line 2: pump_depth is not a number: 5000 ft"}},
       "rows with an error: 1 of 1"},
      {"row error in the middle of good rows",
       H + "\n" + good + "\n" + "b,1,5000,4500,1.5,64,15,1,76,Z,,anchored\n" + handCase("c", 15) +
           "\n",
       1,
       {{"a", ""}, {"b", "line 3: rod_type is not K, C, D or S: Z"}, {"c", ""}},
       "rodpump: wells.csv: rows with an error: 1 of 3 data records, the first on line 3 (see "
       "the error column)\n"},
      {"malformed row in the middle",
       H + "\n" + good + "\nb\"ad" + good.substr(1) + "\n" + handCase("c", 15) + "\n",
       1,
       {{"a", ""}, {"b\"ad", "line 3: a quote inside a field that is not quoted"}, {"c", ""}},
       "1 of 3"},
      {"unterminated quote at the end",
       H + "\n" + good + "\n\"open" + good.substr(1) + "\n",
       1,
       {{"a", ""},
        {"open" + good.substr(1) + "\n",
         "line 3: a quoted field is not closed before the end of the input"}},
       "1 of 2"},
      {"an error text with a comma is quoted",
       H + "\nt,1,5000,4500,1.5,64,15,1,76,D,,4\n",
       1,
       {{"t", "line 2: tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: 4"}},
       "1 of 1"},
  };
  for (const Case& k : cases) {
    for (const std::size_t chunk : {std::size_t{3}, std::size_t{1} << 16}) {
      const BatchOutcome r = run(k.input, strictFoSkrLimit, chunk);
      const std::string what = std::string(k.what) + ", chunks of " + std::to_string(chunk);
      EXPECT_EQ(r.status, k.status) << what << "\n" << r.err;
      if (k.err.empty())
        EXPECT_EQ(r.err, "") << what;
      else
        EXPECT_NE(r.err.find(k.err), std::string::npos) << what << ": " << r.err;
      if (k.status == batchCannotRun) {
        EXPECT_EQ(r.out, "") << what;
        continue;
      }
      // The input columns moved in after the id; the figures follow error
      // and warnings.
      ASSERT_TRUE(r.out.starts_with(std::string(outputHeader) + "\n")) << what;
      const std::vector<Row> rows = parseOutput(r.out);
      ASSERT_EQ(rows.size(), k.rows.size()) << what;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("id"), k.rows[i].id) << what << ", row " << i;
        EXPECT_EQ(rows[i].at("error"), k.rows[i].error) << what << ", row " << i;
        if (k.rows[i].error.empty()) {
          EXPECT_EQ(rows[i].at("peakLoad"), "14834.454") << what << ", row " << i;
          EXPECT_EQ(rows[i].at("method"), "RP11L") << what << ", row " << i;
        } else {
          for (const auto& [name, text] : rows[i]) {
            if (!isInputColumn(name) && name != "id" && name != "error") {
              EXPECT_EQ(text, "") << what << ": " << name;
            }
          }
        }
      }
    }
  }
}

// The calculation's own words for a case with no stroke.
const char* zeroStrokeFault() {
  WellCase c;
  c.pumpDepth = 5000;
  c.fluidLevel = 4500;
  c.plungerDiameter = 1.5f;
  c.strokesPerMinute = 15;
  c.specificGravity = 1;
  RodStringData rod;
  lookupRodString(76, 1.5f, rod);
  DesignResults r;
  const CalculationFault fault = computeWithRodData(c, rod, 0.601f, r);
  EXPECT_TRUE(fault);
  return fault ? fault.message : "(no fault)";
}

TEST(BatchRun, CasesThatCannotBeCalculated) {
  struct Case {
    const char* fields;
    const char* error;
  };
  const Case cases[] = {
      {"1,4000,4500,1.5,64,15,1,76,D,,anchored", "the pump is set above the fluid level"},
      {"1,5000,4500,1.5,64,15,1,74,D,,anchored",
       "rod number 74 with a 1.5 in plunger is not in the rod string table"},
      {"1,5000,4500,2.75,64,15,1,54,D,,anchored",
       "rod number 54 with a 2.75 in plunger is not in the rod string table"},
      {"1,5000,4500,1.0625,64,15,1,54,D,,anchored",
       "rod number 54 with a 1.0625 in plunger is not in the rod string table"},
      {"1,5000,4500,1.5,0,15,1,76,D,,anchored", zeroStrokeFault()},
  };
  for (const Case& k : cases) {
    // Each bad case comes after a good one, whose rod data it must not inherit.
    const BatchOutcome r =
        run(std::string(inputHeader) + "\n" + handCase("good", 15) + "\nbad," + k.fields + "\n");
    EXPECT_EQ(r.status, batchSomeRowFailed) << k.fields;
    const std::vector<Row> rows = parseOutput(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("error"), "") << k.fields;
    EXPECT_EQ(rows[1].at("error"), std::string("line 3: ") + k.error) << k.fields;
    EXPECT_EQ(rows[1].at("peakLoad"), "") << k.fields;
  }
}

TEST(BatchRun, NothingCarriesOverFromTheRowBefore) {
  // The same case alone and after a very different one gives the same text.
  const std::string later = "later,1,3000,2800,1.06,30,6,1.2,54,S,70000,1.9";
  const BatchOutcome alone = run(std::string(inputHeader) + "\n" + later + "\n");
  const BatchOutcome after =
      run(std::string(inputHeader) + "\n" + "first,2,9000,8000,3.75,168,14,0.8,109,S,150000,4.5\n" +
          later + "\n");
  ASSERT_EQ(alone.status, batchEveryRowComputed);
  ASSERT_EQ(after.status, batchEveryRowComputed);
  const std::vector<Row> a = parseOutput(alone.out);
  const std::vector<Row> b = parseOutput(after.out);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0], b[1]);
}

TEST(BatchRun, TheModeSetsTheRangeLimit) {
  // Fo/Skr of this case lies between 0.5 and 0.6.
  const std::string input =
      std::string(inputHeader) + "\nm,1,6000,5000,2.5,88,10,1,76,D,,anchored\n";
  const std::vector<Row> strict = parseOutput(run(input, strictFoSkrLimit).out);
  const std::vector<Row> extended = parseOutput(run(input, extendedFoSkrLimit).out);
  ASSERT_EQ(strict.size(), 1u);
  ASSERT_EQ(extended.size(), 1u);
  EXPECT_EQ(strict[0].at("in_range"), "false");
  EXPECT_EQ(strict[0].at("method"), "Mills");
  EXPECT_EQ(extended[0].at("in_range"), "true");
  EXPECT_EQ(extended[0].at("method"), "RP11L");
  EXPECT_EQ(extended[0].at("millsFactor"), "");
  EXPECT_EQ(strict[0].at("foOverSkr"), extended[0].at("foOverSkr"));
}

TEST(BatchRun, WritesResultsWhileTheInputIsStillComing) {
  // An endless supply of cases that stops once the first results have
  // reached the output stream: the run neither holds the rows back nor
  // keeps them.
  class EndlessCases : public ByteSource {
   public:
    explicit EndlessCases(const std::ostringstream& out) : out_(out) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
      // Results arrived (or, for a run that holds them back, far too many
      // rows went in): end the input here.
      if (rows_ > 0 && out_.str().size() > std::strlen(outputHeader) + 1) return 0;
      if (rows_ >= 200000) return 0;
      if (pending_.empty()) {
        pending_ = rows_ == 0 ? std::string(inputHeader) + "\n" : "";
        pending_ += handCase("w" + std::to_string(++rows_), 15) + "\n";
      }
      const std::size_t n = std::min(capacity, pending_.size());
      std::memcpy(buffer, pending_.data(), n);
      pending_.erase(0, n);
      return n;
    }
    long rows() const { return rows_; }

   private:
    const std::ostringstream& out_;
    std::string pending_;
    long rows_ = 0;
  };
  std::ostringstream out, err;
  EndlessCases input(out);
  EXPECT_EQ(runBatch(input, "cases", out, err, strictFoSkrLimit), batchEveryRowComputed);
  // A buffer of 64 KiB of output holds a few hundred rows; far fewer than a million were read.
  EXPECT_GT(input.rows(), 10);
  EXPECT_LT(input.rows(), 100000);
}

TEST(BatchRun, TheOutputDoesNotDependOnHowTheRowsAreSharedOut) {
  // Good rows, row errors, empty lines, multi-line ids and ids wide enough
  // that a block goes out on its size before it has its rows, mixed so that
  // every block boundary falls somewhere different.
  std::string input = std::string(inputHeader) + "\n";
  for (int i = 0; i < 1500; ++i) {
    std::string id = std::to_string(i);
    if (i % 97 == 0)
      id = "\"well\n" + id + "\"";
    else if (i % 53 == 7)
      id = std::string(40000, 'w') + id;
    if (i % 13 == 0)
      input += id + ",1,5000,4500,1.5,64,15,1,74,D,,anchored\n";  // not in the table
    else if (i % 29 == 0)
      input += id + ",1,5000\n";  // short
    else
      input += id + "," + std::to_string(1 + i % 2) + ",5000,4500,1.5," +
               std::to_string(30 + i % 120) + "," + std::to_string(5 + i % 15) +
               ",1,76,D,,anchored\n";
    if (i % 41 == 0) input += "\n";
  }
  const BatchParallelism ways[] = {{1, 100000}, {4, 1}, {3, 7}, {16, 256}};
  std::string reference;
  std::string referenceErr;
  int referenceStatus = -1;
  for (const BatchParallelism& way : ways) {
    TextSource source(input, 4096);
    std::ostringstream out, err;
    const int status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit, way);
    if (referenceStatus < 0) {
      reference = out.str();
      referenceErr = err.str();
      referenceStatus = status;
      continue;
    }
    EXPECT_EQ(status, referenceStatus) << way.workers << " x " << way.rowsPerBlock;
    EXPECT_EQ(err.str(), referenceErr) << way.workers << " x " << way.rowsPerBlock;
    EXPECT_TRUE(out.str() == reference) << way.workers << " x " << way.rowsPerBlock;
  }
  EXPECT_EQ(referenceStatus, batchSomeRowFailed);
  const std::vector<Row> rows = parseOutput(reference);
  ASSERT_EQ(rows.size(), 1500u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& id = rows[i].at("id");
    ASSERT_EQ(id.substr(id.find_first_of("0123456789")), std::to_string(i)) << "rows in order";
  }
}

TEST(BatchRun, AReadFailureStopsTheRunWithTheReason) {
  class FailsAfterTwoRows : public ByteSource {
   public:
    std::size_t read(char* buffer, std::size_t capacity) override {
      if (sent_) throw InputReadError("Input/output error");
      sent_ = true;
      const std::string text =
          std::string(inputHeader) + "\n" + handCase("one", 15) + "\n" + handCase("two", 15) + "\n";
      std::memcpy(buffer, text.data(), std::min(capacity, text.size()));
      return std::min(capacity, text.size());
    }

   private:
    bool sent_ = false;
  };
  FailsAfterTwoRows input;
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(input, "wells.csv", out, err, strictFoSkrLimit), batchCannotRun);
  EXPECT_EQ(err.str(), "rodpump: cannot read wells.csv: Input/output error\n");
  EXPECT_EQ(parseOutput(out.str()).size(), 2u);  // what was read is still written
}

TEST(BatchRun, FilesThatCannotBeRead) {
  const std::string directory = testing::TempDir();
  const std::string missing = directory + "/no such wells.csv";
  struct Case {
    std::string path;
    std::string err;
  };
  const Case cases[] = {
      {missing, "rodpump: cannot read " + missing + ": No such file or directory\n"},
      {directory, "rodpump: cannot read " + directory + ": Is a directory\n"},
  };
  for (const Case& k : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runBatchOnFile(k.path, out, err, strictFoSkrLimit), batchCannotRun) << k.path;
    EXPECT_EQ(err.str(), k.err);
    EXPECT_EQ(out.str(), "");
  }

  const std::string file = directory + "/batch_run_test_wells.csv";
  std::ofstream(file) << inputHeader << "\n" << handCase("from a file", 15) << "\n";
  std::ostringstream out, err;
  EXPECT_EQ(runBatchOnFile(file, out, err, strictFoSkrLimit), batchEveryRowComputed) << err.str();
  const std::vector<Row> rows = parseOutput(out.str());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("id"), "from a file");
  std::remove(file.c_str());
}

// ---------------------------------------------------------------------------
// What a results row says besides its figures: its inputs and its warnings.

// The worked example of docs/batch-mode.md, as the page shows it: its input, what goes to standard
// error, the exit status and every results row.
TEST(BatchRun, TheDocumentedWorkedExampleByteForByte) {
  const char* sourceDir = std::getenv("RODPUMP_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr) << "CTest sets RODPUMP_SOURCE_DIR";
  const std::string path = std::string(sourceDir) + "/docs/batch-mode.md";
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  std::stringstream contents;
  contents << file.rdbuf();
  const std::string text = contents.str();
  // What the example shows between two of its shell lines.
  auto between = [&text](const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return std::string();
    const std::size_t end = text.find(to, start + from.size());
    if (end == std::string::npos) return std::string();
    return text.substr(start + from.size(), end - start - from.size());
  };
  const std::string command = "$ rodpump --batch wells.csv > results.csv\n";
  const std::string input = between("$ cat wells.csv\n", command);
  const std::string err = between(command, "$ echo $?\n");
  const std::string status = between("$ echo $?\n", "$ cat results.csv\n");
  const std::string output = between("$ cat results.csv\n", "```");
  ASSERT_FALSE(input.empty());
  ASSERT_FALSE(output.empty());

  const BatchOutcome r = run(input);
  EXPECT_EQ(r.out, output);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(std::to_string(r.status) + "\n", status);

  // And the example shows what it says it shows.
  const std::vector<Row> rows = parseOutput(output);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].at("warnings"), "");
  EXPECT_EQ(rows[1].at("warnings"), "mills");
  EXPECT_EQ(rows[2].at("unit_type"), "2");
  EXPECT_NE(rows[3].at("error"), "");
  EXPECT_EQ(rows[3].at("rod_number"), "74");
  EXPECT_EQ(rows[4].at("warnings"), "mills;rod_stress_over_allowable");
}

TEST(BatchRun, WarningsFlagFiguresNotToBeTakenAtFaceValue) {
  struct Case {
    const char* fields;  // after the id
    const char* warnings;
  };
  const Case cases[] = {
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored", ""},       // the hand calculation
      {"1,2000,1800,1.06,20,6,1,76,D,,anchored", "mills"},  // Fo/Skr below 0.1
      {"2,5000,4500,1.5,64,25,1,76,D,,anchored", "mills"},  // front lever, N/No above 0.5
      // No unit type that takes the Mills method: the charts beyond their range.
      {"0,2000,1800,1.06,20,6,1,76,D,,anchored", "outside_charts;unknown_unit_type"},
      {"1,5000,4500,2.25,64,20,1,76,D,,anchored", "rod_stress_over_allowable"},
      {"1,2000,1800,1.06,64,30,1,76,D,,anchored", "mills;negative_minimum_load"},
      // Rods in compression within the charts.
      {"1,5000,4500,2.25,144,20,1,76,D,,anchored",
       "rod_stress_over_allowable;negative_minimum_load"},
      // The stretch of unanchored 1.9 in tubing is more than the stroke; nor do a 1.5 in plunger
      // and 7/8 in couplings go into it.
      {"1,5000,4500,1.5,20,6,1,76,D,,1.9",
       "mills;negative_plunger_stroke;negative_production;plunger_exceeds_tubing;"
       "coupling_exceeds_tubing"},
      {"0,9000,8100,1.5,20,20,1,76,D,,1.9",
       "outside_charts;rod_stress_over_allowable;negative_plunger_stroke;negative_production;"
       "plunger_exceeds_tubing;coupling_exceeds_tubing;unknown_unit_type"},
      // Faster than the string's first natural frequency, and just below it.
      {"1,5000,4500,1.5,64,60,1,76,D,,anchored",
       "mills;rod_stress_over_allowable;negative_minimum_load;speed_above_natural_frequency;"
       "speed_out_of_range"},
      {"1,5000,4500,1.5,64,50,1,76,D,,anchored",
       "mills;rod_stress_over_allowable;negative_minimum_load;speed_out_of_range"},
  };
  std::set<std::string> raised;
  for (const Case& k : cases) {
    const BatchOutcome r = run(std::string(inputHeader) + "\nW," + k.fields + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << k.fields << ": " << r.err;
    const std::vector<Row> rows = parseOutput(r.out);
    ASSERT_EQ(rows.size(), 1u);
    const std::string& warnings = rows[0].at("warnings");
    EXPECT_EQ(warnings, k.warnings) << k.fields;

    // Each flag follows from the interactive program's own calculation.
    const Interactive s = calculateInteractively(typedCase(k.fields), strictFoSkrLimit);
    std::vector<std::string> expected;
    if (s.millsNotice) expected.push_back("mills");
    if (!s.inRange && !s.millsNotice) expected.push_back("outside_charts");
    if (s.resultsScreen.find("**ROD STRESS WARNING**") != std::string::npos)
      expected.push_back("rod_stress_over_allowable");
    if (s.results.minimumLoad < 0) expected.push_back("negative_minimum_load");
    if (s.results.plungerStroke < 0) expected.push_back("negative_plunger_stroke");
    if (production80(s.results.pumpDisplacement) < 0) expected.push_back("negative_production");
    if (s.results.nPrimeOverNoPrime > 1) expected.push_back("speed_above_natural_frequency");
    // The largest insert pump of 1.9 in tubing is 1.25 in, its inside diameter 1.610 in.
    if (std::string_view(k.fields).ends_with(",1.9")) {
      expected.push_back("plunger_exceeds_tubing");
      expected.push_back("coupling_exceeds_tubing");
    }
    const WellCase typed = typedCase(k.fields);
    if (typed.strokesPerMinute > 40) expected.push_back("speed_out_of_range");
    if (typed.unitType != 1 && typed.unitType != 2) expected.push_back("unknown_unit_type");
    std::string joined;
    for (const std::string& flag : expected) {
      joined += (joined.empty() ? "" : ";") + flag;
      raised.insert(flag);
    }
    EXPECT_EQ(warnings, joined) << k.fields;
  }
  EXPECT_EQ(raised.size(), 11u) << "every flag is raised by some case above";

  // A flag the man page does not explain is a column nobody can read.
  const char* sourceDir = std::getenv("RODPUMP_SOURCE_DIR");
  ASSERT_NE(sourceDir, nullptr) << "CTest sets RODPUMP_SOURCE_DIR";
  std::ifstream file(std::string(sourceDir) + "/rodpump.1");
  std::stringstream page;
  page << file.rdbuf();
  for (const std::string& flag : raised)
    EXPECT_NE(page.str().find(".B " + flag + "\n"), std::string::npos) << flag;
}

// Inputs no well has are calculated as given and flagged, each at the edge
// of its range: a speed above 0 up to 40 strokes/min, a specific gravity of
// 0.5 to 1.5, a stroke up to 400 in, unit type 1 or 2; and a stroke long
// enough to drive the allowable stress below zero.
TEST(BatchRun, InputsOutsideAnyWellAreFlaggedAndStillCalculated) {
  struct Case {
    const char* fields;  // after the id
    const char* flag;    // the range flag the case raises; empty for none
  };
  const Case cases[] = {
      {"1,5000,4500,1.5,64,0,1,76,D,,anchored", "speed_out_of_range"},
      {"1,2000,1800,1.06,20,40,1,76,D,,anchored", ""},
      {"1,2000,1800,1.06,20,40.01,1,76,D,,anchored", "speed_out_of_range"},
      {"1,5000,4500,1.5,64,15,0.5,76,D,,anchored", ""},
      {"1,5000,4500,1.5,64,15,0.49,76,D,,anchored", "specific_gravity_out_of_range"},
      {"1,5000,4500,1.5,64,15,0,76,D,,anchored", "specific_gravity_out_of_range"},
      {"1,5000,4500,1.5,64,15,1.5,76,D,,anchored", ""},
      {"1,5000,4500,1.5,64,15,8.5,76,D,,anchored", "specific_gravity_out_of_range"},
      {"1,5000,4500,1.5,400,6,1,76,D,,anchored", ""},
      {"1,5000,4500,1.5,400.5,6,1,76,D,,anchored", "stroke_above_400_in"},
      {"2,5000,4500,1.5,64,15,1,76,D,,anchored", ""},
      {"3,5000,4500,1.5,64,15,1,76,D,,anchored", "unknown_unit_type"},
      {"9.5,5000,4500,1.5,64,15,1,76,D,,anchored", "unknown_unit_type"},
  };
  for (const Case& k : cases) {
    const BatchOutcome r = run(std::string(inputHeader) + "\nW," + k.fields + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << k.fields << ": " << r.err;
    const std::vector<Row> rows = parseOutput(r.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].at("error").empty()) << k.fields;
    EXPECT_FALSE(rows[0].at("peakLoad").empty()) << "still calculated: " << k.fields;
    std::set<std::string> flags;
    std::stringstream list(rows[0].at("warnings"));
    for (std::string flag; std::getline(list, flag, ';');) flags.insert(flag);
    for (const char* rangeFlag : {"speed_out_of_range", "specific_gravity_out_of_range",
                                  "stroke_above_400_in", "unknown_unit_type"})
      EXPECT_EQ(flags.count(rangeFlag) == 1, std::string_view(k.flag) == rangeFlag)
          << k.fields << ": " << rows[0].at("warnings");
  }

  // A 2,000 in stroke: the minimum stress, and with it the allowable stress,
  // goes far below zero.
  const BatchOutcome r =
      run(std::string(inputHeader) + "\nW,1,5000,4500,1.5,2000,15,1,76,D,,anchored\n");
  ASSERT_EQ(r.status, batchEveryRowComputed) << r.err;
  const std::vector<Row> rows = parseOutput(r.out);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_LT(std::stof(rows[0].at("allowableStress")), 0);
  const std::string& warnings = rows[0].at("warnings");
  EXPECT_NE(warnings.find("stroke_above_400_in"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("negative_allowable_stress"), std::string::npos) << warnings;
}

// Batch output read back by batch mode: every column it writes is written
// once, recalculated from the inputs as the file now gives them, one line on
// standard error says which were replaced, and reading the output back again
// gives it unchanged.
TEST(BatchRun, ItsOwnOutputReadBackIsRecalculatedWithEachColumnOnce) {
  const std::string notes = ",notes";
  auto wells = [&](const char* speed) {
    return std::string(inputHeader) + notes + "\nW,1,5000,4500,1.5,64," + speed +
           ",1,76,D,,anchored,kept\n";
  };
  const BatchOutcome first = run(wells("15"));
  ASSERT_EQ(first.status, batchEveryRowComputed) << first.err;
  // The speed changed in the output, its figures left as they were.
  std::string edited = first.out;
  const std::size_t at = edited.find("1.5,64,15,");
  ASSERT_NE(at, std::string::npos);
  edited.replace(at, 10, "1.5,64,12,");
  const BatchOutcome again = run(edited);
  ASSERT_EQ(again.status, batchEveryRowComputed) << again.err;
  EXPECT_EQ(again.out, run(wells("12")).out) << "recalculated, each column once, in its place";
  // One line for the columns replaced, then the usual one for the file's own.
  const std::string err = again.err;
  const std::string replaced = err.substr(0, err.find('\n') + 1);
  EXPECT_TRUE(
      replaced.starts_with("rodpump: wells.csv: line 1: rodpump's own output read back: "
                           "its columns \"error\", \"warnings\", \"in_range\", "))
      << err;
  EXPECT_TRUE(
      replaced.ends_with(" and \"stressWarning\" are written anew by this run, each "
                         "once, in their places\n"))
      << err;
  EXPECT_EQ(err.substr(replaced.size()),
            "rodpump: wells.csv: line 1: column passed through unread: \"notes\"\n");
  EXPECT_EQ(run(first.out).out, first.out) << "read back unchanged, it comes out unchanged";

  // Without every result column it is a file of the user's own: refused.
  const BatchOutcome own =
      run(std::string(inputHeader) + ",error\nW,1,5000,4500,1.5,64,15,1,76,D,,anchored,x\n");
  EXPECT_EQ(own.status, batchCannotRun);
  EXPECT_EQ(own.out, "");
  EXPECT_EQ(own.err,
            "rodpump: wells.csv: line 1: \"error\" is a column rodpump writes itself; rename it "
            "(say \"error_given\")\n");
}

TEST(BatchRun, ResultRowsRepeatTheirInputsAsRead) {
  // Columns in an order and spelling of the file's own; fields with blanks,
  // signs, quotes and bytes a terminal would obey.  Each comes back as read,
  // under the column's name, in the file's order, the id first.
  const std::string input =
      "TUBING,Rod_Type, id ,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
      "strokes_per_minute,specific_gravity,rod_number,tensile_strength\n"
      "anchored,d,\"well \"\"7\"\", north\", 1 ,+5000,4.5e3,1.50,64,15,1.0,76,\n"
      "\" Anchored\",D,w2,1,5000,4500,1.5,64,15,1,76,\x1b[31m\x01\n"
      "4,D,bad tubing,1,5000,4500,1.5,64,15,1,76,\n"
      "\"two\nlines\",D,short,1,5000\n";
  const BatchOutcome r = run(input);
  EXPECT_EQ(r.status, batchSomeRowFailed) << r.err;
  ASSERT_TRUE(r.out.starts_with(
      "id,tubing,rod_type,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
      "strokes_per_minute,specific_gravity,rod_number,tensile_strength,error,warnings,in_range,"))
      << r.out;

  std::vector<std::vector<std::string>> in, out;
  for (auto [text, records] : {std::pair{&input, &in}, std::pair{&r.out, &out}}) {
    TextSource source(*text);
    CsvReader reader(source);
    for (CsvRecord record; reader.next(record);) {
      EXPECT_EQ(record.defect(), CsvDefect::none);
      records->emplace_back();
      for (std::size_t i = 0; i < record.size(); ++i) records->back().emplace_back(record[i]);
    }
  }
  ASSERT_EQ(out.size(), in.size());
  const std::string errors[] = {
      "", "", "line 4: tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: 4",
      "line 5: the row has 5 fields, the header 12"};
  for (std::size_t row = 1; row < in.size(); ++row) {
    const std::vector<std::string>& fields = in[row];
    ASSERT_EQ(out[row].size(), out[0].size());
    EXPECT_EQ(out[row][0], fields[2]) << "the id";
    // The file's columns but the id, as read; a short row's missing ones empty.
    std::vector<std::string> echoed(out[row].begin() + 1, out[row].begin() + 12);
    std::vector<std::string> read;
    for (std::size_t i = 0; i < 12; ++i)
      if (i != 2) read.push_back(i < fields.size() ? fields[i] : "");
    EXPECT_EQ(echoed, read) << "row " << row;
    EXPECT_EQ(out[row][12], errors[row - 1]) << "row " << row;
  }
  EXPECT_EQ(out[1][14], "true") << "the first row is calculated";
  EXPECT_EQ(out[2][14], "true") << "the second row is calculated";
}

TEST(BatchRun, OutsideBytesAreShownEscapedInMessagesAndTheErrorColumn) {
  const std::string H = inputHeader;
  struct Case {
    const char* what;
    std::string inputName;
    std::string input;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"a header name that sets the terminal's title", "wells.csv", "id,tubi\x1b[\n",
       batchCannotRun,
       "rodpump: wells.csv: line 1: \"tubi\\x1b[\" is not a column rodpump reads; did you "
       "mean \"tubing\"?\n"},
      {"a NUL byte and a line break in a header name", "wells.csv",
       std::string("id,\"tub\0\ng\"\n", 12), batchCannotRun,
       "rodpump: wells.csv: line 1: \"tub\\x00\\x0ag\" is not a column rodpump reads; did you "
       "mean \"tubing\"?\n"},
      {"columns passed through: a C1 control, as UTF-8 and as a Latin-1 byte; other UTF-8 kept",
       "wells.csv",
       H + ",\x1b]2;owned\x07,\xC2\x9B"
           "2J,\x9B"
           "2J,Förderhöhe\n",
       batchEveryRowComputed,
       "rodpump: wells.csv: line 1: columns passed through unread: \"\\x1b]2;owned\\x07\", "
       "\"\\xc2\\x9b2J\", \"\\x9b2J\" and \"Förderhöhe\"\n"},
      {"the file name", "we\x1b[2Jlls.csv", "", batchCannotRun,
       "rodpump: we\\x1b[2Jlls.csv: no header line"},
  };
  for (const Case& k : cases) {
    TextSource source(k.input);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(source, k.inputName, out, err, strictFoSkrLimit), k.status) << k.what;
    EXPECT_TRUE(err.str().starts_with(k.err)) << k.what << ": " << err.str();
    const std::string message = err.str().substr(0, err.str().size() - 1);
    EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20;
    })) << k.what;
  }

  // A field's bytes in the error column are escaped; its input column keeps
  // them, being data.
  const BatchOutcome r = run(H + "\nW,1,50\x1b[8m00,4500,1.5,64,15,1,76,D,,anchored\n" +
                             std::string("V,1,5000,4500,1.5,64,15,1,76,D,,anch\0red\n", 41));
  EXPECT_EQ(r.status, batchSomeRowFailed);
  const std::vector<Row> rows = parseOutput(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("error"), "line 2: pump_depth is not a number: 50\\x1b[8m00");
  EXPECT_EQ(rows[0].at("pump_depth"), "50\x1b[8m00");
  EXPECT_EQ(
      rows[1].at("error"),
      "line 3: tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: anch\\x00red");
  EXPECT_EQ(rows[1].at("tubing"), std::string("anch\0red", 8));
}

// ---------------------------------------------------------------------------
// Rows as they come, and what is left when something runs out.

// The header and three rows, then a pause, as poll would see a pipe whose
// writer stops for a while; the read after the pause notes what the output
// already holds, then ends the input.
class PausingInput : public ByteSource {
 public:
  PausingInput(std::string text, std::size_t chunk, const std::ostringstream& out)
      : text_(std::move(text)), chunk_(chunk), out_(out) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    if (at_ == text_.size()) {
      EXPECT_TRUE(paused_) << "the reader waited for the pause before it read again";
      outputAtPause = out_.str();
      return 0;
    }
    const std::size_t n = std::min({capacity, chunk_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    return n;
  }
  bool waitForInput(std::chrono::milliseconds) override {
    if (at_ < text_.size()) return true;
    paused_ = true;
    return false;
  }
  std::string outputAtPause;

 private:
  std::string text_;
  std::size_t chunk_;
  const std::ostringstream& out_;
  std::size_t at_ = 0;
  bool paused_ = false;
};

TEST(BatchRun, RowsAreWrittenWhenTheInputPauses) {
  const std::string input = std::string(inputHeader) + "\n" + handCase("a", 15) + "\n" +
                            handCase("b", 25) + "\n" + handCase("c", 15, 2) + "\n";
  const std::string expected = run(input).out;
  ASSERT_EQ(parseOutput(expected).size(), 3u);
  const BatchParallelism ways[] = {{1, 256}, {4, 2}, {16, 1}};
  for (const BatchParallelism& way : ways) {
    for (const std::size_t chunk : {std::size_t{5}, std::size_t{1} << 16}) {
      std::ostringstream out, err;
      PausingInput source(input, chunk, out);
      EXPECT_EQ(runBatch(source, "wells.csv", out, err, strictFoSkrLimit, way),
                batchEveryRowComputed);
      EXPECT_EQ(source.outputAtPause, expected)
          << way.workers << " x " << way.rowsPerBlock << ", chunks of " << chunk;
      EXPECT_EQ(out.str(), expected);
    }
  }
}

TEST(BatchRun, RowsThatTrickleInAreWrittenWithoutWaitingForABlock) {
  // A writer that sends a row every 20 ms never pauses long enough to count
  // as a pause; its rows still go out within a fraction of a second.
  class TricklingInput : public ByteSource {
   public:
    explicit TricklingInput(const std::ostringstream& out) : out_(out) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
      if (sent_ == 30) {
        outputAtEnd = out_.str();
        return 0;
      }
      if (sent_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::string text = (sent_ == 0 ? std::string(inputHeader) + "\n" : "") +
                               handCase("t" + std::to_string(sent_), 15) + "\n";
      ++sent_;
      EXPECT_LE(text.size(), capacity);
      std::memcpy(buffer, text.data(), std::min(capacity, text.size()));
      return std::min(capacity, text.size());
    }
    std::string outputAtEnd;

   private:
    const std::ostringstream& out_;
    int sent_ = 0;
  };
  std::ostringstream out, err;
  TricklingInput source(out);
  EXPECT_EQ(runBatch(source, "wells.csv", out, err, strictFoSkrLimit), batchEveryRowComputed);
  // The last read comes 580 ms after the first row; rows sent in the first
  // 300 ms or so have had time to go out.
  EXPECT_GE(parseOutput(source.outputAtEnd).size(), 10u) << source.outputAtEnd;
  EXPECT_EQ(parseOutput(out.str()).size(), 30u);
}

TEST(BatchRun, OutOfMemoryKeepsEveryRowReadBeforeAndEndsWithStatus2) {
  // Forty rows and the start of another, then an allocation fails.
  std::string rowsBefore;
  for (int i = 1; i <= 40; ++i)
    rowsBefore += handCase("w" + std::to_string(i), 5 + i % 20, 1 + i % 2) + "\n";
  const std::string header = std::string(inputHeader) + "\n";
  // The text, and then an allocation that fails where its end would be read.
  class RunsOutOfMemory : public TextSource {
   public:
    using TextSource::TextSource;
    std::size_t read(char* buffer, std::size_t capacity) override {
      const std::size_t n = TextSource::read(buffer, capacity);
      if (n == 0) throw std::bad_alloc();
      return n;
    }
  };
  const BatchOutcome complete = run(header + rowsBefore);
  ASSERT_EQ(complete.status, batchEveryRowComputed);
  const BatchParallelism ways[] = {{1, 256}, {4, 3}, {16, 1}};
  for (const BatchParallelism& way : ways) {
    for (const std::size_t chunk : {std::size_t{7}, std::size_t{1} << 16}) {
      RunsOutOfMemory source(header + rowsBefore + "w41,1,50", chunk);
      std::ostringstream out, err;
      EXPECT_EQ(runBatch(source, "wells.csv", out, err, strictFoSkrLimit, way), batchCannotRun);
      EXPECT_EQ(err.str(),
                "rodpump: wells.csv: out of memory; the output holds the 40 rows before it\n");
      EXPECT_TRUE(out.str() == complete.out)
          << way.workers << " x " << way.rowsPerBlock << ", chunks of " << chunk;
    }
  }
}

// An output stream whose bytes are seen only once flushed, as a file or a
// pipe sees them.
class FlushedOnly : public std::streambuf {
 public:
  std::string published;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    published += pending_;
    pending_.clear();
    return 0;
  }

 private:
  std::string pending_;
};

TEST(BatchRun, TheHeaderIsFlushedBeforeTheFirstRowIsRead) {
  // The input's rows come after the header in a read of their own; by then
  // the header must be out, whatever the first row will cost.
  class HeaderThenRows : public ByteSource {
   public:
    explicit HeaderThenRows(const FlushedOnly& out) : out_(out) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
      std::string text;
      if (reads_ == 0) text = std::string(inputHeader) + "\n";
      if (reads_ == 1) {
        outputAtFirstRow = out_.published;
        text = handCase("a", 15) + "\n";
      }
      ++reads_;
      std::memcpy(buffer, text.data(), std::min(capacity, text.size()));
      return std::min(capacity, text.size());
    }
    std::string outputAtFirstRow;

   private:
    const FlushedOnly& out_;
    int reads_ = 0;
  };
  FlushedOnly buffer;
  std::ostream out(&buffer);
  std::ostringstream err;
  HeaderThenRows source(buffer);
  EXPECT_EQ(runBatch(source, "wells.csv", out, err, strictFoSkrLimit), batchEveryRowComputed);
  const std::string header = run(std::string(inputHeader) + "\n").out;
  EXPECT_EQ(source.outputAtFirstRow, header);
  EXPECT_EQ(buffer.published.substr(0, header.size()), header);
  EXPECT_EQ(parseOutput(buffer.published).size(), 1u);
}

TEST(BatchRun, AHeaderBeyondTheRecordLimitIsRefusedWithoutReadingOn) {
  // Bytes without a line end, forever: the reader stops at the limit.
  class Endless : public ByteSource {
   public:
    explicit Endless(char byte) : byte_(byte) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
      bytesRead += capacity;
      if (bytesRead > (std::size_t{64} << 20)) throw InputReadError("read on past 64 MiB");
      std::memset(buffer, byte_, capacity);
      return capacity;
    }
    std::size_t bytesRead = 0;

   private:
    char byte_;
  };
  for (const char byte : {'\0', 'x', ','}) {
    Endless source(byte);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(source, "endless", out, err, strictFoSkrLimit), batchCannotRun);
    EXPECT_EQ(err.str(),
              "rodpump: endless: line 1: the header line is malformed: the row is longer than "
              "65536 bytes "
              "(its fields and one byte for each), so it was not read\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_LE(source.bytesRead, std::size_t{256} << 10) << static_cast<int>(byte);
  }
}

}  // namespace rodpump
