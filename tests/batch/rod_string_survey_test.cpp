#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "csv_table.h"
#include "temporary_directory.h"

namespace rodpump {

// A well list with the string as it was run and the hole it hangs in, read from files beside it.
namespace {

constexpr const char* header =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tubing,rod_string,survey_file,rod_friction\n";
constexpr const char* well = "1,5000,4500,1.5,64,10,1,76,D,anchored";

struct ListRun {
  int status;
  CsvTable table;
  std::string err;
};

ListRun runList(const TemporaryDirectory& dir, const std::string& rows,
                const std::string& cards = "") {
  writeFile(dir.path() / "wells.csv", std::string(header) + rows);
  std::ostringstream out, err;
  BatchWaveOptions wave;
  wave.enabled = true;
  wave.cardDirectory = cards;
  const int status = runBatchOnFile((dir.path() / "wells.csv").string(), out, err, 0.5f, wave,
                                    UnitSystem::imperial);
  return {status, parseCsvTable(out.str()), err.str()};
}

TEST(RodStringAndSurvey, AVerticalSurveyAndTheRodNumbersTapersGiveTheRowWithoutThem) {
  TemporaryDirectory dir;
  writeFile(dir.path() / "vertical.csv", "md,inc,azi\r\n0,0,0\r\n\r\n6000,0,0\r\n");
  const ListRun run = runList(dir, std::string("plain,") + well + ",,,\n" + "spelt," + well +
                                       ",1690 0.875 D; 3310 0.75 D,vertical.csv,\n");
  ASSERT_EQ(run.status, batchEveryRowComputed) << run.err;
  ASSERT_EQ(run.table.rows.size(), 2u);
  const auto& plain = run.table.rows[0];
  const auto& spelt = run.table.rows[1];
  for (const char* column : {"wave_peakLoad", "wave_minimumLoad", "wave_peakTorque",
                             "wave_polishedRodHorsepower", "wave_plungerStroke", "peakLoad"})
    EXPECT_EQ(spelt.at(column), plain.at(column)) << column;
  EXPECT_EQ(plain.at("wave_maxSideLoad"), "");
  EXPECT_EQ(plain.at("warnings"), "");
  EXPECT_EQ(spelt.at("wave_maxSideLoad"), "0");
  EXPECT_EQ(spelt.at("wave_frictionHorsepower"), "0");
}

TEST(RodStringAndSurvey, ADeviatedWellHasSideLoadsAndFrictionThatFrictionZeroTakesAway) {
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "surveys");
  writeFile(dir.path() / "surveys" / "s.csv",
            "0,0,0\n1500,0,0\n2100,30,60\n3300,30,60\n4100,8,60\n5200,8,60\n");
  const ListRun run = runList(dir, std::string("rough,") + well + ",,surveys/s.csv,\n" + "smooth," +
                                       well + ",,surveys/s.csv,0\n");
  ASSERT_EQ(run.status, batchEveryRowComputed) << run.err;
  const auto& rough = run.table.rows[0];
  const auto& smooth = run.table.rows[1];
  EXPECT_GT(csvFloat(rough.at("wave_frictionHorsepower")), 0.1f);
  EXPECT_EQ(smooth.at("wave_frictionHorsepower"), "0");
  EXPECT_GT(csvFloat(rough.at("wave_peakLoad")), csvFloat(smooth.at("wave_peakLoad")));
  EXPECT_LT(csvFloat(rough.at("wave_minimumLoad")), csvFloat(smooth.at("wave_minimumLoad")));
  const float depth = csvFloat(rough.at("wave_maxSideLoadDepth"));
  EXPECT_GT(depth, 1500);
  EXPECT_LT(depth, 2100);
  // The RP 11L columns stay those of the vertical well, and say so.
  EXPECT_EQ(rough.at("peakLoad"), smooth.at("peakLoad"));
  EXPECT_EQ(rough.at("warnings"), "rp11l_vertical_well");
}

TEST(RodStringAndSurvey, BadStringsAndSurveysAreErrorRowsNamingTheColumnAndTheLine) {
  TemporaryDirectory dir;
  struct Row {
    const char* name;
    const char* survey;  // the file's text, or null for no survey
    const char* rodString;
    const char* expected;
  };
  const Row rows[] = {
      {"short string", nullptr, "1690 0.875 D; 3300 0.75 D",
       "rod_string add up to 4990 ft, not the pump depth of 5000 ft"},
      {"unknown material", nullptr, "1690 0.875 D; 3310 0.75 Q",
       "rod_string: taper 2 (\"3310 0.75 Q\"): the material must be"},
      {"depths fall", "0,0,0\n3000,10,0\n2000,20,0\n", "",
       "line 3: measured_depth does not rise above the station before it"},
      {"inclination", "md,inc,azi\n0,0,0\n3000,190,0\n6000,20,0\n", "",
       "line 3: inclination must be within 0 to 180 degrees"},
      {"not a number", "0,0,0\n3000,x,0\n", "", "line 2: inclination is not a number: \"x\""},
      {"stops above the pump", "0,0,0\n4000,10,0\n", "",
       "the survey stops at 4000 ft measured depth, above the pump at 5000 ft"},
  };
  std::string list;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    std::string file;
    if (rows[i].survey != nullptr) {
      file = "survey" + std::to_string(i) + ".csv";
      writeFile(dir.path() / file, rows[i].survey);
    }
    list += std::to_string(i) + "," + well + ",\"" + rows[i].rodString + "\"," + file + ",\n";
  }
  list += std::string("missing,") + well + ",,none.csv,\n";
  const ListRun run = runList(dir, list);
  ASSERT_EQ(run.table.rows.size(), std::size(rows) + 1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string& error = run.table.rows[i].at("error");
    EXPECT_NE(error.find(rows[i].expected), std::string::npos) << error;
    if (rows[i].survey != nullptr && std::string(rows[i].name) != "stops above the pump") {
      EXPECT_NE(error.find("survey_file \"survey" + std::to_string(i) + ".csv\""),
                std::string::npos)
          << error;
    }
    EXPECT_EQ(run.table.rows[i].at("wave_peakLoad"), "");
    EXPECT_NE(run.table.rows[i].at("peakLoad"), "");
  }
  EXPECT_NE(run.table.rows.back().at("error").find("survey_file \"none.csv\": cannot open it"),
            std::string::npos);
}

// A string written out has its tapers beside the card in the points file: where each starts, its
// size and material, the stress range at its top and its loading (none for fiberglass).
TEST(RodStringAndSurvey, ThePointsFileListsEachTapersStressesBesideTheCard) {
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "cards");
  const ListRun run = runList(dir,
                              std::string("glass,") + well +
                                  ",2000 1 fiberglass; 2700 0.875 D; 300 1.5 sinker,,\n" +
                                  "plain," + well + ",,,\n",
                              (dir.path() / "cards").string());
  ASSERT_EQ(run.status, batchEveryRowComputed) << run.err;
  const CsvTable glass = parseCsvTable(fileContent(dir.path() / "cards" / "glass.csv"));
  ASSERT_EQ(glass.rows.size(), 360u);
  const char* materials[] = {"fiberglass", "steel", "sinker"};
  const char* tops[] = {"0", "2000", "4700"};
  float highest = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto& row = glass.rows[k];
    EXPECT_EQ(row.at("taper"), std::to_string(k + 1));
    EXPECT_EQ(row.at("taper_material"), materials[k]);
    EXPECT_EQ(row.at("taper_top_depth"), tops[k]);
    EXPECT_GT(csvFloat(row.at("taper_maximum_stress")), csvFloat(row.at("taper_minimum_stress")));
    EXPECT_EQ(row.at("taper_loading").empty(), k == 0);
    if (k > 0) highest = std::max(highest, csvFloat(row.at("taper_loading")));
  }
  EXPECT_EQ(glass.rows[3].at("taper"), "");
  EXPECT_EQ(highest, csvFloat(run.table.rows[0].at("wave_rodLoading")));
  // The top taper's maximum stress is the polished rod's peak load over its area.
  EXPECT_NEAR(csvFloat(glass.rows[0].at("taper_maximum_stress")),
              csvFloat(run.table.rows[0].at("wave_peakLoad")) / (std::numbers::pi / 4), 0.5);
  // A string of a rod number keeps the card's columns alone.
  const CsvTable plain = parseCsvTable(fileContent(dir.path() / "cards" / "plain.csv"));
  EXPECT_EQ(plain.names.size(), 7u);
}

// RP 11L needs a rod number, the wave model does not once the string is written out: such a row
// has its wave figures, a note in place of the RP 11L ones, and a sheet without RP 11L's lines.
TEST(RodStringAndSurvey, ARodStringWithoutARodNumberHasWaveFiguresAlone) {
  TemporaryDirectory dir;
  std::filesystem::create_directory(dir.path() / "cards");
  const std::string noNumber = "1,5000,4500,1.5,64,10,1,,D,anchored";
  const ListRun run =
      runList(dir,
              "both," + std::string(well) + ",1690 0.875 D; 3310 0.75 D,,\n" + "string," +
                  noNumber + ",1690 0.875 D; 3310 0.75 D,,\n" + "neither," + noNumber + ",,,\n",
              (dir.path() / "cards").string());
  ASSERT_EQ(run.table.rows.size(), 3u);
  const auto& both = run.table.rows[0];
  const auto& string = run.table.rows[1];
  EXPECT_EQ(string.at("error"), "");
  EXPECT_EQ(string.at("warnings"), "rp11l_not_calculated");
  for (const char* column : {"peakLoad", "Wr", "in_range", "method", "stressWarning"})
    EXPECT_EQ(string.at(column), "") << column;
  EXPECT_NE(both.at("peakLoad"), "");
  for (const char* column : {"wave_peakLoad", "wave_minimumLoad", "wave_peakTorque"})
    EXPECT_EQ(string.at(column), both.at(column)) << column;
  EXPECT_EQ(run.table.rows[2].at("error"), "line 4: missing value for rod_number");
  const std::string sheet = fileContent(dir.path() / "cards" / "string.svg");
  EXPECT_NE(sheet.find("RP 11L: not calculated"), std::string::npos);
  EXPECT_EQ(sheet.find("RP 11L peak"), std::string::npos);
  EXPECT_NE(sheet.find("Rods as run, 2 tapers, grade D"), std::string::npos);
  EXPECT_NE(fileContent(dir.path() / "cards" / "both.svg").find("RP 11L peak"), std::string::npos);
}

}  // namespace
}  // namespace rodpump
