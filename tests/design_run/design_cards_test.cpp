#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "cards/card_files.h"
#include "csv_table.h"
#include "design_run/design_search_run.h"
#include "temporary_directory.h"
#include "text_source.h"

namespace rodpump {

// The card files of the design search with the wave model: one sheet and one
// file of points per listed design, named after the well and the rank.
namespace {

// Two wells with designs, one of them without an id, and one without a
// design; the lists kept short so that the wave model solves few designs.
const std::string wells =
    "id,unit_type,pump_depth,fluid_level,specific_gravity,rod_type,tubing,tubing_size,"
    "target_production,top\n"
    "A,1,5000,4500,1,D,anchored,2.875,150,3\n"
    ",1,4000,3600,1,D,anchored,2.875,150,2\n"
    "N,1,9000,8600,1,D,anchored,2.875,900,\n";

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::map<std::string, std::string> filesWithContent(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : namesIn(folder)) files[name] = fileContent(folder / name);
  return files;
}

struct CardRun {
  int status;
  std::string out, err;
};

CardRun designWithCards(const std::string& input, const std::filesystem::path& folder,
                        std::vector<ProtectedFile> runFiles = {}) {
  TextSource source(input);
  std::ostringstream out, err;
  const int status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, true,
                                     UnitSystem::imperial, nullptr, nullptr,
                                     DesignCardOptions{folder.string(), std::move(runFiles)});
  return {status, out.str(), err.str()};
}

// The design rows with each id made the design's name, id and rank (the row
// number where the id is blank), and the row of a well without a design
// left out: batch mode names the cards of such rows as the search names its
// designs'.
std::string designsRenamed(const std::string& designs) {
  std::istringstream lines(designs);
  std::string line, renamed;
  std::getline(lines, line);
  renamed = line + "\n";
  int wellsSeen = 0;
  while (std::getline(lines, line)) {
    const std::size_t idEnd = line.find(',');
    const std::size_t rankEnd = line.find(',', idEnd + 1);
    const std::string id = line.substr(0, idEnd);
    const std::string rank = line.substr(idEnd + 1, rankEnd - idEnd - 1);
    if (rank == "1") ++wellsSeen;
    if (rank.empty()) continue;  // no design
    const std::string name = id.empty() ? std::to_string(wellsSeen) : id;
    renamed += name + "-" + rank + line.substr(idEnd) + "\n";
  }
  return renamed;
}

}  // namespace

// Exactly the listed designs have a sheet and points, named by id and rank
// (a well without an id by its row number), and each is the card batch mode
// draws of the same design under that name: the same sheet, the same points,
// byte for byte.  What was in the folder stays; a symbolic link at a card's
// name is replaced, not written through.
TEST(DesignCards, EachListedDesignHasTheSheetAndPointsBatchModeDrawsOfIt) {
  TemporaryDirectory root;
  const std::filesystem::path folder = root.path() / "cards";
  std::filesystem::create_directory(folder);
  writeFile(root.path() / "target", "keep");
  std::filesystem::create_symlink(root.path() / "target", folder / "A-1.svg");
  writeFile(folder / "notes.txt", "the user's own");

  const CardRun r = designWithCards(wells, folder);
  EXPECT_EQ(r.status, batchSomeRowFailed) << r.err;
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_EQ(table.rows.size(), 6u);

  const std::set<std::string> expected = {"A-1.csv", "A-1.svg", "A-2.csv",  "A-2.svg",
                                          "A-3.csv", "A-3.svg", "2-1.csv",  "2-1.svg",
                                          "2-2.csv", "2-2.svg", "notes.txt"};
  EXPECT_EQ(namesIn(folder), expected);
  EXPECT_EQ(fileContent(root.path() / "target"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "A-1.svg"));
  EXPECT_EQ(fileContent(folder / "notes.txt"), "the user's own");
  EXPECT_EQ(namesIn(root.path()), (std::set<std::string>{"cards", "target"}));

  // The rows read back by batch mode with the wave model, each under its
  // design's name, draw the same cards.
  const std::filesystem::path again = root.path() / "again";
  std::filesystem::create_directory(again);
  TextSource source(designsRenamed(r.out));
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(source, "designs.csv", out, err, strictFoSkrLimit, {},
                     BatchWaveOptions{true, again.string()}),
            batchEveryRowComputed)
      << err.str();
  std::map<std::string, std::string> drawn = filesWithContent(folder);
  drawn.erase("notes.txt");
  const std::map<std::string, std::string> byBatch = filesWithContent(again);
  ASSERT_EQ(byBatch.size(), drawn.size());
  for (const auto& [name, content] : drawn) {
    ASSERT_EQ(byBatch.count(name), 1u) << name;
    EXPECT_FALSE(content.empty()) << name;
    EXPECT_TRUE(byBatch.at(name) == content) << name << " differs from batch mode's";
  }
}

// The folder's guards are batch mode's: a design whose card would replace the
// wells' file keeps its row and writes neither of its files, the count at the
// end says why and the status is 2; the other designs' cards are written.
TEST(DesignCards, ACardNeverReplacesTheRunsInput) {
  TemporaryDirectory folder;
  const std::string input =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,rod_type,tubing,"
      "tubing_size,target_production,top\n"
      "A,1,5000,4500,1,D,anchored,2.875,150,3\n";
  const std::filesystem::path file = folder.path() / "A-1.csv";
  writeFile(file, input);
  std::filesystem::create_hard_link(file, folder.path() / "A-2.svg");
  std::ostringstream out, err;
  const int status =
      runDesignSearchOnFile(file.string(), out, err, strictFoSkrLimit, true, UnitSystem::imperial,
                            nullptr, DesignCardOptions{folder.path().string()});
  EXPECT_EQ(status, batchCannotRun);
  EXPECT_EQ(err.str(), "rodpump: " + file.string() +
                           ": 4 card files not written; the first: not writing the card file " +
                           file.string() + ": it is the input " + file.string() +
                           ", which this run reads\n");
  EXPECT_EQ(fileContent(file), input);
  EXPECT_EQ(fileContent(folder.path() / "A-2.svg"), input);
  const CsvTable table = parseCsvTable(out.str());
  ASSERT_EQ(table.rows.size(), 3u);
  for (const auto& row : table.rows) {
    EXPECT_EQ(row.at("error"), "");
    EXPECT_NE(row.at("wave_peakLoad"), "") << "the row keeps its figures";
  }
  EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string>{"A-1.csv", "A-2.svg", "A-3.csv", "A-3.svg"}));
}

// A folder that is not there stops the run before a well is searched.
TEST(DesignCards, AFolderThatIsNotThereStopsTheRunBeforeItStarts) {
  TemporaryDirectory root;
  const CardRun r = designWithCards(wells, root.path() / "missing");
  EXPECT_EQ(r.status, batchCannotRun);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "rodpump: cannot write the cards into " + (root / "missing") +
                       ": No such file or directory\n");
}

// Without the wave model there are no cards: the run writes none even when
// a folder is given to the run's own function.
TEST(DesignCards, WithoutTheWaveModelNoCardIsWritten) {
  TemporaryDirectory folder;
  TextSource source(wells);
  std::ostringstream out, err;
  runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, false, UnitSystem::imperial,
                  nullptr, nullptr, DesignCardOptions{folder.path().string()});
  EXPECT_NE(out.str(), "");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace rodpump
