#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "batch/batch_run.h"
#include "csv_table.h"
#include "design/range_handling.h"
#include "text_source.h"

namespace rodpump {

// Batch mode calculates a case whose pump or rods do not go into its tubing,
// and says so in the warnings column when the tubing's size is known (an
// unanchored tubing's).  Bores and couplings: the largest insert pump of
// 1.900, 2-3/8, 2-7/8 and 4 in tubing is 1.25, 1.50, 2.00 and 2.50 in; slim-hole
// couplings of 3/4, 7/8 and 1 in rods are 1.500, 1.625 and 2.000 in across,
// against inside diameters of 1.610, 1.995, 2.441 and 3.476 in.
TEST(BatchTubingFit, WarnsOfAPlungerOrCouplingsTheTubingDoesNotTake) {
  struct Case {
    const char* plunger;
    const char* rod;
    const char* tubing;
    bool plungerExceeds;
    bool couplingExceeds;
  };
  const Case cases[] = {
      {"1.75", "86", "2.375", true, true},      {"1.5", "76", "2.375", false, false},
      {"2.75", "76", "4.0", true, false},       {"2.25", "86", "2.875", true, false},
      {"1.25", "44", "1.9", false, false},      {"1.5", "66", "1.9", true, false},
      {"1.25", "76", "1.9", false, true},       {"1.75", "86", "anchored", false, false},
      {"2.75", "76", "anchored", false, false},
  };
  std::string input =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    input += std::to_string(i) + ",1,2500,2200," + cases[i].plunger + ",54,8,1," + cases[i].rod +
             ",D,," + cases[i].tubing + "\n";
  TextSource source(input);
  std::ostringstream out, err;
  runBatch(source, "cases.csv", out, err, strictFoSkrLimit);
  const CsvTable table = parseCsvTable(out.str());
  ASSERT_EQ(table.rows.size(), std::size(cases)) << err.str();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& row = table.rows[i];
    SCOPED_TRACE(std::string(c.plunger) + " in plunger, rod " + c.rod + ", tubing " + c.tubing);
    ASSERT_EQ(row.at("error"), "");
    const std::string warnings = ";" + row.at("warnings") + ";";
    EXPECT_EQ(warnings.find(";plunger_exceeds_tubing;") != std::string::npos, c.plungerExceeds)
        << warnings;
    EXPECT_EQ(warnings.find(";coupling_exceeds_tubing;") != std::string::npos, c.couplingExceeds)
        << warnings;
  }
}

}  // namespace rodpump
