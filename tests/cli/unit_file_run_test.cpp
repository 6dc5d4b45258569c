#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run_command_line.h"
#include "csv_table.h"
#include "temporary_directory.h"

namespace rodpump {
namespace {

// Units of one's own on the command line, end to end: the listing written, edited and read back,
// a copied unit running as the original in every mode, a replaced unit named on standard error,
// and a faulty file stopping the run before anything is read.

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun runWith(std::vector<std::string_view> arguments) {
  CliRun run;
  std::ostringstream out, err;
  run.status = runCommandLine(arguments, out, err, [] { return 99; });
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The header and the line of one unit of a listing.
std::string headerAndLineOf(const std::string& listing, std::string_view designation) {
  const std::string header = listing.substr(0, listing.find('\n') + 1);
  const std::size_t at = listing.find("\n" + std::string(designation) + ",");
  EXPECT_NE(at, std::string::npos) << designation;
  return header + listing.substr(at + 1, listing.find('\n', at + 1) - at);
}

// The rows of a table with the columns named left out, for comparing two runs that differ only
// in those.
std::vector<std::map<std::string, std::string>> without(const CsvTable& table,
                                                        std::vector<std::string> names) {
  std::vector<std::map<std::string, std::string>> rows;
  for (auto row : table.rows) {
    for (const std::string& name : names) row.erase(name);
    rows.push_back(std::move(row));
  }
  return rows;
}

constexpr std::string_view original = "M-114D-143-64", copy = "M-114D-143-65";

TEST(UnitFileRun, TheListingEditedReadsBackAndACopyRunsAsTheOriginalInEveryMode) {
  TemporaryDirectory folder;
  const CliRun listed = runWith({"--units"});
  ASSERT_EQ(listed.status, 0);
  const std::string& listing = listed.out;

  // The whole listing read back: every unit the same, now from the unit file, each catalog
  // unit it replaces named on the one line.
  const std::string all = folder / "all.csv";
  writeFile(all, listing);
  const CliRun again = runWith({"--units", "--unit-file", all});
  ASSERT_EQ(again.status, 0) << again.err;
  const CsvTable before = parseCsvTable(listing), after = parseCsvTable(again.out);
  ASSERT_EQ(after.rows.size(), before.rows.size());
  for (std::size_t i = 0; i < before.rows.size(); ++i) {
    auto expected = before.rows[i];
    expected["source"] = "unit file";
    EXPECT_EQ(after.rows[i], expected) << i;
  }
  EXPECT_TRUE(
      again.err.starts_with("rodpump: " + all + ": in place of the catalog's C-114D-133-54, "))
      << again.err;
  EXPECT_NE(again.err.find(", " + std::string(original) + ", "), std::string::npos);
  EXPECT_EQ(again.err.find('\n'), again.err.size() - 1) << "one line";
  EXPECT_TRUE(again.err.ends_with(", LP-228D-173-64 and LP-320D-246-86\n")) << again.err;

  // One unit's line, renamed: the file's unit joins the listing at its end.
  std::string line = headerAndLineOf(listing, original);
  line.replace(line.find(original), original.size(), copy);
  const std::string mine = folder / "mine.csv";
  writeFile(mine, line);
  const CliRun joined = runWith({"--units", "--unit-file", mine});
  ASSERT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.err, "");
  std::string own = line.substr(line.find('\n') + 1);
  own.replace(own.rfind(",data file\n"), std::string(",data file\n").size(), ",unit file\n");
  EXPECT_EQ(joined.out, listing + own);

  // Batch mode with the wave model: the copy's rows are the original's, hole by hole.
  const std::string wells = folder / "wells.csv";
  std::string rows =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tubing,pumping_unit,crank_hole\n";
  for (const std::string_view unit : {original, copy})
    for (const char* hole : {"1", "2", "3"})
      rows += "w,,5000,4500,1.5,,10,1,76,D,anchored," + std::string(unit) + "," + hole + "\n";
  writeFile(wells, rows);
  const CliRun batch =
      runWith({"--batch", "--wave", "--cards", folder.path().string(), "--unit-file", mine, wells});
  ASSERT_EQ(batch.status, 0) << batch.err << batch.out;
  const auto batchRows = without(parseCsvTable(batch.out), {"pumping_unit"});
  ASSERT_EQ(batchRows.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(batchRows[i], batchRows[i + 3]) << "hole " << i + 1;
  EXPECT_NE(batchRows[0], batchRows[1]) << "the holes are different linkages";

  // The design search, the copy the only unit a well may have.
  const std::string targets = folder / "targets.csv";
  writeFile(targets,
            "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,"
            "target_production,pumping_units,top\n"
            "t,2,4000,3500,1,anchored,D,120," +
                std::string(original) + ",3\nt,2,4000,3500,1,anchored,D,120," + std::string(copy) +
                ",3\n");
  const CliRun design = runWith({"--design", "--wave", "--unit-file", mine, targets});
  ASSERT_EQ(design.status, 0) << design.err << design.out;
  const CsvTable designs = parseCsvTable(design.out);
  ASSERT_EQ(designs.rows.size(), 6u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(designs.rows[i].at("pumping_unit"), original);
    EXPECT_EQ(designs.rows[i + 3].at("pumping_unit"), copy);
  }
  const auto designRows = without(designs, {"pumping_unit"});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(designRows[i], designRows[i + 3]) << "rank " << i;

  // The diagnosis of the card the wave model drew last (every row is "w": hole 3 of the copy),
  // without its crank angles, so that the unit's linkage gives them.
  std::istringstream card(fileContent(folder.path() / "w.csv"));
  std::string reading, positionsAndLoads;
  while (std::getline(card, reading)) {
    const std::size_t first = reading.find(','),
                      third = reading.find(',', reading.find(',', first + 1) + 1);
    positionsAndLoads += reading.substr(first + 1, third - first - 1) + "\n";
  }
  ASSERT_TRUE(positionsAndLoads.starts_with("polished_rod_position,polished_rod_load\n"));
  writeFile(folder / "pl.csv", positionsAndLoads);
  const std::string measured = folder / "measured.csv";
  writeFile(measured,
            "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
            "strokes_per_minute,specific_gravity,rod_number,rod_type,tubing,pumping_unit,"
            "crank_hole,card_file\n"
            "d,,5000,4500,1.5,,10,1,76,D,anchored," +
                std::string(original) + ",3,pl.csv\nd,,5000,4500,1.5,,10,1,76,D,anchored," +
                std::string(copy) + ",3,pl.csv\n");
  const CliRun diagnosed = runWith({"--diagnose", "--unit-file", mine, measured});
  ASSERT_EQ(diagnosed.status, 0) << diagnosed.err << diagnosed.out;
  const auto diagnoses = without(parseCsvTable(diagnosed.out), {"pumping_unit"});
  ASSERT_EQ(diagnoses.size(), 2u);
  EXPECT_EQ(diagnoses[0], diagnoses[1]);
  EXPECT_NE(diagnoses[0].at("diag_fluidLoad"), "");
}

// A unit under a catalog designation takes its place in the run, and the one line on standard
// error names every catalog unit so replaced.
TEST(UnitFileRun, AReplacedCatalogUnitIsNamedOnOneLineAndDrivesTheRun) {
  TemporaryDirectory folder;
  const std::string mine = folder / "mine.csv";
  // C-114D-133-54 on a 23 in crank (the catalog's longest hole is 24 in), and a front-mounted
  // unit given by its designation's own dimensions, its columns in an order of one's own.
  writeFile(mine,
            "designation,A,C,I,P,H,G,crank_radius_1,crank_radius_2\n"
            "c-114d-133-54,72,64,64,74.5,116,41,23,20\n"
            "M-114D-143-64,189,162,111,107.93,,,24.18,\n");
  // The front-mounted unit lacks its K: nothing of the file joins, so nothing is replaced.
  const CliRun refused = runWith({"--units", "--unit-file", mine});
  EXPECT_EQ(refused.status, usageErrorStatus);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "rodpump: " + mine + ": line 3, column K: a unit needs K, or the heights H and G\n");
  const std::string notice =
      "rodpump: " + mine + ": in place of the catalog's C-114D-133-54 and M-114D-143-64\n";

  writeFile(mine,
            "designation,A,C,I,P,H,G,crank_radius_1,crank_radius_2,K\n"
            "c-114d-133-54,72,64,64,74.5,116,41,23,20,\n"
            "M-114D-143-64,189,162,111,107.93,,,24.18,,146.42\n");
  const CliRun units = runWith({"--units", "--unit-file", mine});
  ASSERT_EQ(units.status, 0) << units.err;
  EXPECT_EQ(units.err, notice);
  const CsvTable table = parseCsvTable(units.out);
  ASSERT_EQ(table.rows.size(), parseCsvTable(runWith({"--units"}).out).rows.size());
  const auto& replaced = table.rows.at(0);
  EXPECT_EQ(replaced.at("designation"), "C-114D-133-54");
  EXPECT_EQ(replaced.at("source"), "unit file");
  EXPECT_EQ(replaced.at("stroke_3"), "");

  const std::string wells = folder / "wells.csv";
  writeFile(wells,
            "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
            "strokes_per_minute,specific_gravity,rod_number,rod_type,tubing,pumping_unit,"
            "crank_hole\nw,,5000,4500,1.5,,10,1,76,D,anchored,C-114D-133-54,\n"
            "x,,5000,4500,1.5,,10,1,76,D,anchored,C-114D-133-54,3\n");
  const CliRun batch = runWith({"--batch", "--wave", "--unit-file", mine, wells});
  EXPECT_EQ(batch.status, 1);
  EXPECT_TRUE(batch.err.starts_with(notice)) << batch.err;
  const CsvTable rows = parseCsvTable(batch.out);
  ASSERT_EQ(rows.rows.size(), 2u);
  // The file's linkage, not the catalog's 55.534348 in.
  EXPECT_EQ(rows.rows[0].at("wave_strokeLength"), replaced.at("stroke_1"));
  EXPECT_NE(rows.rows[0].at("wave_strokeLength"), "55.534348");
  EXPECT_EQ(rows.rows[1].at("error"),
            "line 3: crank_hole: C-114D-133-54 has crank holes 1 to 2, not 3");
}

// A unit file that cannot be read, a malformed line, links that cannot turn, a stroke that
// contradicts the designation: a usage error naming the file's line and column, in every mode
// and before anything else is read (FILE does not even exist).
TEST(UnitFileRun, AFaultyFileIsAUsageErrorAndNothingIsRun) {
  TemporaryDirectory folder;
  const std::string units = folder / "units.csv";
  const std::string missing = folder / "missing.csv";
  const std::string header = "designation,geometry,rotation,A,C,I,K,P,crank_radius_1,stroke_1\n";
  const std::string good = "M-114D-143-65,front_mounted,,189,162,111,146.42,107.93,24.18,64.1\n";
  const struct {
    std::string line3;
    std::string fault;
  } faults[] = {
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,107.93,24.18x,",
       "line 3, column crank_radius_1: \"24.18x\" is not a number"},
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,30,24.18,",
       "line 3, column crank_radius_1: pumping unit geometry: the crank cannot turn a full circle "
       "with these links"},
      {"M-114D-143-74,front_mounted,,189,162,111,146.42,107.93,24.18,",
       "line 3, column crank_radius_1: the linkage's longest stroke, 64.08 in, is more than 5 % "
       "from the 74 in that M-114D-143-74 names"},
      {"\"M-114D-143-66,front_mounted",
       "line 3: a quoted field is not closed before the end of the input"},
  };
  const std::vector<std::vector<std::string_view>> modes = {
      {"--batch", "--wave", "--unit-file", units, missing},
      {"--design", "--unit-file", units, missing},
      {"--diagnose", "--unit-file", units, missing},
      {"--units", "--unit-file", units},
  };
  for (const auto& fault : faults) {
    writeFile(units, header + good + fault.line3 + "\n");
    for (const auto& arguments : modes) {
      SCOPED_TRACE(std::string(arguments[0]) + " " + fault.line3);
      const CliRun run = runWith(arguments);
      EXPECT_EQ(run.status, usageErrorStatus);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "rodpump: " + units + ": " + fault.fault + "\n");
    }
  }
  const std::string absent = folder / "absent.csv";
  const CliRun run = runWith({"--design", "--unit-file", absent, missing});
  EXPECT_EQ(run.status, usageErrorStatus);
  EXPECT_EQ(run.err, "rodpump: cannot read " + absent + ": No such file or directory\n");
}

}  // namespace
}  // namespace rodpump
