#include "design/well_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace rodpump {

namespace {

TEST(RodGrade, FixedStrengthGradesMatchTheWholeTextInEitherCase) {
  struct Case {
    const char* rodType;
    std::optional<float> strength;
  };
  const Case cases[] = {
      {"K", 82000.0f},
      {"k", 82000.0f},
      {"C", 90000.0f},
      {"c", 90000.0f},
      {"D", 115000.0f},
      {"d", 115000.0f},
      // Grade S has its strength typed in, so the table gives none.
      {"S", std::nullopt},
      {"s", std::nullopt},
      // Only the single letter matches: no trimming, no doubling, no other grade.
      {"KK", std::nullopt},
      {" K", std::nullopt},
      {"d ", std::nullopt},
      {"", std::nullopt},
      {"E", std::nullopt},
      {"x", std::nullopt},
      {"KD", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tensileStrengthOfGrade(c.rodType), c.strength) << "rod type \"" << c.rodType << '"';
  }
}

TEST(RodGrade, OnlyGradeSHasItsStrengthTypedIn) {
  struct Case {
    const char* rodType;
    bool typed;
  };
  const Case cases[] = {{"S", true},  {"s", true},  {"SS", false}, {" s", false},
                        {"K", false}, {"D", false}, {"", false},   {"5", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isTypedStrengthGrade(c.rodType), c.typed) << "rod type \"" << c.rodType << '"';
    // A grade is either looked up or typed in, never both.
    if (c.typed) {
      EXPECT_FALSE(tensileStrengthOfGrade(c.rodType).has_value()) << c.rodType;
    }
  }
}

// Et of unanchored tubing in the units the tubing charts give it, 10^-6 in/lb-ft.
TEST(Tubing, ListedSizesGiveTheNearestSingleOfTheirConstant) {
  struct Case {
    const char* size;
    const char* micro;  // Et x 10^6, as published
  };
  const Case cases[] = {{"1.9", "0.5"},   {"2.375", "0.307"}, {"2.875", "0.221"},
                        {"3.5", "0.154"}, {"4.0", "0.130"},   {"4.5", "0.111"}};
  for (const Case& c : cases) {
    const std::optional<float> constant = tubingConstantOfSize(c.size);
    ASSERT_TRUE(constant.has_value()) << c.size;
    const float nearest = std::strtof((std::string(c.micro) + "E-06").c_str(), nullptr);
    EXPECT_EQ(*constant, nearest) << c.size;
    // And back: the constant names its size as listed.
    EXPECT_EQ(tubingSizeOfConstant(*constant), std::optional<std::string_view>(c.size));
  }
  EXPECT_FALSE(tubingSizeOfConstant(0).has_value());
  EXPECT_FALSE(tubingSizeOfConstant(2.2e-7f).has_value());
}

TEST(Tubing, LargerTubingStretchesLess) {
  const std::vector<std::string> sizes = {"1.9", "2.375", "2.875", "3.5", "4.0", "4.5"};
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    EXPECT_LT(*tubingConstantOfSize(sizes[i]), *tubingConstantOfSize(sizes[i - 1])) << sizes[i];
  }
}

TEST(Tubing, SizesWrittenOtherwiseThanListedHaveNoConstant) {
  for (const char* size : {"4", "2.38", "1.90", "4.00", " 1.9", "3.5 ", "2,375", "y", "", "27/8"}) {
    EXPECT_FALSE(tubingConstantOfSize(size).has_value()) << '"' << size << '"';
  }
}

TEST(Tubing, AnchoredIsAnsweredWithYInEitherCase) {
  struct Case {
    const char* answer;
    bool anchored;
  };
  const Case cases[] = {{"Y", true},  {"y", true}, {"yes", false}, {" y", false},
                        {"n", false}, {"", false}, {"YY", false},  {"1.9", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isAnchoredTubingAnswer(c.answer), c.anchored) << '"' << c.answer << '"';
  }
}

TEST(UnitLabel, ConventionalOnlyForExactlyOne) {
  struct Case {
    float unitType;
    std::string label;
  };
  const Case cases[] = {
      {1.0f, "Conventional"},
      {2.0f, "Front Lever"},
      {0.0f, "Front Lever"},
      {-1.0f, "Front Lever"},
      {5.0f, "Front Lever"},
      {std::nextafter(1.0f, 2.0f), "Front Lever"},
      {std::nextafter(1.0f, 0.0f), "Front Lever"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(unitLabelOf(c.unitType), c.label) << "unit type " << c.unitType;
}

}  // namespace

}  // namespace rodpump
