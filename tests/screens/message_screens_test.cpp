#include "screens/message_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/case_calculation.h"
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
    CaseRecords records{wellCase, {}, 0, {}};
    const CalculationFault fault = calculateCase(records, 0.5f).fault;
    ASSERT_TRUE(fault);
    SCOPED_TRACE(fault.message);
    EXPECT_EQ(inputsToCheck(fault), c.inputs);
  }
}

// The items follow the quantity and the kind of fault, never the wording:
// the fluid load is not the load ratio, Skr is named only as a zero divisor,
// and a reworded message names the same items.
TEST(FaultInputs, FollowTheQuantityNotTheMessage) {
  const std::vector<std::string_view> fluidLoad{"4-Fluid level", "5-Plunger dia.",
                                                "9-Specific gravity"};
  EXPECT_EQ(inputsToCheck({"any words", FaultKind::outOfRange, FaultQuantity::fo}), fluidLoad);
  EXPECT_EQ(inputsToCheck({"any words", FaultKind::outOfRange, FaultQuantity::foOverSkr}).size(),
            8u);
  EXPECT_EQ(inputsToCheck({"Fo", FaultKind::divisionByZero, FaultQuantity::skr}),
            (std::vector<std::string_view>{"6-Stroke length"}));
  EXPECT_EQ(inputsToCheck({"Skr is zero", FaultKind::outOfRange, FaultQuantity::skr}).size(), 8u);
}

}  // namespace

}  // namespace rodpump
