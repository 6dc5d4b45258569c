#include "cli/help_text.h"

#include <gtest/gtest.h>

#include <string>

#include "columns/column_table.h"

namespace rodpump {
namespace {

// The help text against the table of columns, column by column: each input
// column has its line in the list of the first mode that reads it, and each
// output column is named in its mode's output with its unit.

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where `name` stands as a whole word in `text` from `from` on, or npos.
std::size_t findWord(const std::string& text, std::string_view name, std::size_t from = 0) {
  for (std::size_t at = text.find(name, from); at != std::string::npos;
       at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !isNameCharacter(text[at - 1])) &&
        (end == text.size() || !isNameCharacter(text[end])))
      return at;
  }
  return std::string::npos;
}

// The part of the help from the line that starts with `first` to the one
// that starts with `next`.
std::string part(const std::string& help, std::string_view first, std::string_view next) {
  const std::size_t start = help.find("\n" + std::string(first));
  const std::size_t end = help.find("\n" + std::string(next), start + 1);
  EXPECT_NE(start, std::string::npos) << first;
  EXPECT_NE(end, std::string::npos) << next;
  return start == std::string::npos || end == std::string::npos ? ""
                                                                : help.substr(start, end - start);
}

TEST(HelpText, ListsEveryInputColumnWhereItsModeIsDescribed) {
  const std::string help = helpText();
  const std::string batch = part(help, "Batch input:", "Batch output");
  const std::string design = part(help, "Design input:", "A design is an installation");
  const std::string diagnosis = part(help, "Diagnosis input:", "Diagnosis output");
  for (const InputColumnDefinition& column : inputColumns) {
    const std::string& list = (column.readBy & (batchMode | waveMode)) ? batch
                              : (column.readBy & designMode)           ? design
                                                                       : diagnosis;
    // Its entry starts a line, alone or in a group ("min_spm, max_spm, ..."),
    // wherever else the text names it.
    std::size_t at = findWord(list, column.name);
    auto startsEntry = [&](std::size_t where) {
      const std::size_t lineStart = list.rfind('\n', where) + 1;
      return list.substr(lineStart, 2) == "  " && isNameCharacter(list[lineStart + 2]) &&
             list.substr(lineStart, where - lineStart).find("  ", 2) == std::string::npos;
    };
    while (at != std::string::npos && !startsEntry(at)) at = findWord(list, column.name, at + 1);
    ASSERT_NE(at, std::string::npos) << column.name << " has no entry in its mode's list";
    // The entry gives the imperial unit, which the man page turns metric.
    const std::string_view unit = unitOf(column.quantity).imperial;
    if (!unit.empty() && column.quantity != Quantity::strokesPerMinute) {
      const std::size_t entryEnd = list.find("\n  ", at);
      EXPECT_NE(list.substr(at, entryEnd - at).find(unit), std::string::npos)
          << column.name << ": " << unit;
    }
  }
  // The diagnosis names every wave column it reads.
  for (const std::string_view name : {"damping", "pumping_unit", "crank_hole"})
    EXPECT_NE(findWord(diagnosis, name), std::string::npos) << name;
}

TEST(HelpText, NamesEveryOutputColumnWithItsUnit) {
  const std::string help = helpText();
  const std::string batch = part(help, "Batch output", "Figures are those");
  const std::string design = part(help, "Design output:", "Exit status");
  const std::string diagnosis = part(help, "Diagnosis output", "Exit status");
  for (const OutputColumnDefinition& column : outputColumns) {
    const std::string& list = (column.writtenBy & (batchMode | waveMode)) ? batch
                              : (column.writtenBy & designMode)           ? design
                                                                          : diagnosis;
    const std::size_t at = findWord(list, column.name);
    ASSERT_NE(at, std::string::npos) << column.name << " is not named in its mode's output";
    // The unit in brackets after the name, or after the group it is listed in.
    const std::string_view unit = unitOf(column.quantity).imperial;
    if (unit.empty() || column.quantity == Quantity::strokesPerMinute) continue;
    const std::size_t bracket = list.find('[', at);
    ASSERT_NE(bracket, std::string::npos) << column.name;
    EXPECT_EQ(list.substr(bracket + 1, unit.size()), unit)
        << column.name << " is not followed by its unit [" << unit << "]";
  }
}

}  // namespace
}  // namespace rodpump
