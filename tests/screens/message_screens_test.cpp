#include "screens/message_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/rp11l.h"
#include "report_session.h"
#include "roddata/rod_string_table.h"
#include "roddata/top_rod_area.h"
#include "worked_example.h"

namespace rodpump {

namespace {

// Cases the calculation cannot carry through, from a new run, and the items
// of the settings menu that lead to the quantity each fault names.
TEST(FaultInputs, NameTheItemsBehindTheFailedQuantity) {
  struct Case {
    const char* name;
    void (*change)(WellCase&);
    std::vector<std::string_view> inputs;
  };
  const Case cases[] = {
      {"no stroke", [](WellCase& c) { c.strokeLength = 0; }, {"6-Stroke length"}},
      {"no pump depth",
       [](WellCase& c) {
         c.pumpDepth = 0;
         c.fluidLevel = 0;
       },
       {"3-Pump depth", "5-Plunger dia.", "7-API rod designation"}},
      {"a rod number the table does not list",
       [](WellCase& c) { c.rodNumber = 78; },
       {"3-Pump depth", "5-Plunger dia.", "7-API rod designation"}},
      {"a negative pumping speed",
       [](WellCase& c) { c.strokesPerMinute = -5; },
       {"3-Pump depth", "10-Strokes/min."}},
      {"a fluid load beyond the float range",
       [](WellCase& c) {
         c.plungerDiameter = 4;
         c.fluidLevel = 3e38f;
         c.pumpDepth = 3e38f;
       },
       {"4-Fluid level", "5-Plunger dia.", "9-Specific gravity"}},
      {"a stroke beyond the float range",
       [](WellCase& c) { c.strokeLength = 3e38f; },
       {"2-Anchored (y/n)", "3-Pump depth", "4-Fluid level", "5-Plunger dia.", "6-Stroke length",
        "7-API rod designation", "9-Specific gravity", "10-Strokes/min."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellCase wellCase = workedExample();
    c.change(wellCase);
    RodStringData rod;
    float topRodArea = 0;
    DesignResults results;
    lookupRodString(wellCase.rodNumber, wellCase.plungerDiameter, rod);
    lookupTopRodArea(wellCase.rodNumber, topRodArea);
    const CalculationFault fault = computeWithRodData(wellCase, rod, topRodArea, results);
    ASSERT_TRUE(fault);
    SCOPED_TRACE(fault.message);
    EXPECT_EQ(inputsToCheck(fault.message), c.inputs);
  }
}

// Quantities whose names begin others are matched as a whole.
TEST(FaultInputs, FluidLoadIsNotTakenForTheLoadRatio) {
  EXPECT_EQ(
      inputsToCheck("result outside the float range: Fo"),
      (std::vector<std::string_view>{"4-Fluid level", "5-Plunger dia.", "9-Specific gravity"}));
  EXPECT_EQ(inputsToCheck("result outside the float range: Fo/Skr").size(), 8u);
}

}  // namespace

}  // namespace rodpump
