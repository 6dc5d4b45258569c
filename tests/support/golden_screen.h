#pragma once

// Whole-screen comparisons for tests: the expected screen is written as its
// rows, top to bottom (rows not given are empty), and a mismatch prints both
// screens side by side with the differing rows marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"

namespace rodpump {

inline std::string screenOf(const std::vector<std::string>& rows) {
  std::string text;
  for (int r = 0; r < screenRows; ++r) {
    std::string row = r < static_cast<int>(rows.size()) ? rows[r] : std::string();
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + '\n';
  }
  return text;
}

inline std::vector<std::string> splitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

inline ::testing::AssertionResult sameScreen(const std::string& expected,
                                             const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const std::vector<std::string> e = splitRows(expected), a = splitRows(actual);
  std::ostringstream out;
  out << "screens differ (expected | actual, '|' marks the row end, '*' a differing row):\n";
  const std::size_t rows = std::max(e.size(), a.size());
  for (std::size_t r = 0; r < rows; ++r) {
    const std::string er = r < e.size() ? e[r] : "", ar = r < a.size() ? a[r] : "";
    out << (er == ar ? ' ' : '*') << (r + 1 < 10 ? " " : "") << r + 1 << ' ' << er
        << std::string(er.size() < 80 ? 80 - er.size() : 0, ' ') << "| " << ar << "|\n";
  }
  return ::testing::AssertionFailure() << out.str();
}

#define EXPECT_SCREEN(expectedRows, actualText) \
  EXPECT_TRUE(sameScreen(screenOf(expectedRows), actualText))

}  // namespace rodpump
