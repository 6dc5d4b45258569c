#include "units/unit_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "unit_fixtures.h"
#include "units/published_units.h"
#include "units/textbook_units.h"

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

// Each row's designation parses and names the row's family; its crank holes run from the
// longest stroke down, one after the other, each one giving a stroke; the row has no flaw a
// unit file would be refused for.
TEST(UnitCatalog, EveryRowAgreesWithItsDesignationAndEveryHoleGivesAStroke) {
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    const UnitsOutcome<Designation> d = parseDesignation(unit.designation);
    ASSERT_TRUE(d.ok()) << d.error().message;
    EXPECT_EQ(familyOf(d.value()), unit.family);
    EXPECT_EQ(d.value().lever(), unit.lever());
    EXPECT_EQ(unit.usualRotation, usualRotationOf(unit.family));
    ASSERT_GE(unit.holeCount(), 2);
    for (int hole = unit.holeCount(); hole < maximumCrankHoles; ++hole)
      EXPECT_EQ(unit.crankHoles[hole], 0);
    const std::optional<UnitFlaw> flaw = flawOf(unit);
    EXPECT_FALSE(flaw) << flaw->message;
    double previous = INFINITY;
    for (int hole = 1; hole <= unit.holeCount(); ++hole) {
      const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole, std::nullopt);
      ASSERT_TRUE(k.ok()) << "hole " << hole << ": " << k.error().message;
      EXPECT_EQ(k.value().geometry().lever, unit.lever());
      EXPECT_EQ(k.value().geometry().rotation, unit.usualRotation);
      EXPECT_GT(k.value().stroke(), 0);
      EXPECT_LT(k.value().stroke(), previous) << "hole " << hole;
      previous = k.value().stroke();
    }
  }
}

// Every hole's stroke, as the linkage gives it, against the stroke published for that hole
// (the designation's stroke for the longest hole of a textbook unit the data file lacks):
// within 4 % everywhere, the median and the worst of each family printed for the
// documentation.  Turning the crank the other way travels the same stroke.
TEST(UnitCatalog, EveryHoleGivesItsPublishedStroke) {
  std::map<std::string_view, std::vector<double>> offs;
  for (const CatalogUnit& unit : unitCatalog()) {
    SCOPED_TRACE(unit.designation);
    const double named = parseDesignation(unit.designation).value().stroke;
    for (int hole = 1; hole <= unit.holeCount(); ++hole) {
      double published = unit.publishedStrokes[hole - 1];
      if (published == 0 && hole == 1) published = named;
      const double stroke = kinematicsOf(unit, hole).value().stroke();
      EXPECT_NEAR(kinematicsOf(unit, hole, Rotation::counterclockwise).value().stroke(), stroke,
                  1e-9 * stroke);
      if (published == 0) continue;
      const double off = (stroke - published) / published;
      EXPECT_LE(std::abs(off), publishedStrokeTolerance) << "hole " << hole;
      offs[familyName(unit.family)].push_back(100 * off);
    }
  }
  std::printf("| family | holes | median | worst |\n|---|---|---|---|\n");
  for (auto& [family, off] : offs) {
    std::sort(off.begin(), off.end());
    const double worst = std::abs(off.front()) > std::abs(off.back()) ? off.front() : off.back();
    std::printf("| %s | %zu | %+.2f %% | %+.2f %% |\n", std::string(family).c_str(), off.size(),
                off[off.size() / 2], worst);
  }
  // Front-mounted units are built to the strokes their holes publish: their dimensions hold
  // each other to it, but for one hole (M-114D-143-86's second, whose published 72.61 in
  // looks like another size's figure).
  std::vector<double> front = offs["front_mounted"];
  std::sort(front.begin(), front.end(),
            [](double a, double b) { return std::abs(a) < std::abs(b); });
  front.pop_back();
  for (double off : front) EXPECT_LT(std::abs(off), 0.3);
}

// The textbook prints a torque factor beside each unit's dimensions: the linkage's torque
// factor with the crank horizontal (90 degrees, turning clockwise with the well to the right).
TEST(UnitCatalog, TorqueFactorAtNinetyDegreesIsThePublishedOne) {
  std::size_t checked = 0;
  for (const CatalogUnit& unit : unitCatalog()) {
    if (unit.publishedTorqueFactor == 0) continue;
    SCOPED_TRACE(unit.designation);
    ++checked;
    const double tf = kinematicsOf(unit, 1).value().torqueFactor(90 * degree);
    EXPECT_NEAR(tf, unit.publishedTorqueFactor, 0.005 * unit.publishedTorqueFactor);
  }
  EXPECT_EQ(checked, std::size(textbookUnits));
}

// The catalog is the textbook's units, in the textbook's order, then every row of the data
// file that the kinematics accept, in the file's order: a textbook unit the file also has keeps
// the textbook's dimensions and takes the file's holes and strokes, and no other row is dropped
// unless its linkage is refused.
TEST(UnitCatalog, HoldsTheTextbookAndEveryDataRowItsLinkageAccepts) {
  const std::span<const CatalogUnit> catalog = unitCatalog();
  ASSERT_GE(catalog.size(), std::size(textbookUnits));
  std::set<std::string_view> textbook;
  for (std::size_t i = 0; i < std::size(textbookUnits); ++i) {
    const TextbookUnit& t = textbookUnits[i];
    const CatalogUnit& unit = catalog[i];
    SCOPED_TRACE(t.designation);
    textbook.insert(t.designation);
    EXPECT_EQ(unit.designation, t.designation);
    EXPECT_EQ(unit.H - unit.G, t.H - t.G);
    EXPECT_EQ(unit.K, 0);
    for (std::size_t h = 0; h < t.crankHoles.size(); ++h)
      if (t.crankHoles[h] > 0) {
        EXPECT_EQ(unit.crankHoles[h], t.crankHoles[h]);
      }
  }
  std::size_t next = std::size(textbookUnits);
  for (const PublishedRow& row : publishedRows()) {
    SCOPED_TRACE(row.designation);
    if (textbook.contains(row.designation)) {
      const CatalogUnit& unit = *findUnit(row.designation).value();
      EXPECT_EQ(unit.source, UnitSource::textbookAndFile);
      EXPECT_EQ(unit.crankHoles, row.crankRadii);
      EXPECT_EQ(unit.publishedStrokes, row.publishedStrokes);
      EXPECT_NEAR(unit.centreToCrankshaft(), row.K, 0.011);
      continue;
    }
    if (reasonToLeaveOut(row)) {
      EXPECT_FALSE(findUnit(row.designation).ok());
      continue;
    }
    ASSERT_LT(next, catalog.size());
    const CatalogUnit& unit = catalog[next++];
    EXPECT_EQ(unit.designation, row.designation);
    EXPECT_EQ(unit.source, UnitSource::publishedFile);
    EXPECT_EQ(unit.K, row.K);
    EXPECT_EQ(unit.crankHoles, row.crankRadii);
  }
  EXPECT_EQ(next, catalog.size());
  // The textbook unit C-114D-133-54 gains the file's fourth hole, of 12 in.
  const CatalogUnit& large = *findUnit("C-114D-133-54").value();
  EXPECT_EQ(large.holeCount(), 4);
  EXPECT_EQ(large.crankHoles[3], 12);
}

// The rows the catalog leaves out are those the documentation lists, each for the reason it
// gives: docs/units.md holds a table headed "| left out | data file line | reason |".
TEST(UnitCatalog, LeftOutRowsAreTheDocumentedOnes) {
  std::map<std::string, std::string> leftOut;
  for (const PublishedRow& row : publishedRows())
    if (const std::optional<std::string> why = reasonToLeaveOut(row)) {
      leftOut[std::string(row.designation) + " line " + std::to_string(row.line)] = *why;
      std::printf("| %s | %d | %s |\n", std::string(row.designation).c_str(), row.line,
                  why->c_str());
    }
  const char* root = std::getenv("RODPUMP_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::ifstream docs(std::string(root) + "/docs/units.md");
  ASSERT_TRUE(docs) << "docs/units.md";
  std::map<std::string, std::string> documented;
  bool inTable = false;
  for (std::string line; std::getline(docs, line);) {
    if (line.starts_with("| left out |")) {
      inTable = true;
      continue;
    }
    if (!line.starts_with("|")) inTable = false;
    if (!inTable || line.starts_with("|---")) continue;
    std::vector<std::string> cells;
    for (std::size_t at = 1; at < line.size();) {
      const std::size_t end = line.find('|', at);
      if (end == std::string::npos) break;
      std::string cell = line.substr(at, end - at);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
      at = end + 1;
    }
    ASSERT_EQ(cells.size(), 3u) << line;
    documented[cells[0] + " line " + cells[1]] = cells[2];
  }
  EXPECT_EQ(documented, leftOut);
  EXPECT_FALSE(leftOut.empty());
}

// Rows the linkage refuses, laid out by hand: a hole whose stroke is far from the one
// published (another size's figure pasted in), links that cannot close, a K shorter than I.
TEST(UnitCatalog, PublishedRowsAreJudgedByTheirLinkage) {
  const PublishedRow good{
      2, "C-320D-256-120",    UnitFamily::conventional,          155, 111.07, 111, 175.55, 132,
      4, {42, 36, 30, 24, 0}, {121.01, 102.75, 85.01, 67.63, 0}, 55,  0};
  EXPECT_FALSE(reasonToLeaveOut(good)) << *reasonToLeaveOut(good);
  struct Case {
    const char* name;
    void (*spoil)(PublishedRow&);
    const char* reason;
  };
  const Case cases[] = {
      {"pasted stroke", [](PublishedRow& r) { r.publishedStrokes[1] = 120; },
       "hole 2: the linkage gives 102.75 in against 120.00 in published (-14.4 %)"},
      {"short pitman", [](PublishedRow& r) { r.P = 40; },
       "hole 1: the links cannot turn a full circle"},
      {"K shorter than I", [](PublishedRow& r) { r.K = 100; },
       "hole 1: pumping unit geometry: K must be longer than I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PublishedRow row = good;
    c.spoil(row);
    const std::optional<std::string> why = reasonToLeaveOut(row);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, c.reason);
  }
}

// The data file's text read back field by field, and a row with a bad field named by its line
// and column.
TEST(UnitCatalog, DataFileRowsReadAndBadFieldsAreNamed) {
  const std::string header =
      "source_designation,api_designation,geometry,api_class,gearbox_rating_inlb,"
      "structure_rating_lb,designated_stroke_in,A,C,I,K,P,crank_radii_in,published_strokes_in,"
      "structural_unbalance_lb,phase_angle_deg,exact_stroke_longest_in,"
      "exact_minus_designated_pct\n";
  const std::string row =
      "M-80-143-74,M-80D-143-74,front_mounted,III,80000,14300,74,189.0,162.0,111.0,146.43,"
      "107.94,27.94;23.44;18.94,73.96;60.35;46.76,-1440,27,74.1,0.13\n";
  // The rows' designations are views of the text, which must outlive them.
  const std::string text = header + row;
  const UnitsOutcome<std::vector<PublishedRow>> read = readPublishedRows(text);
  ASSERT_TRUE(read.ok()) << read.error().message;
  ASSERT_EQ(read.value().size(), 1u);
  const PublishedRow& r = read.value()[0];
  EXPECT_EQ(r.line, 2);
  EXPECT_EQ(r.designation, "M-80D-143-74");
  EXPECT_EQ(r.family, UnitFamily::frontMounted);
  EXPECT_EQ(r.K, 146.43);
  EXPECT_EQ(r.holeCount, 3);
  EXPECT_EQ(r.crankRadii[2], 18.94);
  EXPECT_EQ(r.publishedStrokes[2], 46.76);
  EXPECT_EQ(r.phaseAngleDegrees, 27);

  std::string split = row;
  split.replace(split.find("146.43"), 6, "146,43");
  const auto refused = readPublishedRows(header + row + split);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message.rfind("line 3, row:", 0), 0u) << refused.error().message;
  std::string garbled = row;
  garbled.replace(garbled.find("107.94"), 6, "107.9x");
  const auto named = readPublishedRows(header + garbled);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error().message, "line 2, P: not a number");
}

// The listing a catalog file is written from: ratings in in-lb and lb, a stroke and a radius
// for exactly the holes the unit has, the row's own dimensions, the heights where the source
// gives them and K always.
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
    EXPECT_EQ(row.family, unit.family);
    EXPECT_EQ(row.usualRotation, unit.usualRotation);
    EXPECT_EQ(row.K, unit.centreToCrankshaft());
    ASSERT_EQ(row.H.has_value(), unit.K == 0);
    if (row.H) {
      EXPECT_EQ(*row.H - *row.G, unit.H - unit.G);
    }
    for (int hole = 1; hole <= maximumCrankHoles; ++hole) {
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
  const UnitsOutcome<const CatalogUnit*> unknown = findUnit("C-999D-427-192");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().reason, UnitsFault::unknownDesignation);
  EXPECT_EQ(unknown.error().message, "no pumping unit C-999D-427-192 in the catalog");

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
