#include "batch/unit_listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../wave/wave_fixtures.h"
#include "csv_table.h"
#include "text_source.h"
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

namespace {

std::string listingOf(const UnitCatalog& catalog) {
  std::ostringstream out, err;
  EXPECT_EQ(writeUnitCatalog(catalog, out, err), 0) << err.str();
  return out.str();
}

// The listing's header and the one line of `designation` in it.
std::string headerAndLineOf(const std::string& listing, const std::string& designation) {
  std::istringstream lines(listing);
  std::string header, line;
  std::getline(lines, header);
  while (std::getline(lines, line))
    if (line.starts_with(designation + ",")) return header + "\n" + line + "\n";
  ADD_FAILURE() << designation << " is not listed";
  return header + "\n";
}

std::optional<UnitFileError> readInto(UnitCatalog& catalog, const std::string& text,
                                      std::vector<std::string>& replaced) {
  TextSource source(text, 7);
  return readUnitFile(source, catalog, replaced);
}

}  // namespace

// The listing read back as a unit file gives every unit back as it was: each one replaces the
// catalog's row of its designation with the very same linkage, to the last bit of every stroke
// and torque factor.
TEST(UnitFile, TheListingReadsBackAsTheSameUnits) {
  UnitCatalog catalog;
  const std::string listing = listingOf(catalog);
  std::vector<std::string> replaced;
  const std::optional<UnitFileError> error = readInto(catalog, listing, replaced);
  ASSERT_FALSE(error) << describe(*error);
  ASSERT_EQ(replaced.size(), unitCatalog().size());
  ASSERT_EQ(catalog.units().size(), unitCatalog().size());
  for (std::size_t i = 0; i < unitCatalog().size(); ++i) {
    const CatalogUnit& was = unitCatalog()[i];
    const CatalogUnit& now = catalog.units()[i];
    SCOPED_TRACE(was.designation);
    EXPECT_EQ(replaced[i], was.designation);
    EXPECT_EQ(now.designation, was.designation);
    EXPECT_EQ(now.source, UnitSource::unitFile);
    EXPECT_EQ(now.family, was.family);
    EXPECT_EQ(now.usualRotation, was.usualRotation);
    for (int hole = 1; hole <= maximumCrankHoles; ++hole) {
      ASSERT_EQ(now.holeCount() >= hole, was.holeCount() >= hole);
      if (hole > was.holeCount()) break;
      const UnitKinematics a = kinematicsOf(was, hole, std::nullopt).value();
      const UnitKinematics b = kinematicsOf(now, hole, std::nullopt).value();
      EXPECT_EQ(a.stroke(), b.stroke());
      for (int degrees = 0; degrees < 360; degrees += 15)
        EXPECT_EQ(a.torqueFactor(degrees * 0.0174533), b.torqueFactor(degrees * 0.0174533))
            << "hole " << hole << " at " << degrees;
    }
  }
  // The catalog read back lists as it was, but for where its rows come from.
  const CsvTable before = parseCsvTable(listing), after = parseCsvTable(listingOf(catalog));
  ASSERT_EQ(after.names, before.names);
  ASSERT_EQ(after.rows.size(), before.rows.size());
  for (std::size_t i = 0; i < before.rows.size(); ++i) {
    auto expected = before.rows[i];
    expected["source"] = "unit file";
    EXPECT_EQ(after.rows[i], expected) << i;
  }
}

// A catalog unit copied under a new designation joins the catalog and gives exactly that unit's
// figures in the wave model, on every hole; `--units` with the file lists it, from the unit
// file, after the catalog's units.
TEST(UnitFile, ACopyUnderANewNameGivesThatUnitsFigures) {
  struct Copy {
    const char* from;
    const char* to;
  };
  const Copy copies[] = {{"M-114D-143-64", "M-114D-143-65"},
                         {"A-114D-173-64", "A-114D-173-65"},
                         {"C-114D-133-54", "C-114D-133-55"}};
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.to);
    UnitCatalog catalog;
    std::string file = headerAndLineOf(listingOf(catalog), copy.from);
    file.replace(file.find(copy.from), std::string(copy.from).size(), copy.to);
    std::vector<std::string> replaced;
    const std::optional<UnitFileError> error = readInto(catalog, file, replaced);
    ASSERT_FALSE(error) << describe(*error);
    EXPECT_TRUE(replaced.empty());
    ASSERT_EQ(catalog.units().size(), unitCatalog().size() + 1);
    EXPECT_EQ(catalog.units().back().designation, copy.to);
    const CatalogUnit& original = *findUnit(copy.from).value();
    for (int hole = 1; hole <= original.holeCount(); ++hole) {
      const SurfaceUnit a = surfaceUnitOf(copy.from, hole).value();
      const SurfaceUnit b = catalog.surfaceUnit(copy.to, hole).value();
      const WaveResult ra = solvedWave(drivenBy(workedExampleCase(10), a));
      const WaveResult rb = solvedWave(drivenBy(workedExampleCase(10), b));
      EXPECT_EQ(ra.peakLoad, rb.peakLoad) << "hole " << hole;
      EXPECT_EQ(ra.minimumLoad, rb.minimumLoad) << "hole " << hole;
      EXPECT_EQ(ra.peakTorque, rb.peakTorque) << "hole " << hole;
      EXPECT_EQ(ra.counterbalanceMoment, rb.counterbalanceMoment) << "hole " << hole;
      EXPECT_EQ(ra.strokeLength, rb.strokeLength) << "hole " << hole;
    }
    const CsvTable listed = parseCsvTable(listingOf(catalog));
    ASSERT_EQ(listed.rows.size(), unitCatalog().size() + 1);
    EXPECT_EQ(listed.rows.back().at("designation"), copy.to);
    EXPECT_EQ(listed.rows.back().at("source"), "unit file");
    // The file's unit is not the catalog's: the catalog alone still does not know it.
    EXPECT_FALSE(findUnit(copy.to).ok());
  }
}

// A unit under a catalog designation takes that unit's place and is said to.
TEST(UnitFile, AUnitOfACatalogDesignationReplacesIt) {
  UnitCatalog catalog;
  // The same linkage with two holes, the longer of 23 in; the columns in an order of one's own.
  const std::string file =
      "designation,A,C,I,P,H,G,crank_radius_1,crank_radius_2\n"
      "c-114d-133-54,72,64,64,74.5,116,41,23,20\n";
  std::vector<std::string> replaced;
  const std::optional<UnitFileError> error = readInto(catalog, file, replaced);
  ASSERT_FALSE(error) << describe(*error);
  ASSERT_EQ(replaced, std::vector<std::string>{"C-114D-133-54"});
  ASSERT_EQ(catalog.units().size(), unitCatalog().size());
  const CatalogUnit& now = *catalog.find("C-114D-133-54").value();
  EXPECT_EQ(now.holeCount(), 2);
  EXPECT_EQ(now.crankHoles[0], 23);
  EXPECT_EQ(&now, &catalog.units()[0]);
  EXPECT_LT(catalog.surfaceUnit("C-114D-133-54", 1).value().kinematics.stroke(),
            surfaceUnitOf("C-114D-133-54", 1).value().kinematics.stroke());
}

// What is wrong with a unit file is named by its line and column, and nothing of the file
// joins the catalog.
TEST(UnitFile, AFaultIsNamedByItsLineAndColumn) {
  const std::string header = "designation,geometry,rotation,A,C,I,K,P,crank_radius_1,stroke_1\n";
  // Line 2 is a good unit; line 3 holds the fault.
  const std::string good = "M-114D-143-65,front_mounted,,189,162,111,146.42,107.93,24.18,64.1\n";
  struct Case {
    const char* line3;
    const char* column;
    const char* message;
  };
  const Case cases[] = {
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,107.93,24.18x,", "crank_radius_1",
       "\"24.18x\" is not a number"},
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,30,24.18,", "crank_radius_1",
       "pumping unit geometry: the crank cannot turn a full circle with these links"},
      {"M-114D-143-74,front_mounted,,189,162,111,146.42,107.93,24.18,", "crank_radius_1",
       "the linkage's longest stroke, 64.08 in, is more than 5 % from the 74 in that "
       "M-114D-143-74 names"},
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,107.93,24.18,70", "stroke_1",
       "the linkage gives 64.08 in, more than 5 % from 70"},
      {"M-114D-143-66,air_balanced,,189,162,111,146.42,107.93,24.18,", "geometry",
       "M-114D-143-66 names a front_mounted unit"},
      {"M-114D-143-66,front_mounted,backwards,189,162,111,146.42,107.93,24.18,", "rotation",
       "clockwise or counterclockwise, not \"backwards\""},
      {"M-114D-143-66,front_mounted,,189,162,111,,107.93,24.18,", "K",
       "a unit needs K, or the heights H and G"},
      {"M-114D-143-66,front_mounted,,189,162,111,110,107.93,24.18,", "K", "must be longer than I"},
      {"M-114D-143-66,front_mounted,,-189,162,111,146.42,107.93,24.18,", "A", "must be above 0"},
      {"M-114D-143,front_mounted,,189,162,111,146.42,107.93,24.18,", "designation",
       "\"M-114D-143\" is not a unit designation"},
      {"m-114d-143-65,front_mounted,,189,162,111,146.42,107.93,24.18,", "designation",
       "m-114d-143-65 is given twice in the file"},
      {"M-114D-143-66,front_mounted,,189,162,111,146.42,107.93,,", "crank_radius_1",
       "a unit needs the radius of a crank hole"},
      {"\"M-114D-143-66,front_mounted", "", "a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line3);
    UnitCatalog catalog;
    std::vector<std::string> replaced{"untouched"};
    const std::optional<UnitFileError> error =
        readInto(catalog, header + good + c.line3 + "\n", replaced);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->line, 3u);
    EXPECT_EQ(error->column, c.column);
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    EXPECT_EQ(describe(*error).rfind(std::string("line 3") + (*c.column ? ", column " : ": "), 0),
              0u)
        << describe(*error);
    EXPECT_EQ(catalog.units().size(), unitCatalog().size());
    EXPECT_FALSE(catalog.find("M-114D-143-65").ok());
    EXPECT_EQ(replaced, std::vector<std::string>{"untouched"});
  }
  // A header that is not a unit file's is line 1's fault.
  UnitCatalog catalog;
  std::vector<std::string> replaced;
  const std::optional<UnitFileError> error =
      readInto(catalog, "designation,stroke,A\nC-114D-133-54,54,72\n", replaced);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 1u);
  EXPECT_EQ(error->column, "stroke");
}

TEST(UnitListing, AnOutputThatCannotBeWrittenIsStatus2WithTheReason) {
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(writeUnitCatalog(out, err), 2);
  EXPECT_TRUE(err.str().starts_with("rodpump: cannot write the unit catalog: ")) << err.str();
}

}  // namespace rodpump
