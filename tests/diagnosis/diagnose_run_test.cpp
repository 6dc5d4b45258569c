#include "diagnosis/diagnose_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "csv_table.h"
#include "design/range_handling.h"
#include "temporary_directory.h"
#include "text_source.h"
#include "wave/survey.h"

namespace rodpump {

// The diagnosis mode through the library: predicted cards read back to their pump cards, the
// time bases a card file may give, and the rows whose card cannot be read.
namespace {

constexpr const char* wellColumns =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing,damping,pump_fillage";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A folder of card files, held open as the mode holds the wells' folder.
class CardFolderFixture {
 public:
  CardFolderFixture() : fd_(::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~CardFolderFixture() { ::close(fd_); }
  const TemporaryDirectory& folder() const { return folder_; }
  int fd() const { return fd_; }

 private:
  TemporaryDirectory folder_;
  int fd_;
};

Outcome diagnose(const std::string& input, int cardFolder, const std::string& cards = "") {
  TextSource source(input, 512);
  std::ostringstream out, err;
  const int status = runDiagnosis(source, "wells.csv", cardFolder, out, err, {cards});
  return {status, out.str(), err.str()};
}

Outcome predict(const std::string& input, const std::string& cards) {
  TextSource source(input);
  std::ostringstream out, err;
  const int status =
      runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {}, BatchWaveOptions{true, cards});
  return {status, out.str(), err.str()};
}

// The worked example's well at a speed, tubing and fillage; D rods, water.
std::string wellRow(const std::string& id, const std::string& speed, const std::string& tubing,
                    const std::string& fillage) {
  return id + ",1,5000,4500,1.5,64," + speed + ",1,76,D,," + tubing + ",," + fillage;
}

struct RoundTrip {
  const char* id;
  const char* speed;
  const char* tubing;
  const char* fillage;
  const char* condition;
};
// The predictive model's part-filled barrel holds gas at intake pressure: it compresses.
constexpr RoundTrip roundTrips[] = {
    {"full", "15", "anchored", "", "full"},
    {"gas-0.9", "15", "anchored", "0.9", "gas_interference"},
    {"gas-0.7", "15", "anchored", "0.7", "gas_interference"},
    {"gas-0.5", "12", "anchored", "0.5", "gas_interference"},
    {"unanchored", "15", "2.375", "", "full"},
};

// What batch mode predicted for each well, its figures by column.
std::map<std::string, std::map<std::string, std::string>> byId(const CsvTable& table) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  for (const auto& row : table.rows) rows[row.at("id")] = row;
  return rows;
}

// The surface cards batch mode predicts, diagnosed from their points files, give back the pump
// the model had: its fluid load 0.34 G D^2 H, its strokes and fillage, its condition.  The
// sheet's own points file reads back as a card too, to the same diagnosis.
TEST(DiagnoseRun, RecoversThePredictedPumpFromItsSurfaceCard) {
  CardFolderFixture cards;
  std::string wells = std::string(wellColumns) + "\n";
  std::string measured = std::string(wellColumns) + ",card_file\n";
  std::string again = measured;
  for (const RoundTrip& c : roundTrips) {
    const std::string row = wellRow(c.id, c.speed, c.tubing, c.fillage);
    wells += row + "\n";
    measured += row + "," + c.id + ".csv\n";
    again += row + ",diagnosed/" + c.id + ".csv\n";
  }
  const Outcome predicted = predict(wells, cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const auto predictions = byId(parseCsvTable(predicted.out));

  const std::string diagnosedFolder = cards.folder() / "diagnosed";
  std::filesystem::create_directory(diagnosedFolder);
  const Outcome diagnosed = diagnose(measured, cards.fd(), diagnosedFolder);
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.err << diagnosed.out;
  EXPECT_EQ(diagnosed.err,
            "rodpump: wells.csv: line 1: column passed through unread: \"pump_fillage\"\n");
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), std::size(roundTrips));
  const Outcome rereadOutcome = diagnose(again, cards.fd());
  ASSERT_EQ(rereadOutcome.status, batchEveryRowComputed) << rereadOutcome.out;
  const CsvTable reread = parseCsvTable(rereadOutcome.out);

  const double fluidLoad = 0.34 * 1 * 1.5 * 1.5 * 4500;
  for (std::size_t i = 0; i < std::size(roundTrips); ++i) {
    const RoundTrip& c = roundTrips[i];
    SCOPED_TRACE(c.id);
    const auto& row = table.rows[i];
    const auto& p = predictions.at(c.id);
    ASSERT_EQ(row.at("id"), c.id);
    ASSERT_EQ(row.at("error"), "");
    const double gross = csvFloat(p.at("wave_grossPlungerStroke"));
    const double net = csvFloat(p.at("wave_plungerStroke"));
    EXPECT_NEAR(csvFloat(row.at("diag_fluidLoad")), fluidLoad, 0.02 * fluidLoad);
    EXPECT_NEAR(csvFloat(row.at("diag_grossPlungerStroke")), gross, 0.02 * gross);
    EXPECT_NEAR(csvFloat(row.at("diag_netPlungerStroke")), net, 0.02 * gross);
    EXPECT_NEAR(csvFloat(row.at("diag_fillage")), net / gross, 0.03);
    // The liquid the barrel took in is the model's fillage, free tubing's stretch and the gas's
    // squeeze not counted against it.
    const double liquid = std::string(c.fillage).empty() ? 1 : std::stod(c.fillage);
    EXPECT_NEAR(csvFloat(row.at("diag_liquidFillage")), liquid, 0.03);
    EXPECT_NEAR(csvFloat(row.at("diag_valveOpenStroke")), net, 0.02 * gross);
    EXPECT_EQ(row.at("diag_condition"), c.condition);
    // The points are the card at whole degrees: its extremes within a degree's change.
    EXPECT_NEAR(csvFloat(row.at("diag_peakLoad")), csvFloat(p.at("wave_peakLoad")),
                0.005 * csvFloat(p.at("wave_peakLoad")));
    EXPECT_NEAR(csvFloat(row.at("diag_minimumLoad")), csvFloat(p.at("wave_minimumLoad")),
                0.01 * csvFloat(p.at("wave_peakLoad")));
    EXPECT_NEAR(csvFloat(row.at("diag_polishedRodHorsepower")),
                csvFloat(p.at("wave_polishedRodHorsepower")),
                0.01 * csvFloat(p.at("wave_polishedRodHorsepower")));
    EXPECT_LT(csvFloat(row.at("diag_pumpHorsepower")),
              csvFloat(row.at("diag_polishedRodHorsepower")));
    EXPECT_NEAR(csvFloat(row.at("diag_pumpDisplacement")),
                0.1166 * csvFloat(row.at("diag_netPlungerStroke")) * std::stof(c.speed) * 1.5 * 1.5,
                1e-3 * csvFloat(row.at("diag_pumpDisplacement")));

    EXPECT_EQ(row.at("sheet_file"), c.id);
    const std::string sheet = fileContent(diagnosedFolder + "/" + c.id + ".svg");
    EXPECT_TRUE(sheet.starts_with("<?xml")) << sheet.substr(0, 80);
    EXPECT_NE(sheet.find("Well " + std::string(c.id) + ": diagnosed pump card, "),
              std::string::npos);
    EXPECT_NE(sheet.find(c.condition), std::string::npos);
    char liquidShown[16];
    std::snprintf(liquidShown, sizeof liquidShown, "%.2f", csvFloat(row.at("diag_liquidFillage")));
    EXPECT_NE(sheet.find("liquid fillage " + std::string(liquidShown)), std::string::npos);

    const auto& second = reread.rows[i];
    EXPECT_EQ(second.at("diag_condition"), c.condition);
    EXPECT_NEAR(csvFloat(second.at("diag_fluidLoad")), csvFloat(row.at("diag_fluidLoad")),
                0.01 * fluidLoad);
    EXPECT_NEAR(csvFloat(second.at("diag_fillage")), csvFloat(row.at("diag_fillage")), 0.01);
  }
}

// A deviated well predicted with its string and survey, diagnosed from its card with both, gives
// back its pump; diagnosed as a vertical well of its rod number it takes the drag for load.
TEST(DiagnoseRun, ADeviatedWellIsReadWithItsSurveyAndString) {
  CardFolderFixture cards;
  writeFile(cards.folder() / "survey.csv",
            "measured_depth,inclination,azimuth\n0,0,0\n1500,0,0\n2100,30,60\n3300,30,60\n"
            "4100,8,60\n5200,8,60\n");
  const std::string columns = std::string(wellColumns) + ",rod_string,survey_file";
  const std::string well =
      "dev,1,5000,4500,1.5,64,10,1,,D,,anchored,,,"
      "1690 0.875 D; 3310 0.75 D,survey.csv";
  TextSource source(columns + "\n" + well + "\n");
  std::ostringstream out, err;
  BatchWaveOptions options{true, cards.folder().path().string()};
  options.surveyFolder = cards.fd();
  ASSERT_EQ(runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {}, options),
            batchEveryRowComputed)
      << err.str() << out.str();
  const auto predicted = parseCsvTable(out.str()).rows.at(0);
  EXPECT_GT(csvFloat(predicted.at("wave_frictionHorsepower")), 0);

  const std::string diagnoseColumns = columns + ",card_file";
  const Outcome withSurvey = diagnose(diagnoseColumns + "\n" + well + ",dev.csv\n", cards.fd());
  const std::string vertical = "dev,1,5000,4500,1.5,64,10,1,76,D,,anchored,,,,,dev.csv";
  const Outcome asVertical = diagnose(diagnoseColumns + "\n" + vertical + "\n", cards.fd());
  const auto row = parseCsvTable(withSurvey.out).rows.at(0);
  const auto plain = parseCsvTable(asVertical.out).rows.at(0);
  ASSERT_EQ(row.at("error"), "");
  ASSERT_EQ(plain.at("error"), "");
  // The liquid stands on the fluid level's true vertical depth.
  const Hole hole({{0, 0, 0}, {1500, 0, 0}, {2100, 30, 60}, {3300, 30, 60}, {4100, 8, 60}});
  const double fluidLoad = 0.34 * 1 * 1.5 * 1.5 * hole.trueVerticalDepth(4500);
  const double gross = csvFloat(predicted.at("wave_grossPlungerStroke"));
  EXPECT_NEAR(csvFloat(row.at("diag_fluidLoad")), fluidLoad, 0.02 * fluidLoad);
  EXPECT_NEAR(csvFloat(row.at("diag_netPlungerStroke")),
              csvFloat(predicted.at("wave_plungerStroke")), 0.02 * gross);
  EXPECT_EQ(row.at("diag_condition"), "full");
  EXPECT_GT(std::fabs(csvFloat(plain.at("diag_fluidLoad")) - fluidLoad), 0.1 * fluidLoad);

  // A survey the diagnosis cannot read is an error row naming the file and its line.
  writeFile(cards.folder() / "bad.csv", "0,0,0\n3000,200,0\n");
  std::string badWell = well;
  badWell.replace(badWell.find("survey.csv"), 10, "bad.csv");
  const Outcome bad = diagnose(diagnoseColumns + "\n" + badWell + ",dev.csv\n", cards.fd());
  EXPECT_NE(parseCsvTable(bad.out).rows.at(0).at("error").find(
                "survey_file \"bad.csv\": line 2: inclination must be within 0 to 180 degrees"),
            std::string::npos)
      << bad.out;
}

// The crank angles of the predicted card, a degree apart from the bottom of the stroke.
struct CardPoints {
  std::vector<std::string> angle, position, load;
};
CardPoints readPoints(const std::string& csv) {
  const CsvTable table = parseCsvTable(csv);
  CardPoints points;
  for (const auto& row : table.rows) {
    points.angle.push_back(row.at("crank_angle"));
    points.position.push_back(row.at("polished_rod_position"));
    points.load.push_back(row.at("polished_rod_load"));
  }
  return points;
}

// A card file gives its readings' crank angles, or their times, or neither (the polished rod
// then moves in simple harmonic motion, as the predictive model's did): each way the same pump.
TEST(DiagnoseRun, ReadsTheTimeBaseAsTheCardFileGivesIt) {
  CardFolderFixture cards;
  const std::string row = wellRow("w", "15", "anchored", "0.7");
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + row + "\n", cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const CardPoints points = readPoints(fileContent(cards.folder() / "w.csv"));
  ASSERT_EQ(points.angle.size(), 360u);

  // 15 strokes a minute: 4 s a stroke, a degree every 1/90 s; a clock that starts at 100 s.
  std::string angles = "crank_angle,position,load\n", times = "time,load,position\n",
              plain = " Load , Position \r\n";
  for (std::size_t i = 0; i < points.angle.size(); ++i) {
    angles += points.angle[i] + "," + points.position[i] + "," + points.load[i] + "\n";
    times += std::to_string(100 + std::stod(points.angle[i]) / 90) + "," + points.load[i] + "," +
             points.position[i] + "\n";
    plain += " " + points.load[i] + " ,\t" + points.position[i] + "\r\n";
  }
  writeFile(cards.folder() / "angles.csv", angles);
  writeFile(cards.folder() / "times.csv", times);
  writeFile(cards.folder() / "plain.csv", plain);
  std::string input = std::string(wellColumns) + ",card_file\n";
  for (const char* file : {"w.csv", "angles.csv", "times.csv", "plain.csv"})
    input += row + "," + file + "\n";
  const Outcome diagnosed = diagnose(input, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), 4u);
  const auto& reference = table.rows[0];
  for (const auto& r : table.rows) {
    SCOPED_TRACE(r.at("card_file"));
    EXPECT_EQ(r.at("error"), "");
    EXPECT_EQ(r.at("diag_condition"), "gas_interference");
    EXPECT_NEAR(csvFloat(r.at("diag_fluidLoad")), csvFloat(reference.at("diag_fluidLoad")),
                0.02 * csvFloat(reference.at("diag_fluidLoad")));
    EXPECT_NEAR(csvFloat(r.at("diag_fillage")), csvFloat(reference.at("diag_fillage")), 0.03);
    EXPECT_NEAR(csvFloat(r.at("diag_fillage")), 0.72, 0.03);
  }
  // The angles themselves are read as given: the same card, the same figures.
  EXPECT_EQ(table.rows[1].at("diag_fillage"), reference.at("diag_fillage"));
}

// A card file as dynamometers export it reads to the same pump as the plain card: headings in
// any case with units in parentheses or brackets, converted; semicolons or tabs; columns the
// diagnosis does not read; positions rounded to a tenth of an inch with jitter, a dwell at the
// bottom or a repeated turning point (the angles from the positions); and the readings given
// backwards, which are turned round with a warning.
TEST(DiagnoseRun, ReadsCardFilesAsDynamometersExportThem) {
  CardFolderFixture cards;
  const std::string row = wellRow("w", "15", "anchored", "0.7");
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + row + "\n", cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const CardPoints points = readPoints(fileContent(cards.folder() / "w.csv"));
  const std::size_t n = points.angle.size();
  ASSERT_EQ(n, 360u);
  auto pos = [&](std::size_t i) { return std::stod(points.position[i]); };
  auto load = [&](std::size_t i) { return std::stod(points.load[i]); };
  auto seconds = [&](std::size_t i) { return std::stod(points.angle[i]) / 90; };
  auto text = [](double x) {
    std::ostringstream s;
    s.precision(10);
    s << x;
    return s.str();
  };
  std::size_t top = 0, bottom = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (pos(i) > pos(top)) top = i;
    if (pos(i) < pos(bottom)) bottom = i;
  }
  // Each file's header, then a line per reading from `line(i)`, over the readings `order` gives.
  auto card = [&](const std::string& header, const std::function<std::string(std::size_t)>& line,
                  const std::vector<std::size_t>& order) {
    std::string t = header + "\n";
    for (std::size_t i : order) t += line(i) + "\n";
    return t;
  };
  std::vector<std::size_t> forwards, backwards, dwell, repeatedTurns;
  for (std::size_t i = 0; i < n; ++i) {
    forwards.push_back(i);
    backwards.push_back(n - 1 - i);
    // Eight readings more at the bottom, the rod standing still; the top and bottom read twice.
    for (int k = 0; k < (i == bottom ? 9 : 1); ++k) dwell.push_back(i);
    for (int k = 0; k < (i == bottom || i == top ? 2 : 1); ++k) repeatedTurns.push_back(i);
  }
  // Rounded to a tenth of an inch after a jitter of up to 0.05 in, alternating in sign.
  auto jittered = [&](std::size_t i) {
    return std::round((pos(i) + (i % 2 == 0 ? 0.05 : -0.05) * ((i * 7) % 10) / 10) * 10) / 10;
  };
  const struct {
    const char* file;
    std::string content;
    const char* warnings;
  } exports[] = {
      {"plain.csv",
       card(
           "position,load", [&](std::size_t i) { return text(pos(i)) + "," + text(load(i)); },
           forwards),
       ""},
      {"units.csv",
       card(
           "Time (s);Load (lbs);Position (in)",
           [&](std::size_t i) {
             return text(seconds(i)) + ";" + text(load(i)) + ";" + text(pos(i));
           },
           forwards),
       ""},
      {"metric.csv",
       card(
           "TIME [ms]\tLoad [kN]\tPosition (m)\tCell temperature",
           [&](std::size_t i) {
             return text(1000 * seconds(i)) + "\t" + text(load(i) * 4.4482216152605e-3) + "\t" +
                    text(pos(i) * 0.0254) + "\t21.5 C";
           },
           forwards),
       ""},
      {"feet.csv",
       card(
           "Sample,Crank Angle (deg),Polished Rod Load (klb),Polished rod position (ft)",
           [&](std::size_t i) {
             return std::to_string(i) + "," + points.angle[i] + "," + text(load(i) / 1000) + "," +
                    text(pos(i) / 12);
           },
           forwards),
       ""},
      {"rounded.csv",
       card(
           "Position (in),Load (lb)",
           [&](std::size_t i) { return text(jittered(i)) + "," + text(load(i)); }, forwards),
       ""},
      {"dwell.csv",
       card(
           "position,load", [&](std::size_t i) { return text(pos(i)) + "," + text(load(i)); },
           dwell),
       ""},
      {"turns.csv",
       card(
           "position,load", [&](std::size_t i) { return text(pos(i)) + "," + text(load(i)); },
           repeatedTurns),
       ""},
      {"reversed.csv",
       card(
           "position,load", [&](std::size_t i) { return text(pos(i)) + "," + text(load(i)); },
           backwards),
       "card_reversed"},
      {"reversed-times.csv",
       card(
           "time,position,load",
           [&](std::size_t i) {
             return text(seconds(n - 1 - i)) + "," + text(pos(i)) + "," + text(load(i));
           },
           backwards),
       "card_reversed"},
  };
  std::string input = std::string(wellColumns) + ",card_file\n";
  for (const auto& e : exports) {
    writeFile(cards.folder() / e.file, e.content);
    input += row + "," + e.file + "\n";
  }
  const Outcome diagnosed = diagnose(input, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), std::size(exports));
  const auto& plain = table.rows[0];
  EXPECT_NEAR(csvFloat(plain.at("diag_fillage")), 0.72, 0.03);
  for (std::size_t i = 0; i < std::size(exports); ++i) {
    const auto& r = table.rows[i];
    SCOPED_TRACE(exports[i].file);
    ASSERT_EQ(r.at("error"), "");
    EXPECT_EQ(r.at("warnings"), exports[i].warnings);
    EXPECT_EQ(r.at("diag_condition"), "gas_interference");
    EXPECT_NEAR(csvFloat(r.at("diag_fluidLoad")), csvFloat(plain.at("diag_fluidLoad")),
                0.02 * csvFloat(plain.at("diag_fluidLoad")));
    EXPECT_NEAR(csvFloat(r.at("diag_grossPlungerStroke")),
                csvFloat(plain.at("diag_grossPlungerStroke")), 0.5);
    EXPECT_NEAR(csvFloat(r.at("diag_fillage")), csvFloat(plain.at("diag_fillage")), 0.03);
    EXPECT_NEAR(csvFloat(r.at("diag_polishedRodHorsepower")),
                csvFloat(plain.at("diag_polishedRodHorsepower")),
                0.01 * csvFloat(plain.at("diag_polishedRodHorsepower")));
  }
}

// What the card and the row say of each other: a card whose stroke is not the unit's or the
// row's, a time card whose own speed is not the row's, a load cell's offset are diagnosed with a
// warning; a figure beyond the float range, a damping above 1 and a speed the string cannot
// follow are error rows; a blank stroke_length takes the card's.
TEST(DiagnoseRun, ChecksTheCardAgainstTheRowAndWarns) {
  CardFolderFixture cards;
  // The worked example's card at 15 strokes/min, and one pumped at 14.5.
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("w", "15", "anchored", "") + "\n" +
                  wellRow("s", "14.5", "anchored", "") + "\n",
              cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const CardPoints points = readPoints(fileContent(cards.folder() / "w.csv"));
  const CardPoints slower = readPoints(fileContent(cards.folder() / "s.csv"));
  auto write = [&](const char* file, const std::string& header,
                   const std::function<std::string(std::size_t)>& line) {
    std::string t = header + "\n";
    for (std::size_t i = 0; i < points.angle.size(); ++i) t += line(i) + "\n";
    writeFile(cards.folder() / file, t);
  };
  auto scaled = [&](std::size_t i, double position, double load, double offset) {
    return points.angle[i] + "," + std::to_string(std::stod(points.position[i]) * position) + "," +
           std::to_string(std::stod(points.load[i]) * load + offset);
  };
  write("short.csv", "crank_angle,position,load",
        [&](std::size_t i) { return scaled(i, 0.95, 1, 0); });
  write("offset.csv", "crank_angle,position,load",
        [&](std::size_t i) { return scaled(i, 1, 1, 2000); });
  write("huge.csv", "crank_angle,position,load",
        [&](std::size_t i) { return scaled(i, 1, 1e36, 0); });
  // Read at 14.5 strokes/min: a stroke in 60 / 14.5 s.
  write("slow.csv", "time,position,load", [&](std::size_t i) {
    return std::to_string(std::stod(slower.angle[i]) / 360 * 60 / 14.5) + "," + slower.position[i] +
           "," + slower.load[i];
  });
  const std::string header = std::string(wellColumns) + ",pumping_unit,card_file\n";
  // The worked example's well with its stroke, damping and speed, a unit and a card.
  auto row = [](const char* id, const char* stroke, const char* speed, const char* damping,
                const char* unit, const char* card) {
    return std::string(id) + ",1,5000,4500,1.5," + stroke + "," + speed + ",1,76,D,,anchored," +
           damping + ",," + unit + "," + card + "\n";
  };
  const struct {
    std::string row;
    const char* warnings;  // of a diagnosed row
    const char* error;     // of an error row, after "line N: "
  } rows[] = {
      {row("plain", "64", "15", "", "", "w.csv"), "", nullptr},
      {row("blank-stroke", "", "15", "", "", "w.csv"), "", nullptr},
      {row("short", "64", "15", "", "", "short.csv"),
       "position_scale_suspected (card 60.8 in, stroke_length 64 in)", nullptr},
      {row("unit", "", "15", "", "C-114D-133-54", "w.csv"),
       "stroke_differs_from_unit (card 64 in, unit 55.53 in)", nullptr},
      {row("slow", "64", "15", "", "", "slow.csv"), "speed_differs (card 14.5 strokes/min)",
       nullptr},
      {row("offset", "64", "15", "", "", "offset.csv"), "load_offset_suspected (about +2", nullptr},
      {row("huge", "64", "15", "", "", "huge.csv"), nullptr,
       "the figures of this card lie outside the range of the calculation"},
      {row("damped", "64", "15", "100", "", "w.csv"), nullptr,
       "the damping factor must be at most 1"},
      {row("fast", "64", "60", "", "", "w.csv"), nullptr,
       "the pumping speed of 60 strokes/min is not below the rod string's natural frequency"},
  };
  std::string input = header;
  for (const auto& r : rows) input += r.row;
  const Outcome run = diagnose(input, cards.fd());
  EXPECT_EQ(run.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(run.out);
  ASSERT_EQ(table.rows.size(), std::size(rows));
  const auto& plain = table.rows[0];
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = table.rows[i];
    SCOPED_TRACE(r.at("id"));
    if (rows[i].error != nullptr) {
      EXPECT_TRUE(r.at("error").starts_with("line " + std::to_string(i + 2) + ": " + rows[i].error))
          << r.at("error");
      EXPECT_EQ(r.at("diag_fluidLoad"), "");
      continue;
    }
    ASSERT_EQ(r.at("error"), "");
    EXPECT_TRUE(r.at("warnings").starts_with(rows[i].warnings)) << r.at("warnings");
    if (std::string(rows[i].warnings).empty()) {
      EXPECT_EQ(r.at("warnings"), "");
    }
  }
  // The stroke left blank is the card's: the same diagnosis.
  EXPECT_EQ(table.rows[1].at("diag_fluidLoad"), plain.at("diag_fluidLoad"));
  EXPECT_EQ(table.rows[1].at("diag_liquidFillage"), plain.at("diag_liquidFillage"));
  // The slow card is timed by its own clock, at its own speed: the fluid load 0.34 G D^2 H the
  // model had, as the plain card gives it.
  for (const std::size_t i : {std::size_t{0}, std::size_t{4}})
    EXPECT_NEAR(csvFloat(table.rows[i].at("diag_fluidLoad")), 0.34 * 1.5 * 1.5 * 4500,
                0.02 * 0.34 * 1.5 * 1.5 * 4500);
  // The offset is the added 2000 lb, read off the pump card's lower line.
  const std::string offset = table.rows[5].at("warnings");
  const std::size_t about = offset.find("about ");
  ASSERT_NE(about, std::string::npos);
  EXPECT_NEAR(std::stod(offset.substr(about + 6)), 2000, 100);
}

// The fluid load read with the heads on either side of the pump gives the intake pressure the
// model had and the liquid over the pump: 500 ft of it in the worked example's annulus, under
// 50 psi of casing head, with 200 psi on the tubing.
TEST(DiagnoseRun, TheFluidLoadGivesTheIntakePressureAndTheFluidOverThePump) {
  CardFolderFixture cards;
  const std::string header = std::string(wellColumns) + ",tubing_pressure,casing_pressure";
  const char* heads[] = {",0,0", ",200,50"};
  std::string wells = header + "\n";
  std::string measured = header + ",card_file\n";
  for (int i = 0; i < 2; ++i) {
    const std::string row = wellRow("h" + std::to_string(i), "15", "anchored", "") + heads[i];
    wells += row + "\n";
    measured += row + ",h" + std::to_string(i) + ".csv\n";
  }
  const Outcome predicted = predict(wells, cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const auto predictions = byId(parseCsvTable(predicted.out));
  const Outcome diagnosed = diagnose(measured, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), 2u);
  const double area = std::numbers::pi * 1.5 * 1.5 / 4;
  for (const auto& r : table.rows) {
    SCOPED_TRACE(r.at("id"));
    const auto& p = predictions.at(r.at("id"));
    // The fluid load is read within 2 %: the intake pressure within 2 % of Fo / Ap.
    const double spread =
        0.02 * (csvFloat(p.at("wave_dischargePressure")) - csvFloat(p.at("wave_intakePressure")));
    EXPECT_NEAR(csvFloat(r.at("diag_pumpIntakePressure")), csvFloat(p.at("wave_intakePressure")),
                spread);
    EXPECT_NEAR(csvFloat(r.at("diag_fluidOverPump")), 500, spread / 0.433);
  }
  // 200 psi more on the tubing lifts the fluid load by 200 Ap, not the intake pressure.
  EXPECT_NEAR(
      csvFloat(table.rows[1].at("diag_fluidLoad")) - csvFloat(table.rows[0].at("diag_fluidLoad")),
      150 * area, 0.02 * csvFloat(table.rows[0].at("diag_fluidLoad")));
}

// Damping "auto" is found from the card.  On full pumps' cards the model made at damping 0.1 and
// 0.3 the damping found is the model's, and the pump read with it has the model's fluid load
// (within 3 %: a damping 0.006 off moves the load lines by 2 %).  A gassy barrel's pump card
// holds the gas's compression work besides Fo Sn, which the balance takes for too little
// damping: the damping found lies above the model's.
TEST(DiagnoseRun, DampingAutoFindsTheDampingTheCardWasMadeWith) {
  CardFolderFixture cards;
  const struct {
    const char* id;
    const char* damping;
    const char* fillage;
  } wells[] = {
      {"full-0.1", "0.1", ""},
      {"full-0.3", "0.3", ""},
      {"gas-0.1", "0.1", "0.7"},
      {"gas-0.3", "0.3", "0.7"},
  };
  auto row = [](const auto& w, const char* damping) {
    return std::string(w.id) + ",1,5000,4500,1.5,64,15,1,76,D,,anchored," + damping + "," +
           w.fillage;
  };
  std::string input = std::string(wellColumns) + "\n";
  std::string measured = std::string(wellColumns) + ",card_file\n";
  for (const auto& w : wells) {
    input += row(w, w.damping) + "\n";
    measured += row(w, "auto") + "," + w.id + ".csv\n";
  }
  const Outcome predicted = predict(input, cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const auto predictions = byId(parseCsvTable(predicted.out));
  const Outcome diagnosed = diagnose(measured, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), std::size(wells));
  for (std::size_t i = 0; i < std::size(wells); ++i) {
    const auto& r = table.rows[i];
    SCOPED_TRACE(wells[i].id);
    ASSERT_EQ(r.at("error"), "");
    const auto& p = predictions.at(wells[i].id);
    const double found = csvFloat(r.at("diag_damping"));
    const double made = std::stod(wells[i].damping);
    std::printf("%s: damping found %.3f, fluid load %s\n", wells[i].id, found,
                r.at("diag_fluidLoad").c_str());
    // The work balances where the damping was found.
    const double work = csvFloat(r.at("diag_pumpHorsepower")) * 12 * 33000 / 15;
    EXPECT_NEAR(work, csvFloat(r.at("diag_fluidLoad")) * csvFloat(r.at("diag_netPlungerStroke")),
                0.002 * work);
    if (std::string(wells[i].fillage).empty()) {
      EXPECT_NEAR(found, made, 0.01);
      EXPECT_NEAR(csvFloat(r.at("diag_fluidLoad")), 0.34 * 1.5 * 1.5 * 4500, 0.03 * 3442.5);
      const double gross = csvFloat(p.at("wave_grossPlungerStroke"));
      EXPECT_NEAR(csvFloat(r.at("diag_netPlungerStroke")), csvFloat(p.at("wave_plungerStroke")),
                  0.02 * gross);
    } else {
      EXPECT_GT(found, made);
    }
  }
}

// A heading's unit the diagnosis does not know is refused, naming the line, the column and the
// units it takes.
TEST(DiagnoseRun, AnUnknownUnitInACardHeadingIsAnErrorRow) {
  CardFolderFixture cards;
  writeFile(cards.folder() / "furlongs.csv", "Position (furlong),Load (lb)\n0,1\n");
  writeFile(cards.folder() / "stone.csv", "Position (in);Load [st]\n0;1\n");
  const std::string row = wellRow("w", "15", "anchored", "");
  const Outcome run = diagnose(
      std::string(wellColumns) + ",card_file\n" + row + ",furlongs.csv\n" + row + ",stone.csv\n",
      cards.fd());
  EXPECT_EQ(run.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(run.out);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].at("error"),
            "line 2: card file \"furlongs.csv\": line 1: column 1: no unit \"furlong\" for "
            "position (in, inch, inches, ft, m, cm, mm)");
  EXPECT_EQ(table.rows[1].at("error"),
            "line 3: card file \"stone.csv\": line 1: column 2: no unit \"st\" for load (lb, lbs, "
            "lbf, klb, klbs, N, kN)");
  EXPECT_EQ(table.rows[0].at("warnings"), "");
}

// A row's pumping unit times a card file that gives positions and loads alone, as it drove the
// predicted card: the unit's stroke and unit type fill the blanks, and the pump the model had is
// read back.  The same card in simple harmonic motion reads another pump.
TEST(DiagnoseRun, ARowsPumpingUnitGivesTheAnglesOfACardWithoutThem) {
  CardFolderFixture cards;
  const std::string header = std::string(wellColumns) + ",pumping_unit,crank_hole";
  const struct {
    const char* id;
    const char* fillage;
    const char* unit;
    const char* hole;
    const char* condition;
  } wells[] = {
      {"c114-full", "", "C-114D-133-54", "1", "full"},
      {"c114-gas", "0.7", "C-114D-133-54", "", "gas_interference"},
      {"p57-gas", "0.8", "C-P57D-76-54", "2", "gas_interference"},
  };
  // The worked example's well, its stroke and unit type left to the unit.
  auto row = [](const auto& w) {
    return std::string(w.id) + ",,5000,4500,1.5,,15,1,76,D,,anchored,," + w.fillage + "," + w.unit +
           "," + w.hole;
  };
  std::string input = header + "\n";
  for (const auto& w : wells) input += row(w) + "\n";
  const Outcome predicted = predict(input, cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err << predicted.out;
  const auto predictions = byId(parseCsvTable(predicted.out));

  // Each card reduced to its positions and loads; beside it the same readings with their angles.
  std::string diagnosis = header + ",card_file\n";
  std::string harmonic = std::string(wellColumns) + ",card_file\n";
  for (const auto& w : wells) {
    const CardPoints points =
        readPoints(fileContent(cards.folder() / (std::string(w.id) + ".csv")));
    ASSERT_EQ(points.position.size(), 360u);
    std::string reduced = "position,load\n";
    for (std::size_t i = 0; i < points.position.size(); ++i)
      reduced += points.position[i] + "," + points.load[i] + "\n";
    writeFile(cards.folder() / (std::string(w.id) + "-pl.csv"), reduced);
    diagnosis += row(w) + "," + w.id + "-pl.csv\n";
    diagnosis += row(w) + "," + w.id + ".csv\n";
    const auto& p = predictions.at(w.id);
    // Both units are Class I.
    harmonic += std::string(w.id) + ",1,5000,4500,1.5," + p.at("wave_strokeLength") +
                ",15,1,76,D,,anchored,," + w.fillage + "," + w.id + "-pl.csv\n";
  }
  const Outcome diagnosed = diagnose(diagnosis, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.err << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), 2 * std::size(wells));
  const Outcome inHarmonicMotion = diagnose(harmonic, cards.fd());
  ASSERT_EQ(inHarmonicMotion.status, batchEveryRowComputed) << inHarmonicMotion.out;
  const CsvTable harmonicTable = parseCsvTable(inHarmonicMotion.out);

  const double fluidLoad = 0.34 * 1 * 1.5 * 1.5 * 4500;
  for (std::size_t i = 0; i < std::size(wells); ++i) {
    const auto& w = wells[i];
    SCOPED_TRACE(w.id);
    const auto& p = predictions.at(w.id);
    const auto& timed = table.rows[2 * i];
    const auto& withAngles = table.rows[2 * i + 1];
    ASSERT_EQ(timed.at("error"), "");
    ASSERT_EQ(withAngles.at("error"), "");
    // The unit's blanks are echoed as the row left them.
    EXPECT_EQ(timed.at("stroke_length"), "");
    const double gross = csvFloat(p.at("wave_grossPlungerStroke"));
    const double net = csvFloat(p.at("wave_plungerStroke"));
    EXPECT_NEAR(csvFloat(timed.at("diag_fluidLoad")), fluidLoad, 0.02 * fluidLoad);
    EXPECT_NEAR(csvFloat(timed.at("diag_grossPlungerStroke")), gross, 0.02 * gross);
    EXPECT_NEAR(csvFloat(timed.at("diag_netPlungerStroke")), net, 0.02 * gross);
    EXPECT_NEAR(csvFloat(timed.at("diag_fillage")), net / gross, 0.03);
    EXPECT_EQ(timed.at("diag_condition"), w.condition);
    // The unit's angles are the card's own to a fraction of a degree: the same pump either way.
    EXPECT_NEAR(csvFloat(timed.at("diag_fluidLoad")), csvFloat(withAngles.at("diag_fluidLoad")),
                0.002 * fluidLoad);
    EXPECT_NEAR(csvFloat(timed.at("diag_fillage")), csvFloat(withAngles.at("diag_fillage")), 0.005);
    const auto& shm = harmonicTable.rows[i];
    EXPECT_GT(std::fabs(csvFloat(shm.at("diag_fluidLoad")) - fluidLoad), 0.05 * fluidLoad);
    std::printf(
        "%-10s fillage predicted %.3f, unit %.3f, angles %.3f, harmonic %.3f; Fo unit %s, "
        "harmonic %s\n",
        w.id, net / gross, csvFloat(timed.at("diag_fillage")),
        csvFloat(withAngles.at("diag_fillage")), csvFloat(shm.at("diag_fillage")),
        timed.at("diag_fluidLoad").c_str(), shm.at("diag_fluidLoad").c_str());
  }
}

// A card measured on a unit turned against its usual direction is timed by the unit turned the
// way the row's crank_rotation says: so timed it gives back its pump; timed the usual way, a
// card of the same positions and loads shows another.
TEST(DiagnoseRun, ARowsCrankRotationTimesTheCardAsTheUnitTurns) {
  CardFolderFixture cards;
  const std::string header = std::string(wellColumns) + ",pumping_unit,crank_hole,crank_rotation";
  const std::string well = ",,5000,4500,1.5,,15,1,76,D,,anchored,,,M-114D-143-64,,";
  const Outcome predicted =
      predict(header + "\nturned" + well + "clockwise\n", cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err << predicted.out;
  const CardPoints points = readPoints(fileContent(cards.folder() / "turned.csv"));
  std::string reduced = "position,load\n";
  for (std::size_t i = 0; i < points.position.size(); ++i)
    reduced += points.position[i] + "," + points.load[i] + "\n";
  writeFile(cards.folder() / "turned-pl.csv", reduced);

  std::string input = header + ",card_file\n";
  for (const char* rotation : {"clockwise", "", "counterclockwise"})
    input += std::string("d") + well + rotation + ",turned-pl.csv\n";
  const Outcome diagnosed = diagnose(input, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.err << diagnosed.out;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), 3u);
  const double fluidLoad = 0.34 * 1 * 1.5 * 1.5 * 4500;
  const auto& turned = table.rows[0];
  EXPECT_NEAR(csvFloat(turned.at("diag_fluidLoad")), fluidLoad, 0.02 * fluidLoad);
  EXPECT_EQ(turned.at("diag_condition"), "full");
  // Blank is the front-mounted unit's usual counterclockwise turn, and the wrong timing.
  EXPECT_EQ(table.rows[1].at("diag_fluidLoad"), table.rows[2].at("diag_fluidLoad"));
  EXPECT_GT(std::fabs(csvFloat(table.rows[1].at("diag_fluidLoad")) - fluidLoad), 0.03 * fluidLoad)
      << table.rows[1].at("diag_fluidLoad");

  const Outcome refused =
      diagnose(header + ",card_file\nd" + well + "backwards,turned-pl.csv\n", cards.fd());
  EXPECT_EQ(refused.status, batchSomeRowFailed);
  EXPECT_EQ(parseCsvTable(refused.out).rows.at(0).at("error"),
            "line 2: crank_rotation must be clockwise or counterclockwise: backwards");
}

// A unit the catalog lacks, a crank hole the unit lacks or a stroke the unit does not give is an
// error row naming the column, before the card file is opened.
TEST(DiagnoseRun, AUnitItCannotUseIsAnErrorRowNamingTheColumn) {
  CardFolderFixture cards;
  const struct {
    const char* strokeUnitHole;  // stroke_length,pumping_unit,crank_hole
    const char* error;           // after "line N: "
  } rows[] = {
      {",C-999D-133-54,",
       "pumping_unit: no pumping unit C-999D-133-54 in the catalog (rodpump --units lists the "
       "catalog)"},
      {",C-25D-67-30,3", "crank_hole: C-25D-67-30 has crank holes 1 to 2, not 3"},
      {",C-114D-133-54,5", "crank_hole: C-114D-133-54 has crank holes 1 to 4, not 5"},
      {",C-114D-133-54,6", "crank_hole must be a whole number from 1 to 5: 6"},
      {",C-114D-133-54,1.5", "crank_hole must be a whole number from 1 to 5: 1.5"},
      {"64,,2", "crank_hole needs a pumping_unit"},
      {"64,C-114D-133-54,1",
       "stroke_length 64 in is more than 1 % off the 55.534348 in stroke of C-114D-133-54 on "
       "crank hole 1"},
  };
  std::string input =
      std::string(
          "id,unit_type,pump_depth,fluid_level,plunger_diameter,strokes_per_minute,"
          "specific_gravity,rod_number,rod_type,tubing,stroke_length,pumping_unit,crank_hole,"
          "card_file") +
      "\n";
  for (const auto& r : rows)
    input +=
        std::string("w,1,5000,4500,1.5,15,1,76,D,anchored,") + r.strokeUnitHole + ",missing.csv\n";
  const Outcome run = diagnose(input, cards.fd());
  EXPECT_EQ(run.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(run.out);
  ASSERT_EQ(table.rows.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].strokeUnitHole);
    const std::string& error = table.rows[i].at("error");
    EXPECT_TRUE(error.starts_with("line " + std::to_string(i + 2) + ": " + rows[i].error)) << error;
    EXPECT_EQ(table.rows[i].at("diag_condition"), "");
  }
}

// A card that cannot be read is an error row naming the card file and its line; the other
// wells are diagnosed.
TEST(DiagnoseRun, ACardItCannotReadIsAnErrorRowNamingTheFileAndLine) {
  CardFolderFixture cards;
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("w", "15", "anchored", "") + "\n",
              cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const CardPoints points = readPoints(fileContent(cards.folder() / "w.csv"));
  auto card = [&](std::size_t count, const std::function<std::string(std::size_t)>& line) {
    std::string text = "crank_angle,position,load\n";
    for (std::size_t i = 0; i < count; ++i) text += line(i) + "\n";
    return text;
  };
  auto point = [&](std::size_t i) {
    return points.angle[i] + "," + points.position[i] + "," + points.load[i];
  };
  const struct {
    const char* file;
    std::string content;  // none: no such file
    std::string error;    // after "line N: " of the wells' file
  } cases[] = {
      {"missing.csv", "", "card file \"missing.csv\": cannot open it: No such file or directory"},
      {"quote.csv", card(360, [&](std::size_t i) { return i == 4 ? "4,0.3\"x,1" : point(i); }),
       "card file \"quote.csv\": line 6: a quote inside a field that is not quoted"},
      {"word.csv", card(360, [&](std::size_t i) { return i == 7 ? "7,0.4,heavy" : point(i); }),
       "card file \"word.csv\": line 9: load is not a number: \"heavy\""},
      {"short-row.csv", card(360, [&](std::size_t i) { return i == 2 ? "2,0.1" : point(i); }),
       "card file \"short-row.csv\": line 4: the row has 2 fields, the header 3"},
      {"backwards.csv", card(360, [&](std::size_t i) { return point(i == 10 ? 8 : i); }),
       "card file \"backwards.csv\": line 12: the crank angle does not exceed the one before it"},
      {"few.csv", card(40, [&](std::size_t i) { return point(9 * i); }),
       "card file \"few.csv\": lines 2 to 41: the card has 40 points; a stroke needs at least 50"},
      {"open.csv",
       card(360,
            [&](std::size_t i) {
              return points.angle[i] + "," + points.position[i] + "," +
                     std::to_string(std::stod(points.load[i]) + 10.0 * i);
            }),
       "card file \"open.csv\": lines 2 to 361: the card does not close"},
      {"no-load.csv", "crank_angle,position,weight\n0,0,1\n",
       "card file \"no-load.csv\": line 1: the header needs a position and a load column"},
      {"empty.csv", "\n\n", "card file \"empty.csv\": the file is empty"},
  };
  std::string input = std::string(wellColumns) + ",card_file\n" +
                      wellRow("good", "15", "anchored", "") + ",w.csv\n";
  for (const auto& c : cases) {
    if (!c.content.empty()) writeFile(cards.folder() / c.file, c.content);
    input += wellRow(c.file, "15", "anchored", "") + "," + c.file + "\n";
  }
  std::filesystem::create_directory(cards.folder() / "folder.csv");
  input += wellRow("folder", "15", "anchored", "") + ",folder.csv\n";
  input += wellRow("blank", "15", "anchored", "") + ", \n";

  const Outcome diagnosed = diagnose(input, cards.fd());
  EXPECT_EQ(diagnosed.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), std::size(cases) + 3);
  EXPECT_EQ(table.rows[0].at("error"), "");
  EXPECT_EQ(table.rows[0].at("diag_condition"), "full");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& row = table.rows[i + 1];
    SCOPED_TRACE(cases[i].file);
    const std::string lead = "line " + std::to_string(i + 3) + ": ";
    EXPECT_TRUE(row.at("error").starts_with(lead + cases[i].error)) << row.at("error");
    EXPECT_EQ(row.at("diag_fluidLoad"), "");
    EXPECT_EQ(row.at("diag_condition"), "");
  }
  const std::size_t folderLine = std::size(cases) + 3;
  EXPECT_EQ(
      table.rows[std::size(cases) + 1].at("error"),
      "line " + std::to_string(folderLine) + ": card file \"folder.csv\": not a regular file");
  EXPECT_EQ(table.rows[std::size(cases) + 2].at("error"),
            "line " + std::to_string(folderLine + 1) + ": no card_file given");
  EXPECT_NE(diagnosed.err.find("rows with an error: " + std::to_string(std::size(cases) + 2) +
                               " of " + std::to_string(std::size(cases) + 3) +
                               " data records, the first on line 3"),
            std::string::npos)
      << diagnosed.err;
}

// A card file is read up to its byte limit and no further: blank lines past
// it (which hold no reading to count) make it an error row, as does a file
// whose size alone passes it, refused before a byte is read.
TEST(DiagnoseRun, ACardFileBeyondItsByteLimitIsAnErrorRow) {
  CardFolderFixture cards;
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("w", "15", "anchored", "") + "\n",
              cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const std::string card = fileContent(cards.folder() / "w.csv") + std::string(5000, '\n');
  writeFile(cards.folder() / "padded.csv", card);
  writeFile(cards.folder() / "longer.csv", card + "\n");
  CardFileReading reading;
  std::string error;
  EXPECT_TRUE(readCardFile(cards.fd(), "padded.csv", 15, nullptr, reading, error, card.size()))
      << error;
  EXPECT_EQ(reading.card.position.size(), 360u);
  EXPECT_FALSE(readCardFile(cards.fd(), "longer.csv", 15, nullptr, reading, error, card.size()));
  EXPECT_EQ(error, "card file \"longer.csv\": larger than " + std::to_string(card.size()) +
                       " bytes, the most a card file may hold");
  EXPECT_TRUE(reading.card.position.empty()) << "nothing of the card is kept";

  // Through a run, at the limit of every run: a sparse file one byte beyond 64 MiB.
  const int huge =
      ::open((cards.folder() / "huge.csv").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(huge, 0);
  EXPECT_EQ(::ftruncate(huge, static_cast<off_t>(maximumCardFileBytes + 1)), 0);
  ::close(huge);
  const Outcome diagnosed =
      diagnose(std::string(wellColumns) + ",card_file\n" + wellRow("huge", "15", "anchored", "") +
                   ",huge.csv\n" + wellRow("w", "15", "anchored", "") + ",w.csv\n",
               cards.fd());
  EXPECT_EQ(diagnosed.status, batchSomeRowFailed) << diagnosed.err;
  const CsvTable table = parseCsvTable(diagnosed.out);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].at("error"),
            "line 2: card file \"huge.csv\": larger than 64 MiB (67108864 bytes), the most a card "
            "file may hold");
  EXPECT_EQ(table.rows[0].at("diag_fluidLoad"), "");
  EXPECT_EQ(table.rows[1].at("error"), "") << "the next well is diagnosed";
}

// Sheets into the folder of the measured cards: a well whose card is under
// its sheet's points name is diagnosed, but neither of its files is written
// (a 100000-reading card would otherwise be cut to the 361 lines of the
// points, and a second run diagnose those); the other wells' sheets are.
TEST(DiagnoseRun, ASheetNeverReplacesTheCardItDiagnoses) {
  TemporaryDirectory folder;
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("m1", "15", "anchored", "") + "\n" +
                  wellRow("p", "12", "anchored", "") + "\n",
              folder.path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const std::string card = fileContent(folder.path() / "m1.csv");
  std::filesystem::rename(folder.path() / "p.csv", folder.path() / "card-of-m2.csv");
  std::filesystem::remove(folder.path() / "m1.svg");
  std::filesystem::remove(folder.path() / "p.svg");
  const std::string wells = std::string(wellColumns) + ",card_file\n" +
                            wellRow("m1", "15", "anchored", "") + ",m1.csv\n" +
                            wellRow("m2", "12", "anchored", "") + ",card-of-m2.csv\n";
  writeFile(folder.path() / "measured.csv", wells);
  std::ostringstream out, err;
  const int status = runDiagnosisOnFile(folder / "measured.csv", out, err,
                                        DiagnoseOptions{folder.path().string()});
  EXPECT_EQ(status, batchCannotRun);
  EXPECT_TRUE(err.str().ends_with(
      "\nrodpump: " + (folder / "measured.csv") +
      ": 2 card files not written; the first: not writing the card file " + (folder / "m1.csv") +
      ": it is the card file \"m1.csv\" of line 2, which this run reads\n"))
      << err.str();
  EXPECT_EQ(fileContent(folder.path() / "m1.csv"), card) << "the measured card is kept";
  const CsvTable table = parseCsvTable(out.str());
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].at("error"), "");
  EXPECT_EQ(table.rows[0].at("diag_condition"), "full") << "the well keeps its diagnosis";
  EXPECT_EQ(table.rows[0].at("sheet_file"), "");
  EXPECT_EQ(table.rows[1].at("sheet_file"), "m2");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "m1.svg"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "m2.svg"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "m2.csv"));
}

// Batch rows with their cards read by the diagnosis: its error and warnings
// columns are written once, in their places, the batch figures pass on beside the diagnosis.
TEST(DiagnoseRun, BatchRowsWithTheirCardsAreDiagnosedWithOneErrorColumn) {
  CardFolderFixture cards;
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("w", "15", "anchored", "") + "\n",
              cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  // card_file names the cards without their extension: the points under that name.
  writeFile(cards.folder() / "w", fileContent(cards.folder() / "w.csv"));
  const Outcome diagnosed = diagnose(predicted.out, cards.fd());
  ASSERT_EQ(diagnosed.status, batchEveryRowComputed) << diagnosed.err;
  const CsvTable table = parseCsvTable(diagnosed.out);
  EXPECT_EQ(std::count(table.names.begin(), table.names.end(), "error"), 1);
  EXPECT_EQ(std::count(table.names.begin(), table.names.end(), "warnings"), 1);
  EXPECT_EQ(std::count(table.names.begin(), table.names.end(), "card_file"), 1);
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].at("error"), "");
  EXPECT_EQ(table.rows[0].at("diag_condition"), "full");
  EXPECT_EQ(table.rows[0].at("wave_peakLoad"),
            parseCsvTable(predicted.out).rows[0].at("wave_peakLoad"))
      << "the prediction passes on beside the diagnosis";
  EXPECT_TRUE(diagnosed.err.starts_with(
      "rodpump: wells.csv: line 1: rodpump's own output read back: its columns \"error\" and "
      "\"warnings\" are written anew by this run, each once, in their places\n"))
      << diagnosed.err;
}

// The well's own columns are batch mode's: a row they do not read is an error row before any
// card is opened; a header without card_file, or with a near miss of it, runs nothing.
TEST(DiagnoseRun, TheWellColumnsAreReadAsInBatchMode) {
  CardFolderFixture cards;
  const std::string header = std::string(wellColumns) + ",card_file\n";
  const Outcome badRow =
      diagnose(header + "x,1,5000,4500,1.5,64,15,1,76,Q,,anchored,,,missing.csv\n" +
                   "y,1,5000,4500,1.5,64,15,1,76,D,,anchored,-1,,missing.csv\n",
               cards.fd());
  EXPECT_EQ(badRow.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(badRow.out);
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_TRUE(table.rows[0].at("error").starts_with("line 2: rod_type"))
      << table.rows[0].at("error");
  EXPECT_EQ(table.rows[1].at("error"), "line 3: damping must be 0 or above: -1");

  const struct {
    std::string header;
    std::string message;
  } refused[] = {
      {std::string(wellColumns) + "\n", "rodpump: wells.csv: line 1: "},
      {std::string(wellColumns) + ",card_fle\n", "did you mean \"card_file\"?"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.header);
    const Outcome run =
        diagnose(c.header + wellRow("w", "15", "anchored", "") + ",w.csv\n", cards.fd());
    EXPECT_EQ(run.status, batchCannotRun);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("card_file"), std::string::npos) << run.err;
  }
}

// With --metric the wells' figures are read and the diagnosis's written in
// metric units, the card files in the units their headers name: the same
// wells in metres and millimetres give the imperial diagnosis converted.
TEST(DiagnoseRun, MetricWellsGiveTheImperialDiagnosisConverted) {
  CardFolderFixture cards;
  const std::string header = std::string(wellColumns) + ",card_file\n";
  const Outcome predicted =
      predict(std::string(wellColumns) + "\n" + wellRow("gas", "15", "anchored", "0.7") + "\n",
              cards.folder().path().string());
  ASSERT_EQ(predicted.status, batchEveryRowComputed) << predicted.err;
  const Outcome imperial =
      diagnose(header + wellRow("gas", "15", "anchored", "0.7") + ",gas.csv\n", cards.fd());
  // 5000 ft, 4500 ft, 1.5 in and 64 in.
  TextSource metricInput(header +
                         "gas,1,1524,1371.6,38.1,1625.6,15,1,76,D,,anchored,,0.7,gas.csv\n");
  std::ostringstream out, err;
  DiagnoseOptions options;
  options.units = UnitSystem::metric;
  ASSERT_EQ(runDiagnosis(metricInput, "wells.csv", cards.fd(), out, err, options),
            batchEveryRowComputed)
      << out.str();
  const auto i = parseCsvTable(imperial.out).rows.at(0);
  const auto m = parseCsvTable(out.str()).rows.at(0);
  const struct {
    const char* column;
    double factor;
  } figures[] = {
      {"diag_fluidLoad", 4.4482216152605e-3},
      {"diag_grossPlungerStroke", 25.4},
      {"diag_netPlungerStroke", 25.4},
      {"diag_fillage", 1},
      {"diag_pumpDisplacement", 0.158987294928},
      {"diag_peakLoad", 4.4482216152605e-3},
      {"diag_polishedRodHorsepower", 0.74569987158227},
  };
  for (const auto& f : figures) {
    const double expected = csvFloat(i.at(f.column)) * f.factor;
    EXPECT_NEAR(csvFloat(m.at(f.column)), expected, 2e-5 * std::abs(expected)) << f.column;
  }
  EXPECT_EQ(m.at("diag_condition"), i.at("diag_condition"));
  EXPECT_EQ(m.at("pump_depth"), "1524");
}

}  // namespace
}  // namespace rodpump
