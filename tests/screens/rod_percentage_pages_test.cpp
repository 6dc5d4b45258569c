/*
 * Drives the rod percentage pages through a scripted console and checks what stands on the screen
 * at each key wait. Three pages are compared with literal rows. The others are covered by reading
 * their text back into rows of figures, which are matched in order against the rod string table.
 * The tests share one path: the keys are queued first, the page function runs until it returns or
 * the keys run out, and the captured screens are then split and examined. Further tests cover
 * which keys turn a page, which one leaves, and how the rod numbers are grouped.
 */
#include "screens/rod_percentage_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "golden_screen.h"
#include "rod_number_sizes.h"
#include "roddata/rod_string_table.h"
#include "scripted_console.h"

namespace rodpump {

namespace {

const std::string headingATitle = "     API      Plunger        Rod string % of each size";
const std::string headingASizes =
    "     No.       Dia.          1-1/8    1     7/8    3/4    5/8    1/2";
// One blank wider before "Rod string" than the other title, so the two headings need separate
// constants.
const std::string headingBTitle = "     API      Plunger         Rod string % of each size";
const std::string headingBSizes = "     No.       Dia.          1-1/4   1-1/8   1       7/8";

// clang-format off
const std::vector<std::string> page1Rows = {
    "",
    headingATitle,
    headingASizes,
    "",
    "     44         All                                            100.0",
    "",
    "     54         1.06                                      44.6  55.4",
    "     54         1.25                                      49.5  50.4",
    "     54         1.50                                      56.4  43.6",
    "     54         1.75                                      64.6  35.4",
    "     54         2.00                                      73.7  26.3",
    "     54         2.25                                      83.4  16.6",
    "     54         2.50                                      93.5   6.5",
    "",
    "     55         All                                      100.0",
    "",
    "any key or 0 ",
};

// A row that fills four size columns next to one that fills three. The figures start left of the
// narrow labels, so 19.2 stands around the "1" of the heading and not exactly below it.
const std::vector<std::string> page7Rows = {
    "",
    headingATitle,
    headingASizes,
    "",
    "     96         1.06         19.1   19.2   19.5   42.3",
    "     96         1.25         20.5   20.5   20.7   38.3",
    "     96         1.50         22.4   22.5   22.8   32.3",
    "     96         1.75         24.8   25.1   25.1   25.1",
    "     96         2.00         27.1   27.9   27.4   17.6",
    "     96         2.25         29.6   30.7   29.8    9.8",
    "",
    "     97         1.06         19.6   20.0   60.3",
    "     97         1.25         20.8   21.2   58.0",
    "     97         1.50         22.5   23.0   54.5",
    "     97         1.75         24.5   25.0   50.4",
    "     97         2.00         26.8   27.4   45.7",
    "     97         2.25         29.4   30.2   40.4",
    "     97         2.50         32.5   33.1   34.4",
    "     97         2.75         36.1   35.3   28.6",
    "     97         3.25         42.9   41.9   15.2",
    "",
    "",
    "any key or 0 ",
};

// The second heading moves the columns: here the first figure belongs to 1-1/4 in, while under the
// other heading the first column is 1-1/8 in.
const std::vector<std::string> page11Rows = {
    "",
    headingBTitle,
    headingBSizes,
    "",
    "     109       1.06          18.9    81.1",
    "     109       1.25          19.6    80.4",
    "     109       1.50          20.7    79.3",
    "     109       1.75          22.1    77.9",
    "     109       2.00          23.7    76.3",
    "     109       2.25          25.4    74.6",
    "     109       2.50          27.2    72.8",
    "     109       2.75          29.4    70.6",
    "     109       3.25          34.2    65.8",
    "     109       3.75          39.9    60.1",
    "     109       4.75          51.5    48.5",
    "",
    "     1010      All          100.0",
    "",
    "",
    "",
    "any key or 0 ",
};

// clang-format on

struct PagesRun {
  std::vector<std::string> screens;  // one per page, at its key wait
  bool returned = false;             // false: still waiting when the keys ran out
  std::size_t unusedKeys = 0;
};

// Running out of keys is an expected ending here. The console then throws InputEnded, which is
// caught so that the pages shown up to that point can still be checked.
PagesRun runPages(std::initializer_list<std::string> keys) {
  ScriptedConsole scripted;
  scripted.backend.typeKeys(keys);  // all typed before the first page is drawn
  PagesRun run;
  try {
    showRodPercentageTables(scripted.console);
    // Reached only when the page function returns by itself; the exception skips it and leaves the
    // flag false.
    run.returned = true;
  } catch (const InputEnded&) {
  }
  // Collected after both kinds of ending, so five keys that turn five pages still give six
  // screens, the sixth being the page left waiting.
  run.screens = scripted.backend.screensAtWaits();
  run.unusedKeys = scripted.backend.pendingKeys();
  return run;
}

// Any key but "0" on pages 1 to 10, then "0" on page 11.
std::vector<std::string> allPageScreens() {
  // Eleven keys for eleven waits: ten turn the pages and the last one answers page 11. One key
  // fewer would end in InputEnded, yet give the same screens.
  return runPages({"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "0"}).screens;
}

TEST(RodPercentagePages, PagesOneSevenAndElevenReadAsWritten) {
  const std::vector<std::string> screens = allPageScreens();
  ASSERT_EQ(screens.size(), 11u);
  EXPECT_SCREEN(page1Rows, screens[0]);
  EXPECT_SCREEN(page7Rows, screens[6]);
  EXPECT_SCREEN(page11Rows, screens[10]);
}

TEST(RodPercentagePages, KeysTurnThePagesAndZeroLeaves) {
  const std::vector<std::string> everyPage = allPageScreens();
  // Stops the test here if a page is missing, because the loop below indexes this list by page.
  ASSERT_EQ(everyPage.size(), 11u);
  const std::string x = "x";
  // For example {"x", " ", "0", "x"}: two keys turn pages 1 and 2, "0" leaves on page 3, and the
  // last "x" stays unread, giving 3 pages, returned, 1 unused key.
  const struct {
    const char* what;
    // The key lists live as long as the local array they initialize, so they are still valid when
    // the loop reads them.
    std::initializer_list<std::string> keys;
    std::size_t pagesShown;
    bool returned;
    std::size_t unusedKeys;
  } cases[] = {
      {"0 on page 1", {"0"}, 1, true, 0},
      {"keys typed after leaving stay unread", {"0", "x", "0"}, 1, true, 2},
      {"0 on page 3", {"x", " ", "0", "x"}, 3, true, 1},
      {"any key on every page", {x, x, x, x, x, x, x, x, x, x, "y"}, 11, true, 0},
      {"0 on page 11", {x, x, x, x, x, x, x, x, x, x, "0"}, 11, true, 0},
      {"page 11 is the last", {x, x, x, x, x, x, x, x, x, x, x, "0"}, 11, true, 1},
      {"Enter, Escape, 1, 9, O turn pages",
       {keys::enter, keys::escape, "1", "9", "O", "0"},
       6,
       true,
       0},
      {"extended keys turn pages", {keys::up, keys::function(1), keys::pageDown, "0"}, 4, true, 0},
      {"an extended key whose scan code reads '0'", {keys::extended('0'), "0"}, 2, true, 0},
      {"still waiting on page 6 when the keys run out", {x, x, x, x, x}, 6, false, 0},
      {"still waiting on page 1", {}, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PagesRun run = runPages(c.keys);
    EXPECT_EQ(run.returned, c.returned);
    EXPECT_EQ(run.unusedKeys, c.unusedKeys);
    ASSERT_EQ(run.screens.size(), c.pagesShown);
    for (std::size_t page = 0; page < c.pagesShown; ++page) {
      // Comparing with the reference run shows that the page drawn next does not depend on which
      // key turned the previous one.
      EXPECT_EQ(run.screens[page], everyPage[page]) << "page " << page + 1;
    }
  }
}

TEST(RodPercentagePages, ShowingThePagesTwiceStartsAgainAtPageOne) {
  ScriptedConsole scripted;
  // The first call uses "x" and "0" and leaves on page 2. The second call takes the remaining "0"
  // on its first page. That makes three waits: page 1, page 2, page 1.
  scripted.backend.typeKeys({"x", "0", "0"});
  showRodPercentageTables(scripted.console);
  showRodPercentageTables(scripted.console);
  EXPECT_EQ(scripted.backend.pendingKeys(), 0u);
  const std::vector<std::string>& screens = scripted.backend.screensAtWaits();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[2], screens[0]);
}

TEST(RodPercentagePages, EachPageHoldsItsRodNumbersInBlocks) {
  const struct {
    std::vector<int> rodNumbers;
    int promptRow;  // 1-based
  } layout[] = {
      {{44, 54, 55}, 17}, {{64, 65}, 20}, {{66, 75}, 16},    {{76, 77}, 18},
      {{85, 86}, 20},     {{87, 88}, 20}, {{96, 97}, 23},    {{98, 99}, 21},
      {{107}, 16},        {{108}, 18},    {{109, 1010}, 21},
  };
  const std::vector<std::string> screens = allPageScreens();
  ASSERT_EQ(screens.size(), 11u);
  for (std::size_t page = 0; page < screens.size(); ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page + 1);
    const std::vector<std::string> lines = splitRows(screens[page]);
    int promptRow = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
      // The pages write a blank after the prompt, but the split rows are compared without it.
      if (lines[r] == "any key or 0") promptRow = static_cast<int>(r) + 1;
    }
    EXPECT_EQ(promptRow, layout[page].promptRow);
    // Below the heading, every block of one rod number follows a blank line.
    std::vector<int> blocks;
    // Index 3 is the fourth row, just below the three heading rows; the upper bound stops before
    // the prompt row.
    for (int r = 3; r + 1 < promptRow; ++r) {
      if (lines[r].empty()) continue;
      // stoi skips the leading blanks and stops after the first number, so the plunger and the
      // percentages in the row are ignored.
      const int rodNumber = std::stoi(lines[r]);
      // A row after a blank line opens a block, and the rows directly below must repeat its
      // number. On page 1 this gives 44, 54 and 55, although 54 has seven rows.
      if (lines[r - 1].empty()) {
        blocks.push_back(rodNumber);
      } else {
        EXPECT_EQ(rodNumber, blocks.back()) << "row " << r + 1 << " without a blank line before";
      }
    }
    EXPECT_EQ(blocks, layout[page].rodNumbers);
    EXPECT_TRUE(lines[promptRow - 2].empty()) << "no blank line before the prompt";
  }
}

// One row of figures as the pages show it.
struct PageRow {
  int page;
  std::string text;
  // A float like the table's own field, so the two can be compared directly.
  float rodNumber;
  std::string plunger;
  // Keyed by rod size in eighths of an inch, so 7 is 7/8 in. Keys 0 and -1 mark a figure that
  // could not be placed under exactly one label.
  std::map<int, std::string> percentByEighths;
};

// The blank-separated items of a line with their first and last columns.
struct Item {
  std::string text;
  // Both columns are 0-based and inclusive, which the overlap test relies on.
  std::size_t first, last;
};

std::vector<Item> itemsOf(const std::string& line) {
  std::vector<Item> items;
  for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    // The last item has no blank after it, so find returns npos, the largest value, and min turns
    // it into the line length. The search for the next item then starts at the end and finishes
    // the loop.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    items.push_back({line.substr(at, end - at), at, end - 1});
    at = line.find_first_not_of(' ', end);
  }
  return items;
}

// Reads the rows of every page back, placing each figure under the size label of the page's
// heading that it overlaps.
std::vector<PageRow> readPageRows(const std::vector<std::string>& screens) {
  const std::map<std::string, int> eighthsOfLabel = {
      {"1-1/4", 10}, {"1-1/8", 9}, {"1", 8}, {"7/8", 7}, {"3/4", 6}, {"5/8", 5}, {"1/2", 4}};
  std::vector<PageRow> rows;
  for (std::size_t page = 0; page < screens.size(); ++page) {
    const std::vector<std::string> lines = splitRows(screens[page]);
    // Size labels and their column spans, from the third heading line.
    std::vector<std::pair<Item, int>> labels;
    for (const Item& label : itemsOf(lines.at(2))) {
      // Drops "No." and "Dia.", which stand in the same heading line but name no rod size.
      if (auto size = eighthsOfLabel.find(label.text); size != eighthsOfLabel.end()) {
        labels.push_back({label, size->second});
      }
    }
    for (std::size_t r = 3; r < lines.size(); ++r) {
      const std::vector<Item> items = itemsOf(lines[r]);
      // Passes over blank lines and the prompt, which does not begin with a digit. The cast is
      // needed because isdigit is undefined for negative char values.
      if (items.empty() || !std::isdigit(static_cast<unsigned char>(items[0].text[0]))) continue;
      PageRow row{
          static_cast<int>(page) + 1, lines[r], std::stof(items[0].text), items.at(1).text, {}};
      for (std::size_t i = 2; i < items.size(); ++i) {
        int under = 0;  // stays 0 under no label, becomes -1 under two
        for (const auto& [label, eighths] : labels) {
          // Two inclusive spans overlap when each starts no later than the other ends. On page 7,
          // 19.2 covers columns 36 to 39 and the label "1" is column 38, so the figure counts as
          // 8/8.
          if (items[i].first <= label.last && label.first <= items[i].last) {
            under = under ? -1 : eighths;
          }
        }
        // A misplaced figure is stored under 0 or -1, keys that the expected map does not have, so
        // the later comparison fails instead of losing the figure.
        row.percentByEighths[under] = items[i].text;
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// The fraction as a percentage with one decimal.
std::string percentText(float fraction) {
  // Rounds to whole tenths of a percent before the text is built: 0.446 becomes 446 and then
  // "44.6", 0.065 becomes 65 and "6.5", and 1 becomes "100.0".
  const long tenths = std::lround(static_cast<double>(fraction) * 1000);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

TEST(RodPercentagePages, EveryRowAgreesWithTheRodStringTable) {
  // Three figures on the pages are one tenth off the fractions the calculation uses.
  const std::map<std::string, std::string> pageDiffers = {
      {"rod 54, 1.25, 4/8", "50.4"}, {"rod 98, 1.06, 9/8", "21.2"}, {"rod 108, 2.75, 9/8", "29.6"}};
  const std::vector<std::string> screens = allPageScreens();
  ASSERT_EQ(screens.size(), 11u);
  for (std::size_t page = 0; page < screens.size(); ++page) {
    const std::vector<std::string> lines = splitRows(screens[page]);
    EXPECT_EQ(lines[0], "") << "page " << page + 1;
    // The index is 0-based, so pages 1 to 8 carry the first heading and pages 9 to 11 the second.
    EXPECT_EQ(lines[1], page < 8 ? headingATitle : headingBTitle) << "page " << page + 1;
    EXPECT_EQ(lines[2], page < 8 ? headingASizes : headingBSizes) << "page " << page + 1;
    std::size_t last = lines.size();
    while (last > 0 && lines[last - 1].empty()) --last;
    EXPECT_EQ(lines.at(last - 1), "any key or 0") << "page " << page + 1;
  }

  const std::vector<PageRow> rows = readPageRows(screens);
  // Rows are paired by position below, so the pages must list them in table order; equal counts
  // also keep the table index in range.
  ASSERT_EQ(rows.size(), rodStringTable.size());
  int differing = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PageRow& shown = rows[i];
    const RodStringRow& row = rodStringTable[i];
    SCOPED_TRACE(testing::Message() << "page " << shown.page << ": \"" << shown.text << "\"");
    EXPECT_EQ(shown.rodNumber, row.rodNumber);
    if (row.anyPlunger) {
      EXPECT_EQ(shown.plunger, "All");
    } else {
      char plunger[16];
      std::snprintf(plunger, sizeof plunger, "%.2f", row.plungerDiameter);
      EXPECT_EQ(shown.plunger, plunger);
      // Two decimals must give back the very same float, so a diameter in the table with a third
      // decimal would fail here.
      EXPECT_EQ(std::stof(shown.plunger), row.plungerDiameter);
    }
    std::map<int, std::string> expected;
    for (int k = 0; k < rodSizeCount; ++k) {
      // A size the string does not use has no figure on the page, so it must be absent from the
      // map and not appear as "0.0".
      if (row.sizeFraction[k] == 0) continue;
      const int eighths = rodSizeEighths[k];
      // The casts matter for the lookup: the key must read "rod 54, 1.25, 4/8", and to_string of a
      // float would add decimals.
      const std::string cell = "rod " + std::to_string(static_cast<int>(row.rodNumber)) + ", " +
                               shown.plunger + ", " + std::to_string(eighths) + "/8";
      expected[eighths] = percentText(row.sizeFraction[k]);
      if (auto differs = pageDiffers.find(cell); differs != pageDiffers.end()) {
        // A listed exception must still be one: if the table's fraction came to round to the
        // page's figure, the entry would be out of date and this fails.
        EXPECT_NE(expected[eighths], differs->second);
        expected[eighths] = differs->second;
        ++differing;
      }
    }
    EXPECT_EQ(shown.percentByEighths, expected);
  }
  // A listed key that matches no row would otherwise go unnoticed; the count shows that the
  // exceptions were really used.
  EXPECT_EQ(differing, 3);
}

}  // namespace

}  // namespace rodpump
