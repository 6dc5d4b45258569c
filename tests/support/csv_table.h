#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "csv/csv_reader.h"
#include "text_source.h"

namespace rodpump {

// A CSV output read back: the header's names in order, and each row as a map
// from name to text.  Every row must be well formed and as wide as the header.
struct CsvTable {
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
};

inline CsvTable parseCsvTable(const std::string& text) {
  TextSource source(text);
  CsvReader reader(source);
  CsvRecord record;
  CsvTable table;
  if (!reader.next(record)) return table;
  for (std::size_t i = 0; i < record.size(); ++i) table.names.emplace_back(record[i]);
  while (reader.next(record)) {
    EXPECT_EQ(record.defect(), CsvDefect::none);
    EXPECT_EQ(record.size(), table.names.size()) << "every row has every column";
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < std::min(record.size(), table.names.size()); ++i)
      row[table.names[i]] = std::string(record[i]);
    table.rows.push_back(std::move(row));
  }
  return table;
}

// A number of the output, read back to the float it was written from.
inline float csvFloat(const std::string& text) {
  float value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(problem == std::errc() && end == text.data() + text.size())
      << "not a number: \"" << text << '"';
  return value;
}

}  // namespace rodpump
