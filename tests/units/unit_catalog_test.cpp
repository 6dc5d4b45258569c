#include "units/unit_catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "unit_fixtures.h"

// The catalog checked by its own laws: designations that read back to their rows, crank holes
// that each give a stroke, the longest of them near the designation's stroke, and the torque
// factor the source prints beside the dimensions.
namespace rodpump {
namespace {

TEST(UnitCatalog, DesignationsAreUniqueAndFoundInAnyCase) {
  std::set<std::string_view> seen;
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    EXPECT_TRUE(seen.insert(unit.designation).second) << "listed twice";
    std::string lower(unit.designation);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const UnitsOutcome<const CatalogUnit*> found = findUnit(lower);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value(), &unit);
  }
  EXPECT_GE(unitCatalog().size(), 27u);
}

// Each row's designation parses; its type gives the lever class of the row's linkage; its
// crank holes run from the longest stroke down, each one giving a stroke.
TEST(UnitCatalog, EveryRowAgreesWithItsDesignationAndEveryHoleGivesAStroke) {
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    const UnitsOutcome<Designation> d = parseDesignation(unit.designation);
    ASSERT_TRUE(d.ok()) << d.error().message;
    EXPECT_EQ(d.value().lever(), LeverClass::classI);
    ASSERT_GE(unit.holeCount(), 2);
    for (int hole = unit.holeCount(); hole < 3; ++hole) EXPECT_EQ(unit.crankHoles[hole], 0);
    double previous = INFINITY;
    for (int hole = 1; hole <= unit.holeCount(); ++hole) {
      const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole);
      ASSERT_TRUE(k.ok()) << "hole " << hole << ": " << k.error().message;
      EXPECT_EQ(k.value().geometry().lever, LeverClass::classI);
      EXPECT_GT(k.value().stroke(), 0);
      EXPECT_LT(k.value().stroke(), previous) << "hole " << hole;
      previous = k.value().stroke();
    }
  }
}

// The longest hole's stroke, as the linkage gives it, against the stroke the designation
// names: printed as a table and within 4 % for every unit.
TEST(UnitCatalog, LongestHoleStrokeIsNearTheDesignatedStroke) {
  std::printf("%-15s %10s %10s %8s\n", "designation", "named in", "linkage in", "diff %");
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    const double named = parseDesignation(unit.designation).value().stroke;
    const double stroke = kinematicsOf(unit, 1).value().stroke();
    const double difference = (stroke - named) / named;
    std::printf("%-15s %10.0f %10.2f %+8.2f\n", std::string(unit.designation).c_str(), named,
                stroke, 100 * difference);
    EXPECT_LT(std::abs(difference), 0.04);
    // Turning the crank the other way travels the same stroke.
    EXPECT_NEAR(kinematicsOf(unit, 1, Rotation::counterclockwise).value().stroke(), stroke,
                1e-9 * stroke);
  }
}

// The source prints a torque factor beside each unit's dimensions: the linkage's torque factor
// with the crank horizontal (90 degrees, turning clockwise with the well to the right).
TEST(UnitCatalog, TorqueFactorAtNinetyDegreesIsThePublishedOne) {
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    const double tf = kinematicsOf(unit, 1).value().torqueFactor(90 * degree);
    EXPECT_NEAR(tf, unit.publishedTorqueFactor, 0.005 * unit.publishedTorqueFactor);
  }
}

// The listing a catalog file is written from: ratings in in-lb and lb, a stroke and a radius
// for exactly the holes the unit has, the row's own dimensions.
TEST(UnitCatalog, ListingCarriesRatingsStrokesAndDimensions) {
  const std::vector<CatalogListing> rows = catalogListing();
  ASSERT_EQ(rows.size(), unitCatalog().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogUnit& unit = unitCatalog()[i];
    const CatalogListing& row = rows[i];
    SCOPED_TRACE(row.designation);
    EXPECT_EQ(row.designation, unit.designation);
    const Designation d = parseDesignation(unit.designation).value();
    EXPECT_EQ(row.gearboxRating, 1000.0 * d.gearboxThousands);
    EXPECT_EQ(row.structureRating, 100.0 * d.structureHundreds);
    EXPECT_EQ(row.structuralUnbalance, unit.structuralUnbalance);
    EXPECT_EQ(row.C, unit.C);
    EXPECT_EQ(row.H - row.G, unit.H - unit.G);
    for (int hole = 1; hole <= 3; ++hole) {
      const bool has = hole <= unit.holeCount();
      ASSERT_EQ(row.strokes[hole - 1].has_value(), has) << "hole " << hole;
      ASSERT_EQ(row.crankRadii[hole - 1].has_value(), has) << "hole " << hole;
      if (has) {
        EXPECT_EQ(*row.strokes[hole - 1], kinematicsOf(unit, hole).value().stroke());
        EXPECT_EQ(*row.crankRadii[hole - 1], unit.crankHoles[hole - 1]);
      }
    }
  }
  EXPECT_EQ(rows.front().designation, "C-114D-133-54");
  EXPECT_EQ(rows.front().gearboxRating, 114000);
  EXPECT_EQ(rows.front().structureRating, 13300);
}

// A designation that is not in the catalog, a line that is not a designation and a hole the
// unit does not have each say what is wrong.
TEST(UnitCatalog, LookupErrorsSayWhatIsWrong) {
  const UnitsOutcome<const CatalogUnit*> unknown = findUnit("C-912D-427-192");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().reason, UnitsFault::unknownDesignation);
  EXPECT_EQ(unknown.error().message, "no pumping unit C-912D-427-192 in the catalog");

  const UnitsOutcome<const CatalogUnit*> garbled = findUnit("conventional 114");
  ASSERT_FALSE(garbled.ok());
  EXPECT_EQ(garbled.error().reason, UnitsFault::badDesignation);

  const CatalogUnit& twoHoles = *findUnit("C-25D-67-30").value();
  ASSERT_EQ(twoHoles.holeCount(), 2);
  for (int hole : {0, 3, 4, -1}) {
    SCOPED_TRACE(hole);
    const UnitsOutcome<UnitKinematics> k = kinematicsOf(twoHoles, hole);
    ASSERT_FALSE(k.ok());
    EXPECT_EQ(k.error().reason, UnitsFault::noSuchCrankHole);
    EXPECT_EQ(k.error().message, "C-25D-67-30 has crank holes 1 to 2, not " + std::to_string(hole));
  }
  EXPECT_TRUE(kinematicsOf(twoHoles, 2).ok());
}

}  // namespace
}  // namespace rodpump
