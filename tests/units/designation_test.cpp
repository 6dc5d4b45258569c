#include <gtest/gtest.h>

#include <string>

#include "units/unit_catalog.h"

// API unit designations as text: what each field reads as, and what is refused.
namespace rodpump {
namespace {

TEST(Designation, FieldsReadAsTypeRatingsAndStroke) {
  struct Case {
    const char* text;
    std::string_view type;
    UnitFamily family;
    char prefix;
    int gearbox;
    bool doubleReduction;
    int structure;
    int stroke;
    LeverClass lever;
    Counterbalancing counterbalancing;
  };
  const Case cases[] = {
      {"C-228D-213-86", "C", UnitFamily::conventional, 0, 228, true, 213, 86, LeverClass::classI,
       Counterbalancing::crank},
      {"c-228d-213-86", "C", UnitFamily::conventional, 0, 228, true, 213, 86, LeverClass::classI,
       Counterbalancing::crank},
      {"C-P57D-76-54", "C", UnitFamily::conventional, 'P', 57, true, 76, 54, LeverClass::classI,
       Counterbalancing::crank},
      {"B-40-89-42", "B", UnitFamily::conventional, 0, 40, false, 89, 42, LeverClass::classI,
       Counterbalancing::crank},
      {"A-640D-365-168", "A", UnitFamily::airBalanced, 0, 640, true, 365, 168, LeverClass::classIII,
       Counterbalancing::air},
      {"m-912d-427-192", "M", UnitFamily::frontMounted, 0, 912, true, 427, 192,
       LeverClass::classIII, Counterbalancing::crank},
      {"RM-640D-305-192", "RM", UnitFamily::phasedConventional, 0, 640, true, 305, 192,
       LeverClass::classI, Counterbalancing::crank},
      {"lp-114d-133-54", "LP", UnitFamily::lowProfile, 0, 114, true, 133, 54, LeverClass::classI,
       Counterbalancing::crank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UnitsOutcome<Designation> d = parseDesignation(c.text);
    ASSERT_TRUE(d.ok()) << d.error().message;
    EXPECT_EQ(d.value().type, c.type);
    EXPECT_EQ(familyOf(d.value()), c.family);
    EXPECT_EQ(leverOf(c.family), c.lever);
    EXPECT_EQ(d.value().gearboxPrefix, c.prefix);
    EXPECT_EQ(d.value().gearboxThousands, c.gearbox);
    EXPECT_EQ(d.value().doubleReduction, c.doubleReduction);
    EXPECT_EQ(d.value().structureHundreds, c.structure);
    EXPECT_EQ(d.value().stroke, c.stroke);
    EXPECT_EQ(d.value().gearboxRating(), 1000.0 * c.gearbox);
    EXPECT_EQ(d.value().structureRating(), 100.0 * c.structure);
    EXPECT_EQ(d.value().lever(), c.lever);
    EXPECT_EQ(d.value().counterbalancing(), c.counterbalancing);
  }
}

TEST(Designation, MalformedTextIsRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"", "four fields"},
      {"C-228D-213", "four fields"},
      {"C-228D-213-86-2", "more than four fields"},
      {"X-228D-213-86", "type must be C, A, B, M, RM or LP"},
      {"CA-228D-213-86", "type must be C, A, B, M, RM or LP"},
      {"R-228D-213-86", "type must be C, A, B, M, RM or LP"},
      {"C--213-86", "gearbox rating"},
      {"C-D-213-86", "gearbox rating"},
      {"C-22.8D-213-86", "gearbox rating"},
      {"C-228D-0-86", "structure rating"},
      {"C-228D-213-", "stroke"},
      {"C-228D-213-86in", "stroke"},
      {"C-228D-213-999999", "stroke"},
      {"C 228D 213 86", "four fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UnitsOutcome<Designation> d = parseDesignation(c.text);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().reason, UnitsFault::badDesignation);
    EXPECT_NE(d.error().message.find(c.reason), std::string::npos) << d.error().message;
    EXPECT_EQ(
        d.error().message.rfind('"' + std::string(c.text) + "\" is not a unit designation", 0), 0u);
  }
}

}  // namespace
}  // namespace rodpump
