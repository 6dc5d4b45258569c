#include "screens/rod_percentage_pages.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace rodpump {

namespace {

// Each page is fixed text: a heading of three lines (the first blank), the page's rows with the
// percentage of each size under its column, and the prompt.  An empty text is a blank line.
struct Page {
  std::span<const std::string_view> heading;
  std::span<const std::string_view> lines;
};

// Columns 1-1/8 in down to 1/2 in, for the strings topped by 9/8 in rods and smaller.
constexpr std::string_view headingA[] = {
    "",
    "     API      Plunger        Rod string % of each size",
    "     No.       Dia.          1-1/8    1     7/8    3/4    5/8    1/2",
};

// Columns 1-1/4 in down to 7/8 in, for the strings topped by 10/8 in rods.
constexpr std::string_view headingB[] = {
    "",
    "     API      Plunger         Rod string % of each size",
    "     No.       Dia.          1-1/4   1-1/8   1       7/8",
};

constexpr std::string_view prompt = "any key or 0 ";

// Page 1: rod numbers 44, 54, 55.
constexpr std::string_view page1[] = {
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
};

// Page 2: rod numbers 64, 65.
constexpr std::string_view page2[] = {
    "",
    "     64         1.06                               33.3   33.1   33.5",
    "     64         1.25                               37.2   35.9   26.9",
    "     64         1.50                               42.3   40.4   17.3",
    "     64         1.75                               47.4   45.2    7.4",
    "",
    "     65         1.06                               34.4   65.6",
    "     65         1.25                               37.3   62.7",
    "     65         1.50                               41.8   58.2",
    "     65         1.75                               46.9   53.1",
    "     65         2.00                               52.0   48.0",
    "     65         2.25                               58.4   41.6",
    "     65         2.50                               65.2   34.8",
    "     65         2.75                               72.5   27.5",
    "     65         3.25                               88.1   11.9",
    "",
};

// Page 3: rod numbers 66, 75.
constexpr std::string_view page3[] = {
    "",
    "     66         All                               100.0",
    "",
    "     75         1.06                       27.0    27.4   45.6",
    "     75         1.25                       29.4    29.8   40.8",
    "     75         1.50                       33.3    33.3   33.3",
    "     75         1.75                       37.8    37.0   25.1",
    "     75         2.00                       42.4    41.3   16.3",
    "     75         2.25                       46.9    45.8    7.2",
    "",
    "",
    "",
};

// Page 4: rod numbers 76, 77.
constexpr std::string_view page4[] = {
    "",
    "     76         1.06                       28.5    71.5",
    "     76         1.25                       30.6    69.4",
    "     76         1.50                       33.8    66.2",
    "     76         1.75                       37.5    62.5",
    "     76         2.00                       41.7    58.3",
    "     76         2.25                       46.5    53.5",
    "     76         2.50                       50.8    49.2",
    "     76         2.75                       56.5    43.5",
    "     76         3.25                       68.7    31.3",
    "     76         3.75                       82.3    17.7",
    "",
    "     77         All                       100.0",
    "",
};

// Page 5: rod numbers 85, 86.
constexpr std::string_view page5[] = {
    "",
    "     85         1.06                22.2   22.4   22.4   33.0",
    "     85         1.25                23.9   24.2   24.3   27.6",
    "     85         1.50                26.7   27.4   26.8   19.2",
    "     85         1.75                29.6   30.4   29.5   10.5",
    "",
    "     86         1.06                22.6   23.0   54.3",
    "     86         1.25                24.3   24.5   51.2",
    "     86         1.50                26.8   27.0   46.3",
    "     86         1.75                29.4   30.0   40.6",
    "     86         2.00                32.8   33.2   33.9",
    "     86         2.25                36.9   36.0   27.1",
    "     86         2.50                40.6   39.7   19.7",
    "     86         2.75                44.5   43.3   12.2",
    "",
    "",
};

// Page 6: rod numbers 87, 88.
constexpr std::string_view page6[] = {
    "",
    "     87         1.06                24.3   75.7",
    "     87         1.25                25.7   74.3",
    "     87         1.50                27.7   72.3",
    "     87         1.75                30.3   69.7",
    "     87         2.00                33.2   66.8",
    "     87         2.25                36.4   63.6",
    "     87         2.50                39.9   60.1",
    "     87         2.75                43.9   56.1",
    "     87         3.25                51.6   48.4",
    "     87         3.75                61.2   38.8",
    "     87         4.75                83.6   16.4",
    "",
    "     88         All                100.0",
    "",
    "",
};

// Page 7: rod numbers 96, 97.
constexpr std::string_view page7[] = {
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
};

// Page 8: rod numbers 98, 99.
constexpr std::string_view page8[] = {
    "",
    "     98         1.06         21.2   78.8",
    "     98         1.25         22.2   77.8",
    "     98         1.50         23.8   76.2",
    "     98         1.75         25.7   74.3",
    "     98         2.00         27.7   72.3",
    "     98         2.25         30.1   69.9",
    "     98         2.50         32.7   67.3",
    "     98         2.75         35.6   64.4",
    "     98         3.25         42.2   57.8",
    "     98         3.75         49.7   50.3",
    "     98         4.75         65.7   34.3",
    "",
    "     99         All         100.0",
    "",
    "",
    "",
};

// Page 9: rod number 107.
constexpr std::string_view page9[] = {
    "",
    "     107       1.06          16.9    16.8    17.1    49.1",
    "     107       1.25          17.9    17.8    18.0    46.3",
    "     107       1.50          19.4    19.2    19.5    41.9",
    "     107       1.75          21.0    21.0    21.2    36.9",
    "     107       2.00          22.7    22.8    23.1    31.4",
    "     107       2.25          25.0    25.0    25.0    25.0",
    "     107       2.50          26.9    27.7    27.1    18.2",
    "     107       2.75          29.1    30.2    29.3    11.3",
    "",
    "",
    "",
};

// Page 10: rod number 108.
constexpr std::string_view page10[] = {
    "",
    "     108       1.06          17.3    17.8    64.9",
    "     108       1.25          18.1    18.6    63.2",
    "     108       1.50          19.4    19.9    60.7",
    "     108       1.75          20.9    21.4    57.7",
    "     108       2.00          22.6    23.0    54.3",
    "     108       2.25          24.5    25.0    50.5",
    "     108       2.50          26.5    27.2    46.3",
    "     108       2.75          28.7    29.6    41.6",
    "     108       3.25          34.6    33.9    31.6",
    "     108       3.75          40.6    39.5    19.9",
    "",
    "",
    "",
};

// Page 11: rod numbers 109, 1010.
constexpr std::string_view page11[] = {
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
};

constexpr std::array<Page, 11> pages = {{
    {headingA, page1},
    {headingA, page2},
    {headingA, page3},
    {headingA, page4},
    {headingA, page5},
    {headingA, page6},
    {headingA, page7},
    {headingA, page8},
    {headingB, page9},
    {headingB, page10},
    {headingB, page11},
}};

}  // namespace

void showRodPercentageTables(Console& console) {
  for (std::size_t page = 0; page < pages.size(); ++page) {
    console.clearScreen();
    for (std::string_view line : pages[page].heading) console.writeLine(line);
    for (std::string_view line : pages[page].lines) console.writeLine(line);
    console.writeLine(prompt);
    // "0" leaves at once; any other key, an extended one included, turns the page.  The last
    // page returns on every key.
    const std::string key = console.waitForKey();
    if (key == "0") return;
  }
}

}  // namespace rodpump
