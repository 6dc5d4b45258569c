#include "batch/unit_listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "csv_table.h"
#include "units/unit_catalog.h"

namespace rodpump {

// The catalog as a user reads it: every unit once, its ratings as its
// designation states them, and each crank hole's stroke exactly as the
// linkage that drives the wave model gives it.
TEST(UnitListing, EveryUnitWithTheStrokesItsLinkageGives) {
  std::ostringstream out, err;
  ASSERT_EQ(writeUnitCatalog(out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  const CsvTable table = parseCsvTable(out.str());
  const std::vector<std::string> expectedNames = {"designation",
                                                  "class",
                                                  "geometry",
                                                  "rotation",
                                                  "gearbox_rating",
                                                  "structure_rating",
                                                  "stroke_1",
                                                  "stroke_2",
                                                  "stroke_3",
                                                  "stroke_4",
                                                  "stroke_5",
                                                  "structural_unbalance",
                                                  "crank_offset",
                                                  "A",
                                                  "C",
                                                  "I",
                                                  "K",
                                                  "P",
                                                  "H",
                                                  "G",
                                                  "crank_radius_1",
                                                  "crank_radius_2",
                                                  "crank_radius_3",
                                                  "crank_radius_4",
                                                  "crank_radius_5",
                                                  "source"};
  EXPECT_EQ(table.names, expectedNames);
  ASSERT_EQ(table.rows.size(), unitCatalog().size());

  for (const auto& row : table.rows) {
    const std::string& name = row.at("designation");
    const auto unit = findUnit(name);
    ASSERT_TRUE(unit.ok()) << name;
    const auto designation = parseDesignation(name);
    ASSERT_TRUE(designation.ok()) << name;
    EXPECT_EQ(csvFloat(row.at("gearbox_rating")), designation.value().gearboxRating()) << name;
    EXPECT_EQ(csvFloat(row.at("structure_rating")), designation.value().structureRating()) << name;
    EXPECT_EQ(row.at("class"), designation.value().lever() == LeverClass::classI ? "I" : "III");
    EXPECT_EQ(csvFloat(row.at("A")), static_cast<float>(unit.value()->A)) << name;
    EXPECT_EQ(row.at("geometry"), familyName(unit.value()->family)) << name;
    EXPECT_EQ(row.at("rotation"),
              unit.value()->usualRotation == Rotation::clockwise ? "clockwise" : "counterclockwise")
        << name;
    for (int hole = 1; hole <= maximumCrankHoles; ++hole) {
      const std::string stroke = row.at("stroke_" + std::to_string(hole));
      const std::string radius = row.at("crank_radius_" + std::to_string(hole));
      if (hole > unit.value()->holeCount()) {
        EXPECT_EQ(stroke, "") << name << " hole " << hole;
        EXPECT_EQ(radius, "") << name << " hole " << hole;
        continue;
      }
      const auto kinematics = kinematicsOf(*unit.value(), hole);
      ASSERT_TRUE(kinematics.ok()) << name << " hole " << hole;
      EXPECT_EQ(csvFloat(stroke), static_cast<float>(kinematics.value().stroke()))
          << name << " hole " << hole;
      EXPECT_EQ(csvFloat(radius), static_cast<float>(unit.value()->crankHoles[hole - 1]));
    }
    // The longest hole gives about the stroke the designation names.
    const float longest = csvFloat(row.at("stroke_1"));
    EXPECT_NEAR(longest, designation.value().stroke, 0.05 * designation.value().stroke) << name;
  }
}

TEST(UnitListing, AnOutputThatCannotBeWrittenIsStatus2WithTheReason) {
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(writeUnitCatalog(out, err), 2);
  EXPECT_TRUE(err.str().starts_with("rodpump: cannot write the unit catalog: ")) << err.str();
}

}  // namespace rodpump
