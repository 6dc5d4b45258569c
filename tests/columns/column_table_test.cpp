#include "columns/column_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace rodpump {
namespace {

// The man page is written by hand; these tests hold it to the table, column
// by column: every column has its entry (or, for output columns listed in
// prose, its name in bold) in the section of the first mode that uses it,
// and an entry gives the column's unit in both systems.

struct ManEntry {
  std::set<std::string> names;
  std::string body;
};
struct ManSection {
  std::vector<ManEntry> entries;
  std::set<std::string> boldNames;  // every name a .B, .BR or .RB line sets in bold
};

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The words of a font line (".BR a \", \" b"): its names, quotes and
// separators aside.
std::set<std::string> namesOfFontLine(const std::string& line) {
  std::set<std::string> names;
  std::string word;
  for (std::size_t i = line.find(' '); i != std::string::npos && i <= line.size(); ++i) {
    const char c = i < line.size() ? line[i] : ' ';
    if (isNameCharacter(c)) {
      word += c;
    } else {
      if (!word.empty()) names.insert(word);
      word.clear();
    }
  }
  return names;
}

bool isFontLine(const std::string& line) {
  return line.starts_with(".B ") || line.starts_with(".BR ") || line.starts_with(".RB ");
}

std::map<std::string, ManSection> readManPage() {
  const char* sourceDir = std::getenv("RODPUMP_SOURCE_DIR");
  if (sourceDir == nullptr) return {};
  std::ifstream file(std::string(sourceDir) + "/rodpump.1");
  std::map<std::string, ManSection> sections;
  ManSection* section = nullptr;
  ManEntry* entry = nullptr;
  bool tagNext = false;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(".SH ")) {
      std::string name = line.substr(4);
      if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
      section = &sections[name];
      entry = nullptr;
      continue;
    }
    if (section == nullptr) continue;
    if (isFontLine(line)) {
      const std::set<std::string> names = namesOfFontLine(line);
      section->boldNames.insert(names.begin(), names.end());
    }
    if (line.starts_with(".TP")) {
      tagNext = true;
      continue;
    }
    if (tagNext) {
      tagNext = false;
      section->entries.push_back({namesOfFontLine(line), ""});
      entry = &section->entries.back();
      continue;
    }
    if (line.starts_with(".PP") || line.starts_with(".SS")) {
      entry = nullptr;
      continue;
    }
    if (entry != nullptr) entry->body.append(line).append("\n");
  }
  return sections;
}

// Whether `unit` stands in `text` as a unit of its own: not part of a
// longer one ("in" inside "in-lb" or "in^2") or of a word.
bool namesUnit(const std::string& text, std::string_view unit) {
  auto partOfUnit = [](char c) { return isNameCharacter(c) || c == '-' || c == '/' || c == '^'; };
  for (std::size_t at = text.find(unit); at != std::string::npos; at = text.find(unit, at + 1)) {
    const bool startsClear = at == 0 || !partOfUnit(text[at - 1]);
    const std::size_t end = at + unit.size();
    // A sentence's full stop may follow; a unit's "-" or "/" may not.
    const bool endsClear = end == text.size() || !partOfUnit(text[end]);
    if (startsClear && endsClear) return true;
  }
  return false;
}

const char* inputSectionOf(const InputColumnDefinition& column) {
  if (column.readBy & (batchMode | waveMode)) return "BATCH INPUT";
  if (column.readBy & designMode) return "DESIGN INPUT";
  return "DIAGNOSIS";
}
// The sections that describe an output column: batch output's, or for
// what only the wave model writes (card_file) also its own.
std::vector<const char*> outputSectionsOf(const OutputColumnDefinition& column) {
  if (column.writtenBy & batchMode) return {"BATCH OUTPUT"};
  if (column.writtenBy & waveMode) return {"BATCH OUTPUT", "WAVE MODEL"};
  if (column.writtenBy & designMode) return {"DESIGN OUTPUT"};
  return {"DIAGNOSIS"};
}

const ManEntry* entryNaming(const ManSection& section, std::string_view name) {
  for (const ManEntry& entry : section.entries)
    if (entry.names.contains(std::string(name))) return &entry;
  return nullptr;
}

// The words an entry must hold for a column's unit: the imperial unit and,
// where --metric reads or writes another, the metric one after it.
void expectUnits(const ManEntry& entry, std::string_view column, Quantity quantity) {
  const UnitOfQuantity unit = unitOf(quantity);
  if (unit.imperial.empty()) return;
  EXPECT_TRUE(namesUnit(entry.body, unit.imperial))
      << column << ": its entry does not give its unit " << unit.imperial << ":\n"
      << entry.body;
  if (unit.metric != unit.imperial) {
    EXPECT_TRUE(namesUnit(entry.body, unit.metric))
        << column << ": its entry does not give its metric unit " << unit.metric << ":\n"
        << entry.body;
  }
}

TEST(ManPage, HasAnEntryWithTheUnitsOfEveryInputColumn) {
  const std::map<std::string, ManSection> man = readManPage();
  ASSERT_FALSE(man.empty()) << "rodpump.1 not found (CTest sets RODPUMP_SOURCE_DIR)";
  for (const InputColumnDefinition& column : inputColumns) {
    const char* sectionName = inputSectionOf(column);
    ASSERT_TRUE(man.contains(sectionName)) << sectionName;
    const ManEntry* entry = entryNaming(man.at(sectionName), column.name);
    if (entry == nullptr) {
      ADD_FAILURE() << column.name << " has no entry in " << sectionName;
      continue;
    }
    expectUnits(*entry, column.name, column.quantity);
  }
}

TEST(ManPage, NamesEveryOutputColumnWithItsUnits) {
  const std::map<std::string, ManSection> man = readManPage();
  ASSERT_FALSE(man.empty()) << "rodpump.1 not found (CTest sets RODPUMP_SOURCE_DIR)";
  for (const OutputColumnDefinition& column : outputColumns) {
    bool named = false;
    for (const char* sectionName : outputSectionsOf(column)) {
      const ManSection& section = man.at(sectionName);
      if (const ManEntry* entry = entryNaming(section, column.name)) {
        expectUnits(*entry, column.name, column.quantity);
        named = true;
      } else {
        named = named || section.boldNames.contains(std::string(column.name));
      }
    }
    EXPECT_TRUE(named) << column.name << " is not named where its mode's output is described";
  }
}

// The parsing itself, on a fixture with the man page's forms of tag lines.
TEST(ManPage, ReadsGroupedTagsAndWholeUnits) {
  EXPECT_EQ(namesOfFontLine(".BR tubing_pressure \", \" casing_pressure"),
            (std::set<std::string>{"tubing_pressure", "casing_pressure"}));
  EXPECT_EQ(namesOfFontLine(".B id"), (std::set<std::string>{"id"}));
  const struct {
    const char* text;
    const char* unit;
    bool named;
  } cases[] = {
      {"Pump depth, ft.", "ft", true},          {"Torque, in-lb (kN-m).", "in", false},
      {"Torque, in-lb (kN-m).", "in-lb", true}, {"Area, in^2.", "in", false},
      {"Diameter, in (mm);", "mm", true},       {"Stretch, in/lb.", "in/lb", true},
      {"Weight, lb/ft.", "lb", false},          {"within the pump", "in", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesUnit(c.text, c.unit), c.named) << c.text;
}

// Each mode reads a column once, and a column a mode requires is one it reads.
TEST(ColumnTable, NamesEachColumnOnceAndRequiresOnlyWhatItReads) {
  std::set<std::string_view> inputs, outputs;
  for (const InputColumnDefinition& column : inputColumns) {
    EXPECT_TRUE(inputs.insert(column.name).second) << column.name;
    EXPECT_EQ(column.requiredBy & ~column.readBy, 0) << column.name;
    EXPECT_NE(column.readBy, 0) << column.name;
    // A column that may be blank says what its blank means.
    if ((column.requiredBy & column.readBy) != column.readBy) {
      EXPECT_FALSE(column.blank.empty()) << column.name;
    }
  }
  for (const OutputColumnDefinition& column : outputColumns)
    EXPECT_TRUE(outputs.insert(column.name).second) << column.name;
}

// The conversions against figures known independently of their definitions.
TEST(ColumnTable, ConvertsByTheDefinitionsOfTheUnits) {
  const struct {
    Quantity quantity;
    double imperial, metric;
  } cases[] = {
      {Quantity::feet, 5000, 1524},
      {Quantity::inches, 1.5, 38.1},
      // 1000 lbf is 4.448 kN; 1000 psi is 6.895 MPa.
      {Quantity::pounds, 1000, 4.4482216152605},
      {Quantity::psi, 1000, 6894.757293168},
      {Quantity::inchPounds, 1e5, 11.2984829027617},
      {Quantity::barrelsPerDay, 100, 15.8987294928},
      {Quantity::horsepower, 10, 7.4569987158227},
      // A 7/8 in steel rod weighs about 2.16 lb/ft, 3.2 kg/m.
      {Quantity::poundsPerFoot, 2.16, 3.2144341181},
      {Quantity::squareInches, 1, 645.16},
      {Quantity::strokesPerMinute, 12, 12},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.imperial * unitOf(c.quantity).toMetric, c.metric, 1e-6 * c.metric)
        << unitOf(c.quantity).imperial;
  // The compound units agree with their parts.
  EXPECT_NEAR(unitOf(Quantity::inchesPerPound).toMetric * unitOf(Quantity::pounds).toMetric,
              unitOf(Quantity::inches).toMetric, 1e-12);
  EXPECT_NEAR(unitOf(Quantity::inchesPerPoundFoot).toMetric * unitOf(Quantity::pounds).toMetric *
                  unitOf(Quantity::feet).toMetric / 1000,
              unitOf(Quantity::inches).toMetric / 1000, 1e-12);
}

}  // namespace
}  // namespace rodpump
