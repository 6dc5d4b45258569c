#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "cards/card_sheet.h"
#include "csv_table.h"
#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "temporary_directory.h"
#include "text_source.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {

// Batch runs with the wave model, through the library: its columns after the
// RP 11L ones, the rows it cannot solve, and the card files.
namespace {

constexpr const char* wellHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing";
const std::string waveHeader = std::string(wellHeader) + ",damping,pump_fillage";

// The wave columns and the figure of the solver's result each should hold.
struct WaveFigure {
  const char* column;
  float WaveResult::*figure;
};
constexpr WaveFigure waveFigures[] = {
    {"wave_peakLoad", &WaveResult::peakLoad},
    {"wave_minimumLoad", &WaveResult::minimumLoad},
    {"wave_peakTorque", &WaveResult::peakTorque},
    {"wave_polishedRodHorsepower", &WaveResult::polishedRodHorsepower},
    {"wave_grossPlungerStroke", &WaveResult::grossPlungerStroke},
    {"wave_plungerStroke", &WaveResult::netPlungerStroke},
    {"wave_pumpDisplacement", &WaveResult::pumpDisplacement},
    {"wave_maximumStress", &WaveResult::maximumStress},
    {"wave_minimumStress", &WaveResult::minimumStress},
};

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome runWave(const std::string& input, const std::string& cards = "",
                BatchParallelism parallelism = {}) {
  TextSource source(input, 4096);
  std::ostringstream out, err;
  const int status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit, parallelism,
                              BatchWaveOptions{true, cards});
  return {status, out.str(), err.str()};
}

Outcome runWithoutWave(const std::string& input) {
  TextSource source(input);
  std::ostringstream out, err;
  const int status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit);
  return {status, out.str(), err.str()};
}

// The hand-calculation case with the given speed and unit type, then damping and fillage.
std::string handRow(const std::string& id, const std::string& speed, const std::string& damping,
                    const std::string& fillage, int unitType = 1) {
  return id + "," + std::to_string(unitType) + ",5000,4500,1.5,64," + speed + ",1,76,D,,anchored," +
         damping + "," + fillage;
}

// What the run should give a case: its RP 11L design, and the wave model solved here with that
// design's counterbalance effect.
struct Expected {
  WaveCase wave;
  DesignResults rp11l;
  WaveResult result;
};

Expected solveDirectly(const WellCase& c, float damping = 0.1f, float fillage = 1) {
  Expected e;
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, strictFoSkrLimit);
  e.rp11l = records.results;
  e.wave = waveCaseOf(c, damping, fillage);
  const WaveOutcome out = solveWave(e.wave);
  EXPECT_TRUE(out.solved()) << (out.solved() ? "" : out.error().message);
  if (out.solved()) e.result = out.result();
  return e;
}

void expectWaveColumnsEmpty(const std::map<std::string, std::string>& row) {
  for (const WaveFigure& f : waveFigures)
    EXPECT_EQ(row.at(f.column), "") << f.column << " of " << row.at("id");
}

TEST(BatchWave, ItsColumnsComeAfterTheRp11lOnesAndItsInputsAreEchoed) {
  const Outcome with = runWave(std::string(wellHeader) + ",Pump_Fillage,damping\n");
  EXPECT_EQ(with.status, batchEveryRowComputed) << with.err;
  const Outcome without = runWithoutWave(std::string(wellHeader) + "\n");
  std::string expected = without.out;
  expected.insert(expected.find(",error,"), ",pump_fillage,damping");
  expected.insert(expected.size() - 1,
                  ",wave_peakLoad,wave_minimumLoad,wave_peakTorque,wave_polishedRodHorsepower,"
                  "wave_grossPlungerStroke,wave_plungerStroke,wave_pumpDisplacement,"
                  "wave_maximumStress,wave_minimumStress,wave_strokeLength,"
                  "wave_counterbalanceMoment,wave_counterbalanceEffect,wave_gearboxLoading,"
                  "wave_structureLoading,wave_rodLoading,wave_dischargePressure,"
                  "wave_intakePressure");
  EXPECT_EQ(with.out, expected);

  // Without the model its inputs are columns nobody reads, so the header is refused.
  const Outcome refused = runWithoutWave(waveHeader + "\n");
  EXPECT_EQ(refused.status, batchCannotRun);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "rodpump: wells.csv: line 1: unknown columns \"damping\" and \"pump_fillage\" (the "
            "wave model's columns are read with --wave only)\n");
}

TEST(BatchWave, FiguresAreThoseOfTheSolverWithTheCasesOwnCounterbalance) {
  struct Case {
    std::string speed, damping, fillage;
    int unitType;
    float expectedSpeed, expectedDamping, expectedFillage;
  };
  const Case cases[] = {
      {"15", "", "", 1, 15, 0.1f, 1},          // the defaults
      {"15", " 5e-2 ", "1", 1, 15, 0.05f, 1},  // blanks around a number
      {"15", "0.2", "0.6", 1, 15, 0.2f, 0.6f},
      // Mills and the front-lever step change the counterbalance the torque is taken against.
      {"25", "", "", 2, 25, 0.1f, 1},
  };
  for (const Case& k : cases) {
    const std::string row = handRow("N", k.speed, k.damping, k.fillage, k.unitType);
    const Outcome r = runWave(waveHeader + "\n" + row + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << row << ": " << r.err;
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 1u);
    const auto& got = table.rows[0];
    EXPECT_EQ(got.at("error"), "") << row;

    const Expected e = solveDirectly(workedExampleCase(k.expectedSpeed, k.unitType),
                                     k.expectedDamping, k.expectedFillage);
    for (const WaveFigure& f : waveFigures)
      EXPECT_EQ(csvFloat(got.at(f.column)), e.result.*f.figure) << f.column << " of " << row;
    ASSERT_FALSE(e.result.tapers.empty());
    float highest = e.result.tapers[0].maximumStress, lowest = e.result.tapers[0].minimumStress;
    for (const TaperStress& t : e.result.tapers) {
      highest = std::max(highest, t.maximumStress);
      lowest = std::min(lowest, t.minimumStress);
    }
    EXPECT_EQ(csvFloat(got.at("wave_maximumStress")), highest) << row;
    EXPECT_EQ(csvFloat(got.at("wave_minimumStress")), lowest) << row;

    // The RP 11L columns are those of a run without the model.
    const std::string wellRow = row.substr(0, row.rfind(',', row.rfind(',') - 1));
    const CsvTable plain =
        parseCsvTable(runWithoutWave(std::string(wellHeader) + "\n" + wellRow + "\n").out);
    ASSERT_EQ(plain.rows.size(), 1u);
    for (const auto& [name, value] : plain.rows[0]) EXPECT_EQ(got.at(name), value) << name;
    EXPECT_EQ(csvFloat(got.at("counterbalanceEffect")), e.rp11l.counterbalanceEffect);
  }
}

TEST(BatchWave, RowsItCannotSolveHaveTheReasonAndNoWaveFigures) {
  struct Case {
    const char* fields;  // after the id
    // The wave model's reason, or null for a case the RP 11L part refuses, whose reason is then
    // the one a run without the model gives.
    const char* waveError;
  };
  const Case cases[] = {
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,-0.1,",
       "wave model: damping must be 0 or above: -0.1"},
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,lots,", "wave model: damping is not a number: lots"},
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,,0",
       "wave model: pump_fillage must be above 0 and at most 1: 0"},
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,,-0.5",
       "wave model: pump_fillage must be above 0 and at most 1: -0.5"},
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,,1.01",
       "wave model: pump_fillage must be above 0 and at most 1: 1.01"},
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,,1e99",
       "wave model: pump_fillage is outside the float range: 1e99"},
      // Inputs that RP 11L works through but the wave model cannot.
      {"1,5000,4500,1.5,-64,15,1,76,D,,anchored,,",
       "wave model: the stroke length must be positive"},
      {"1,5000,4500,1.5,64,0,1,76,D,,anchored,,", "wave model: the pumping speed must be positive"},
      {"1,5000,4500,1.5,64,15,0,76,D,,anchored,,",
       "wave model: the specific gravity must be positive and below 7.8, where the rods float"},
      {"1,5000,-10,1.5,64,15,1,76,D,,anchored,,",
       "wave model: the fluid level must lie between the surface and the pump depth"},
      // Undamped, the string rings on and the card never repeats.
      {"1,5000,4500,1.5,64,15,1,76,D,,anchored,0,",
       "wave model: the card did not repeat within 200 strokes: the damping is too low for the "
       "card to settle"},
      {"1,5000,4500,1.5,64,0.0001,1,76,D,,anchored,,",
       "wave model: the pumping speed is too slow for the length of the string: a stroke would "
       "take more than a million time steps (raise strokes_per_minute)"},
      // Cases the RP 11L part refuses, before the wave model is reached.
      {"1,0,0,1.5,64,15,1,76,D,,anchored,,", nullptr},
      {"1,-5000,-5000,1.5,64,15,1,76,D,,anchored,,", nullptr},
      {"1,5000,4500,1.5,0,15,1,76,D,,anchored,,", nullptr},
      {"1,5000,4500,1.5,64,-15,1,76,D,,anchored,,", nullptr},
      {"1,4000,4500,1.5,64,15,1,76,D,,anchored,,", nullptr},
      {"1,5000,4500,1.5,64,15,1,74,D,,anchored,,", nullptr},
  };
  for (const Case& k : cases) {
    // A good row after each bad one: it must be solved as if alone.
    const std::string input =
        waveHeader + "\nbad," + k.fields + "\n" + handRow("good", "15", "", "") + "\n";
    const Outcome r = runWave(input);
    EXPECT_EQ(r.status, batchSomeRowFailed) << k.fields;
    EXPECT_EQ(r.err,
              "rodpump: wells.csv: rows with an error: 1 of 2 data records, the first on line 2 "
              "(see the error column)\n");
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 2u) << k.fields;
    const auto& bad = table.rows[0];
    expectWaveColumnsEmpty(bad);
    if (k.waveError != nullptr) {
      EXPECT_EQ(bad.at("error"), std::string("line 2: ") + k.waveError) << k.fields;
      // The RP 11L figures of the case still stand.
      EXPECT_NE(bad.at("peakLoad"), "") << k.fields;
      EXPECT_NE(bad.at("method"), "") << k.fields;
    } else {
      std::string wellFields = k.fields;
      wellFields.erase(wellFields.size() - 2);
      const CsvTable plain =
          parseCsvTable(runWithoutWave(std::string(wellHeader) + "\nbad," + wellFields + "\n").out);
      ASSERT_EQ(plain.rows.size(), 1u);
      ASSERT_NE(plain.rows[0].at("error"), "") << "the RP 11L part refuses " << k.fields;
      EXPECT_EQ(bad.at("error"), plain.rows[0].at("error")) << k.fields;
      EXPECT_EQ(bad.at("peakLoad"), "") << k.fields;
    }
    EXPECT_EQ(table.rows[1].at("error"), "") << k.fields;
    EXPECT_EQ(csvFloat(table.rows[1].at("wave_peakLoad")),
              solveDirectly(workedExampleCase(15)).result.peakLoad)
        << k.fields;
  }
}

// Four rod strings (one tapered of grade S on unanchored tubing), both unit types, speeds from
// slow to beyond the charts, part-filled barrels (which take a grid four times as fine, and so
// sixteen times the work) and several damping factors, with a few rows neither part can use.
std::string mixedSweep(bool partFilledBarrels = true) {
  // plunger_diameter|rod_number|rod_type,tensile_strength,tubing
  const char* strings[] = {"1.5|76|D,,anchored", "1.75|86|K,,2.875", "1.25|54|C,,anchored",
                           "2.25|97|S,105000,2.375"};
  const char* speeds[] = {"6", "14", "24"};
  const char* strokes[] = {"48", "120"};
  const char* fillages[] = {"", "0.5", "0.85"};
  const char* dampings[] = {"", "0.05", "0.3"};
  std::string input = waveHeader + "\n";
  for (int i = 0; i < 36; ++i) {
    std::string s = strings[i % 4];
    const std::string plunger = s.substr(0, s.find('|'));
    s.erase(0, s.find('|') + 1);
    const std::string rod = s.substr(0, s.find('|'));
    const std::string rest = s.substr(s.find('|') + 1);
    input += "m" + std::to_string(i) + "," + std::to_string(1 + (i / 4) % 2) + ",6000,5200," +
             plunger + "," + strokes[(i / 8) % 2] + "," + speeds[i % 3] + ",0.95," + rod + "," +
             rest + "," + dampings[(i / 3) % 3] + "," +
             (partFilledBarrels ? fillages[(i / 9) % 3] : "") + "\n";
  }
  input += "e1,1,5000,4500,1.5,0,15,1,76,D,,anchored,,\n";
  input += "e2,1,4000,4500,1.5,64,15,1,76,D,,anchored,,\n";
  input += "e3,1,5000,4500,1.5,64,15,1,76,D,,anchored,-1,\n";
  input += "e4,1,5000,4500,1.5,64,15,1,76,D,,anchored,,2\n";
  return input;
}

TEST(BatchWave, AMixedSweepHasNoNanOrInfinity) {
  const Outcome r = runWave(mixedSweep());
  EXPECT_EQ(r.status, batchSomeRowFailed);
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_EQ(table.rows.size(), 40u);
  std::size_t solved = 0, mills = 0, partFilled = 0;
  for (const auto& row : table.rows) {
    for (const auto& [name, value] : row) {
      std::string lower = value;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(lower.find("nan"), std::string::npos) << name << " of " << row.at("id");
      EXPECT_EQ(lower.find("inf"), std::string::npos) << name << " of " << row.at("id");
    }
    if (row.at("error").empty()) {
      ++solved;
      for (const WaveFigure& f : waveFigures)
        EXPECT_TRUE(std::isfinite(csvFloat(row.at(f.column))))
            << f.column << " of " << row.at("id");
      EXPECT_GT(csvFloat(row.at("wave_peakLoad")), csvFloat(row.at("wave_minimumLoad")));
      mills += row.at("method") == "Mills";
      partFilled += !row.at("pump_fillage").empty();
    } else {
      expectWaveColumnsEmpty(row);
      // Every row of the sweep proper reads and has RP 11L figures: only the wave model (a card
      // that does not settle, say) may fail there.
      if (row.at("id").front() == 'm') {
        EXPECT_NE(row.at("error").find(": wave model: "), std::string::npos) << row.at("error");
        EXPECT_NE(row.at("peakLoad"), "") << row.at("id");
      }
    }
  }
  EXPECT_GE(solved, 30u);
  EXPECT_GT(mills, 0u) << "the sweep reaches beyond the charts";
  EXPECT_GT(partFilled, 0u);
}

std::map<std::string, std::string> filesWithContent(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& path : filesIn(folder)) files[path.filename().string()] = fileContent(path);
  return files;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& path : filesIn(folder)) names.insert(path.filename().string());
  return names;
}

TEST(BatchWave, TheOutputAndTheCardsDoNotDependOnHowTheRowsAreSharedOut) {
  // Two rows of one id among them: the later one's card is kept however the rows are shared.
  const std::string input = mixedSweep(false) + handRow("m3", "9", "", "") + "\n";
  TemporaryDirectory cards;
  const auto folder = [&](const std::string& name) {
    std::filesystem::create_directory(cards.path() / name);
    return (cards.path() / name).string();
  };
  const Outcome reference = runWave(input, folder("reference"), {1, 1});
  const auto referenceCards = filesWithContent(cards.path() / "reference");
  EXPECT_EQ(referenceCards.size(), 2 * 36u);
  EXPECT_EQ(referenceCards.at("m3.csv"),
            composeCardCsv(solveDirectly(workedExampleCase(9)).result));
  const BatchParallelism ways[] = {{4, 3}, {16, 1}, {0, 0}};
  for (const BatchParallelism& way : ways) {
    const std::string name = std::to_string(way.workers) + "x" + std::to_string(way.rowsPerBlock);
    const Outcome r = runWave(input, folder(name), way);
    EXPECT_EQ(r.status, reference.status) << name;
    EXPECT_EQ(r.err, reference.err) << name;
    EXPECT_TRUE(r.out == reference.out) << name;
    EXPECT_TRUE(filesWithContent(cards.path() / name) == referenceCards) << name;
  }
}

// ---------------------------------------------------------------------------
// The card files.

TEST(BatchCards, EverySolvedRowHasItsSheetAndPointsInsideTheFolderAndNowhereElse) {
  TemporaryDirectory root;
  const std::filesystem::path folder = root.path() / "cards";
  std::filesystem::create_directory(folder);
  writeFile(root.path() / "target", "keep");
  // Links planted at a card's names, one to a file outside, one to a file not there yet.
  std::filesystem::create_symlink(root.path() / "target", folder / "N15.svg");
  std::filesystem::create_symlink(root.path() / "planted", folder / "N15.csv");
  writeFile(folder / "W-2.svg", "a card of an earlier run");
  writeFile(folder / "notes.txt", "the user's own");

  const std::string input =
      waveHeader + "\n" + handRow("N15", "15", "", "") + "\n" +
      handRow("../../etc/x", "15", "", "") + "\n" + handRow("a/b", "12", "", "0.7") + "\n" +
      handRow("", "10", "", "") + "\n" + "refused,1,4000,4500,1.5,64,15,1,76,D,,anchored,,\n" +
      handRow("unsolved", "15", "-1", "") + "\n" + handRow("W-2", "8", "", "", 2) + "\n" +
      handRow("twice", "10", "", "") + "\n" + handRow("twice", "14", "", "") + "\n";
  const Outcome r = runWave(input, folder.string());
  EXPECT_EQ(r.status, batchSomeRowFailed) << r.err;
  EXPECT_EQ(r.err,
            "rodpump: wells.csv: rows with an error: 2 of 9 data records, the first on line 6 (see "
            "the error column)\n");

  struct Card {
    std::string id;  // as the sheet's title names it
    WellCase wellCase;
    float fillage;
  };
  const Card cards[] = {
      {"N15", workedExampleCase(15), 1},    {"../../etc/x", workedExampleCase(15), 1},
      {"a/b", workedExampleCase(12), 0.7f}, {"4", workedExampleCase(10), 1},
      {"W-2", workedExampleCase(8, 2), 1},  {"twice", workedExampleCase(14), 1},
  };
  std::set<std::string> expectedNames = {"notes.txt"};
  for (const Card& card : cards) {
    const std::string stem = safeFileName(card.id);
    expectedNames.insert(stem + ".svg");
    expectedNames.insert(stem + ".csv");
    const Expected e = solveDirectly(card.wellCase, 0.1f, card.fillage);
    for (const std::string extension : {".svg", ".csv"}) {
      const std::filesystem::path file = folder / (stem + extension);
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << file;
    }
    EXPECT_EQ(
        fileContent(folder / (stem + ".svg")),
        composeCardSheet(card.id, cardCaptionOf(card.wellCase, e.wave), e.wave, e.result, e.rp11l))
        << card.id;
    EXPECT_EQ(fileContent(folder / (stem + ".csv")), composeCardCsv(e.result)) << card.id;
  }
  // Nothing else in the folder (no temporary file left), nothing outside it.
  EXPECT_EQ(namesIn(folder), expectedNames);
  EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"cards", "target"}));
  EXPECT_EQ(fileContent(root.path() / "target"), "keep");
  EXPECT_EQ(fileContent(folder / "notes.txt"), "the user's own");
}

TEST(BatchCards, RowsOfAFileWithoutIdsAreNamedByTheirRowNumbers) {
  TemporaryDirectory folder;
  const std::string rows =
      "1,5000,4500,1.5,64,15,1,76,D,,anchored\n"
      "1,5000,4500,1.5,64,12,1,76,D,,anchored\n";
  const Outcome r =
      runWave(std::string(wellHeader).substr(3) + "\n" + rows, folder.path().string());
  EXPECT_EQ(r.status, batchEveryRowComputed) << r.err;
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"1.csv", "1.svg", "2.csv", "2.svg"}));
  EXPECT_EQ(fileContent(folder.path() / "2.csv"),
            composeCardCsv(solveDirectly(workedExampleCase(12)).result));
}

TEST(BatchCards, ACardThatCannotBeWrittenIsCountedOnStandardErrorAndEndsWithStatus2) {
  TemporaryDirectory folder;
  // A folder where the sheet should go: the card cannot be renamed over it.
  std::filesystem::create_directory(folder.path() / "N15.svg");
  const std::string input =
      waveHeader + "\n" + handRow("N15", "15", "", "") + "\n" + handRow("M", "12", "", "") + "\n";
  const Outcome r = runWave(input, folder.path().string());
  EXPECT_EQ(r.status, batchCannotRun);
  EXPECT_EQ(r.err,
            "rodpump: wells.csv: 1 card file not written; the first: cannot write the card "
            "file " +
                folder.path().string() + "/N15.svg: Is a directory\n");
  // The rows keep their figures; the other cards are written.
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_EQ(table.rows.size(), 2u);
  for (const auto& row : table.rows) {
    EXPECT_EQ(row.at("error"), "");
    EXPECT_NE(row.at("wave_peakLoad"), "");
  }
  EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string>{"M.csv", "M.svg", "N15.csv", "N15.svg"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "N15.svg"));
}

// Cards into the folder of the wells' file: a row whose cards would replace
// the input (by its name, a hard link or a symbolic link to it) keeps its
// figures, writes neither card, and the count at the end says why.
TEST(BatchCards, ACardNeverReplacesTheRunsInput) {
  TemporaryDirectory folder;
  const std::string input = waveHeader + "\n" + handRow("wells", "15", "", "") + "\n" +
                            handRow("hard", "12", "", "") + "\n" + handRow("soft", "10", "", "") +
                            "\n" + handRow("M", "8", "", "") + "\n";
  writeFile(folder.path() / "wells.csv", input);
  std::filesystem::create_hard_link(folder.path() / "wells.csv", folder.path() / "hard.csv");
  std::filesystem::create_symlink("wells.csv", folder.path() / "soft.csv");
  std::ostringstream out, err;
  const int status = runBatchOnFile(folder / "wells.csv", out, err, strictFoSkrLimit,
                                    BatchWaveOptions{true, folder.path().string()});
  EXPECT_EQ(status, batchCannotRun);
  EXPECT_EQ(err.str(), "rodpump: " + (folder / "wells.csv") +
                           ": 6 card files not written; the first: not writing the card file " +
                           (folder / "wells.csv") + ": it is the input " + (folder / "wells.csv") +
                           ", which this run reads\n");
  EXPECT_EQ(fileContent(folder.path() / "wells.csv"), input);
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "soft.csv"));
  const CsvTable table = parseCsvTable(out.str());
  ASSERT_EQ(table.rows.size(), 4u);
  for (const auto& row : table.rows) {
    SCOPED_TRACE(row.at("id"));
    EXPECT_EQ(row.at("error"), "");
    EXPECT_NE(row.at("wave_peakLoad"), "") << "the row keeps its figures";
    EXPECT_EQ(row.at("card_file"), row.at("id") == "M" ? "M" : "");
  }
  EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string>{"wells.csv", "hard.csv", "soft.csv", "M.svg", "M.csv"}));
}

TEST(BatchCards, AFolderThatIsNotThereStopsTheRunBeforeItStarts) {
  TemporaryDirectory root;
  writeFile(root.path() / "file", "");
  struct Case {
    std::string folder;
    std::string reason;
  };
  const Case cases[] = {{root / "missing", "No such file or directory"},
                        {root / "file", "Not a directory"}};
  for (const Case& k : cases) {
    const Outcome r = runWave(waveHeader + "\n" + handRow("N15", "15", "", "") + "\n", k.folder);
    EXPECT_EQ(r.status, batchCannotRun) << k.folder;
    EXPECT_EQ(r.out, "") << k.folder;
    EXPECT_EQ(r.err, "rodpump: cannot write the cards into " + k.folder + ": " + k.reason + "\n");
  }
  EXPECT_EQ(namesIn(root.path()), std::set<std::string>{"file"});
}

}  // namespace
}  // namespace rodpump
