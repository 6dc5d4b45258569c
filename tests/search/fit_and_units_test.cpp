#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "design/report_figures.h"
#include "roddata/equipment_fit.h"
#include "search/design_search.h"
#include "search/pumping_units.h"
#include "search/tubing_fit.h"

namespace rodpump {

namespace {

// A shallow well that the catalog's small units can carry, with a grid that
// runs every plunger and rod string of the tables.
DesignRequest shallowRequest() {
  DesignRequest request;
  request.well.unitType = 1;
  request.well.pumpDepth = 2500;
  request.well.fluidLevel = 2200;
  request.well.specificGravity = 1;
  request.well.unitLabel = "Conventional";
  request.well.rodType = "D";
  request.well.tensileStrength = 115000;
  request.well.tubingLabel = "Anchored";
  request.targetProduction = 120;
  request.speeds = {6, 9, 12, 15};
  request.top = 1000;
  return request;
}

// The units the brute force restricts the search to: small, middle and the
// largest gearbox, with two structures of the same linkage.
std::vector<PumpingUnitRating> someUnits() {
  const std::string_view names[] = {"c-25d-67-36", "C-57D-89-42", "C-57D-76-42", "C-114D-133-54",
                                    "C-40D-76-48"};
  const UnitsOutcome<std::vector<PumpingUnitRating>> chosen =
      chooseUnits(catalogUnitRatings(), names);
  EXPECT_TRUE(chosen.ok());
  return chosen.value();
}

// What the test itself expects of one installation: each candidate
// calculated as a case on its own, fitted from the tables directly, and the
// lowest speed that keeps every limit.
struct Expected {
  DesignChoice choice;
  DesignResults results;
  std::string unit;
  double gearboxRating;
  double structureRating;
};

// Whether the plunger and the rod string go into the request's tubing.
bool goesIn(const DesignRequest& request, const CaseRecords& records) {
  if (request.tubingSize == 0) return true;
  const TubingFitRow& tubing = *findTubing(request.tubingSize);
  const float bore = request.pumpType == PumpType::tubing ? tubing.largestTubingPumpBore
                                                          : tubing.largestInsertPumpBore;
  if (records.wellCase.plungerDiameter > bore) return false;
  int largest = 0;
  for (int i = rodSizeCount - 1; i >= 0; --i)
    if (records.rodString.sizeFraction[i] > 0) largest = rodSizeEighths[i];
  bool passes = false;
  for (const CouplingRow& row : couplingTable)
    if (row.rodEighths == largest)
      passes = std::min(row.slimHoleDiameter, row.fullSizeDiameter) < tubing.insideDiameter;
  return passes;
}

// Every installation's design over every unit and hole of the request, every
// pair and speed, in the default order.
std::vector<Expected> bruteForce(const DesignRequest& request) {
  std::vector<Expected> expected;
  for (std::size_t u = 0; u < request.units.size(); ++u) {
    const PumpingUnitRating& unit = request.units[u];
    for (int hole = 1; hole <= unit.holeCount; ++hole) {
      const float stroke = static_cast<float>(
          kinematicsOf(*findUnit(unit.designation).value(), hole).value().stroke());
      for (const RodPlunger& pair : rodPlungerPairs) {
        std::vector<float> speeds = request.speeds;
        std::sort(speeds.begin(), speeds.end());
        for (const float speed : speeds) {
          CaseRecords records;
          records.wellCase = request.well;
          records.wellCase.plungerDiameter = pair.plungerDiameter;
          records.wellCase.rodNumber = pair.rodNumber;
          records.wellCase.strokeLength = stroke;
          records.wellCase.strokesPerMinute = speed;
          const CaseOutcome outcome = calculateCase(records, strictFoSkrLimit);
          if (outcome.pumpAboveFluid || !outcome.combinationInTable || outcome.fault) continue;
          if (!goesIn(request, records)) break;
          const DesignResults& r = records.results;
          const ReportFigures figures = reportFigures(records.wellCase, records.rodString, r);
          if (!outcome.inRange || figures.production80 < request.targetProduction ||
              double{r.maximumStress} > figures.allowableStress ||
              100.0 * r.peakTorque / unit.gearboxRating > request.maxGearboxLoading ||
              100.0 * r.peakLoad / unit.structureRating > request.maxStructureLoading)
            continue;
          DesignChoice choice{pair.plungerDiameter, pair.rodNumber, stroke, speed, u, hole};
          expected.push_back(
              {choice, r, unit.designation, unit.gearboxRating, unit.structureRating});
          break;
        }
      }
    }
  }
  std::sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
    const auto key = [](const Expected& e) {
      return std::make_tuple(e.gearboxRating, e.choice.strokesPerMinute, -e.choice.strokeLength,
                             e.results.peakLoad, e.choice.plungerDiameter, e.choice.rodNumber,
                             e.choice.strokeLength, e.choice.strokesPerMinute, e.choice.unit,
                             e.choice.crankHole);
    };
    return key(a) < key(b);
  });
  return expected;
}

}  // namespace

// The search against the test's own calculation, filter and order: every
// tubing size and pump type the brute force tries, and loadings allowed
// below the ratings, over the units given.  A design is an installation (a
// unit's crank hole with the stroke its linkage gives) with a rod string at
// the lowest speed that makes the target within every limit, one per
// installation and pair, with that unit's loadings.
TEST(DesignSearchFit, BruteForceOverInstallationsTubingPumpAndMargins) {
  struct Case {
    float tubingSize;
    PumpType pump;
    float gearboxLoading, structureLoading;
  };
  const Case cases[] = {
      {2.375f, PumpType::insert, 100, 100}, {2.375f, PumpType::tubing, 100, 100},
      {2.875f, PumpType::insert, 100, 100}, {2.875f, PumpType::tubing, 90, 100},
      {3.5f, PumpType::insert, 100, 85},    {3.5f, PumpType::tubing, 90, 90},
  };
  for (const Case& c : cases) {
    DesignRequest request = shallowRequest();
    request.tubingSize = c.tubingSize;
    request.pumpType = c.pump;
    request.maxGearboxLoading = c.gearboxLoading;
    request.maxStructureLoading = c.structureLoading;
    request.units = someUnits();
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
    SCOPED_TRACE(testing::Message()
                 << c.tubingSize << " in tubing, "
                 << pumpTypeNames[static_cast<std::size_t>(c.pump)] << " pump, loadings "
                 << c.gearboxLoading << " / " << c.structureLoading << " %");
    const std::vector<Expected> expected = bruteForce(request);
    ASSERT_GT(expected.size(), 3u);
    const DesignSearchResult result = searchDesigns(request, strictFoSkrLimit);
    ASSERT_EQ(result.designs.size(), expected.size()) << noDesignReason(result);
    EXPECT_EQ(result.accepted, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const RankedDesign& got = result.designs[i];
      const Expected& want = expected[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(
          std::tie(got.choice.plungerDiameter, got.choice.rodNumber, got.choice.strokeLength,
                   got.choice.strokesPerMinute, got.unit.crankHole),
          std::tie(want.choice.plungerDiameter, want.choice.rodNumber, want.choice.strokeLength,
                   want.choice.strokesPerMinute, want.choice.crankHole));
      EXPECT_EQ(got.unit.designation, want.unit);
      EXPECT_EQ(got.records.wellCase.strokeLength, want.choice.strokeLength);
      EXPECT_EQ(got.records.results.peakTorque, want.results.peakTorque);
      EXPECT_DOUBLE_EQ(got.unit.gearboxLoading,
                       100.0 * want.results.peakTorque / want.gearboxRating);
      EXPECT_LE(got.unit.gearboxLoading, c.gearboxLoading);
      EXPECT_LE(got.unit.structureLoading, c.structureLoading);
    }
    // What does not go into the tubing is no candidate: the candidates are
    // those of the pairs that fit, and the rest are told apart.
    const float bore = largestPumpBore(*findTubing(c.tubingSize), c.pump);
    const bool someRefused =
        std::any_of(rodPlungerPairs.begin(), rodPlungerPairs.end(),
                    [&](const RodPlunger& p) { return p.plungerDiameter > bore; });
    EXPECT_EQ(request.pairsOutsideTubing > 0, someRefused);
    EXPECT_EQ(request.pairs.size() + request.pairsOutsideTubing, rodPlungerPairs.size());
    EXPECT_EQ(result.candidates, request.candidateCount());
  }
}

// Without a tubing size nothing is cut for the fit; with one, the pump type
// decides which plungers go in: the largest insert pump of 2-3/8 in tubing is
// 1.50 in, its tubing pump 1.75 in, and 1 in rods do not pass it.
TEST(DesignSearchFit, TubingAndPumpTypeDecideThePlungersAndRods) {
  struct Case {
    float tubingSize;
    PumpType pump;
    float largestPlunger;  // 0: every plunger
    float largestRod;      // eighths of an inch; 0: every rod
  };
  const Case cases[] = {
      {0, PumpType::insert, 0, 0},          {2.375f, PumpType::insert, 1.50f, 7},
      {2.375f, PumpType::tubing, 1.75f, 7}, {2.875f, PumpType::insert, 2.00f, 9},
      {3.5f, PumpType::tubing, 2.75f, 10},
  };
  for (const Case& c : cases) {
    DesignRequest request = shallowRequest();
    request.targetProduction = 1;
    request.rankBy = RankKey::peakTorque;
    request.strokeLengths = {36};
    request.tubingSize = c.tubingSize;
    request.pumpType = c.pump;
    request.top = 100000;
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
    const DesignSearchResult result = searchDesigns(request, strictFoSkrLimit);
    float plunger = 0, rod = 0;
    for (const RankedDesign& d : result.designs) {
      plunger = std::max(plunger, d.choice.plungerDiameter);
      rod = std::max<float>(rod, *largestRodEighths(d.records.rodString));
    }
    EXPECT_EQ(plunger, c.largestPlunger == 0 ? 4.75f : c.largestPlunger) << c.tubingSize;
    EXPECT_EQ(rod, c.largestRod == 0 ? 10 : c.largestRod) << c.tubingSize;
    EXPECT_EQ(request.pairsOutsideTubing == 0, c.tubingSize == 0);
  }
}

// A design no unit carries is cut under `unit`, and a well whose every
// design is too big for the units says so.
TEST(DesignSearchUnits, DesignsNoUnitCarriesAreCutAndNamed) {
  DesignRequest request = shallowRequest();
  request.well.pumpDepth = 7000;
  request.well.fluidLevel = 6800;
  request.targetProduction = 300;
  request.units =
      chooseUnits(catalogUnitRatings(), std::vector<std::string_view>{"C-25D-53-30"}).value();
  std::string error;
  ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
  // The unit's two holes are the installations, each its own stroke.
  ASSERT_EQ(request.strokeLengths.size(), 2u);
  const DesignSearchResult result = searchDesigns(request, strictFoSkrLimit);
  EXPECT_TRUE(result.designs.empty());
  EXPECT_GT(result.rejected[static_cast<std::size_t>(DesignLimit::gearbox)], 0u);
  EXPECT_GT(result.rejected[static_cast<std::size_t>(DesignLimit::structure)], 0u);
  EXPECT_NE(noDesignReason(result).find("gearbox rating"), std::string::npos)
      << noDesignReason(result);
}

// A margin is met exactly as the loading the row writes compares with it: a
// margin of the smallest float at or above a design's loading keeps that
// candidate, the largest float below it cuts it, for the gearbox and the
// structure of designs of several units, holes and rod strings.
TEST(DesignSearchUnits, MarginsHoldToTheLastFloatOfTheLoading) {
  DesignRequest request = shallowRequest();
  request.units = someUnits();
  request.top = 12;
  std::string error;
  ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
  const DesignSearchResult designs = searchDesigns(request, strictFoSkrLimit);
  ASSERT_EQ(designs.designs.size(), 12u);
  auto listed = [](const DesignSearchResult& result, const DesignChoice& choice) {
    return std::any_of(result.designs.begin(), result.designs.end(), [&](const RankedDesign& d) {
      return std::tie(d.choice.plungerDiameter, d.choice.rodNumber, d.choice.strokeLength,
                      d.choice.strokesPerMinute, d.choice.unit, d.choice.crankHole) ==
             std::tie(choice.plungerDiameter, choice.rodNumber, choice.strokeLength,
                      choice.strokesPerMinute, choice.unit, choice.crankHole);
    });
  };
  for (const RankedDesign& design : designs.designs) {
    for (const bool gearbox : {true, false}) {
      const double loading = gearbox ? design.unit.gearboxLoading : design.unit.structureLoading;
      float atOrAbove = static_cast<float>(loading);
      if (atOrAbove < loading) atOrAbove = std::nextafter(atOrAbove, 1e9f);
      const float below = std::nextafter(atOrAbove, 0.0f);
      ASSERT_LT(below, loading);
      SCOPED_TRACE(testing::Message()
                   << design.unit.designation << " hole " << design.unit.crankHole << ", rod "
                   << design.choice.rodNumber << (gearbox ? ", gearbox " : ", structure ")
                   << loading << " %");
      for (const float margin : {atOrAbove, below}) {
        DesignRequest limited = request;
        limited.top = maximumTop;
        (gearbox ? limited.maxGearboxLoading : limited.maxStructureLoading) = margin;
        const DesignSearchResult result = searchDesigns(limited, strictFoSkrLimit);
        EXPECT_EQ(listed(result, design.choice), margin >= loading) << "margin " << margin;
      }
    }
  }
}

// The default order: the smallest gearbox, then the slowest, then the longest
// stroke; and with no units given the search names none and cuts none.
TEST(DesignSearchUnits, DefaultOrderIsTheSmallestUnitRunSlowly) {
  DesignRequest request = shallowRequest();
  EXPECT_EQ(request.rankBy, RankKey::unit);
  request.units = catalogUnitRatings();
  std::string error;
  ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
  const DesignSearchResult result = searchDesigns(request, strictFoSkrLimit);
  ASSERT_GT(result.designs.size(), 10u);
  for (std::size_t i = 1; i < result.designs.size(); ++i) {
    const RankedDesign& a = result.designs[i - 1];
    const RankedDesign& b = result.designs[i];
    EXPECT_LE(a.unit.gearboxRating, b.unit.gearboxRating);
    if (a.unit.gearboxRating == b.unit.gearboxRating) {
      EXPECT_LE(a.choice.strokesPerMinute, b.choice.strokesPerMinute);
      if (a.choice.strokesPerMinute == b.choice.strokesPerMinute) {
        EXPECT_GE(a.choice.strokeLength, b.choice.strokeLength);
      }
    }
  }

  DesignRequest noUnits = shallowRequest();
  noUnits.strokeLengths = {54, 86};
  ASSERT_TRUE(prepareDesignRequest(noUnits, error)) << error;
  const DesignSearchResult free = searchDesigns(noUnits, strictFoSkrLimit);
  ASSERT_FALSE(free.designs.empty());
  EXPECT_EQ(free.rejected[static_cast<std::size_t>(DesignLimit::gearbox)], 0u);
  EXPECT_EQ(free.rejected[static_cast<std::size_t>(DesignLimit::structure)], 0u);
  for (const RankedDesign& d : free.designs) EXPECT_TRUE(d.unit.designation.empty());
}

// The installations of a request: every hole of every unit once, each with
// the stroke its unit's linkage gives it as a float stores it, grouped by
// that stroke (one RP 11L case each), the smallest unit of a stroke first.
// Strokes asked for keep the holes within 1 % of one of them; a crank hole
// given keeps that hole alone.
TEST(PumpingUnits, InstallationsAreEveryHoleWithItsOwnStroke) {
  struct Case {
    std::vector<float> strokes;
    int crankHole;
  };
  const Case cases[] = {{{}, 0}, {{54, 86}, 0}, {{}, 3}, {{64.8f}, 2}};
  for (const Case& c : cases) {
    DesignRequest request = shallowRequest();
    request.units = catalogUnitRatings();
    request.strokeLengths = c.strokes;
    request.crankHole = c.crankHole;
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
    std::set<std::pair<std::string, int>> expected, got;
    for (const PumpingUnitRating& unit : request.units)
      for (int hole = 1; hole <= unit.holeCount; ++hole) {
        const double stroke = unit.holeStrokes[static_cast<std::size_t>(hole - 1)];
        if (c.crankHole != 0 && hole != c.crankHole) continue;
        if (!c.strokes.empty() && std::none_of(c.strokes.begin(), c.strokes.end(), [&](float s) {
              return std::fabs(stroke - s) <= 0.01 * s;
            }))
          continue;
        expected.insert({unit.designation, hole});
      }
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(request.strokeStarts.size(), request.strokeLengths.size() + 1);
    EXPECT_TRUE(std::is_sorted(request.strokeLengths.begin(), request.strokeLengths.end()));
    EXPECT_EQ(std::adjacent_find(request.strokeLengths.begin(), request.strokeLengths.end()),
              request.strokeLengths.end());
    for (std::size_t s = 0; s < request.strokeLengths.size(); ++s)
      for (std::size_t i = request.strokeStarts[s]; i < request.strokeStarts[s + 1]; ++i) {
        const Installation& at = request.installations[i];
        const PumpingUnitRating& unit = request.units[at.unit];
        EXPECT_TRUE(got.insert({unit.designation, at.crankHole}).second) << unit.designation;
        const double stroke =
            kinematicsOf(*findUnit(unit.designation).value(), at.crankHole).value().stroke();
        EXPECT_EQ(at.stroke, static_cast<float>(stroke)) << unit.designation << " " << at.crankHole;
        EXPECT_EQ(at.stroke, request.strokeLengths[s]);
        if (i > request.strokeStarts[s]) {
          EXPECT_LE(request.units[request.installations[i - 1].unit].gearboxRating,
                    unit.gearboxRating);
        }
      }
    EXPECT_EQ(got, expected);
  }
}

// A well's unit type chooses the class of its units: a conventional well (1) Class I units, a
// front-lever well (2) Class III units, any other type both.  The request keeps the units of
// that class only, in their order, and its default strokes are their holes'.
TEST(PumpingUnits, TheUnitTypeChoosesTheLeverClass) {
  const std::vector<PumpingUnitRating> all = catalogUnitRatings();
  struct Case {
    float unitType;
    std::optional<LeverClass> lever;
  };
  const Case cases[] = {{1, LeverClass::classI}, {2, LeverClass::classIII}, {3, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitType);
    EXPECT_EQ(leverClassOfUnitType(c.unitType), c.lever);
    const std::vector<PumpingUnitRating> chosen = catalogUnitRatings(c.lever);
    std::vector<std::string> expected;
    for (const PumpingUnitRating& unit : all)
      if (!c.lever || unit.lever == *c.lever) expected.push_back(unit.designation);
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> got;
    for (const PumpingUnitRating& unit : chosen) got.push_back(unit.designation);
    EXPECT_EQ(got, expected);

    DesignRequest request = shallowRequest();
    request.well.unitType = c.unitType;
    request.units = all;
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
    std::vector<std::string> kept;
    for (const PumpingUnitRating& unit : request.units) kept.push_back(unit.designation);
    EXPECT_EQ(kept, expected);
    for (const Installation& at : request.installations)
      EXPECT_TRUE(!c.lever || request.units[at.unit].lever == *c.lever);
  }
  // Each unit's class is its catalog row's.
  for (const PumpingUnitRating& unit : all)
    EXPECT_EQ(unit.lever, findUnit(unit.designation).value()->lever()) << unit.designation;
}

// Bad input comes back with its reason.
TEST(DesignRequestInput, BadTubingPumpTypeAndUnitNamesAreRefused) {
  DesignRequest request = shallowRequest();
  request.strokeLengths = {54};
  request.tubingSize = 2.5f;
  std::string error;
  EXPECT_FALSE(prepareDesignRequest(request, error));
  EXPECT_EQ(error,
            "tubing_size 2.5 is not a tubing size known (1.9, 2.375, 2.875, 3.5, 4, 4.5 in)");

  DesignRequest empty = shallowRequest();
  EXPECT_FALSE(prepareDesignRequest(empty, error));
  EXPECT_NE(error.find("no stroke lengths"), std::string::npos) << error;

  struct PumpCase {
    std::string_view text;
    bool ok;
    PumpType pump;
  };
  const PumpCase pumps[] = {{"", true, PumpType::insert},
                            {"  Tubing ", true, PumpType::tubing},
                            {"INSERT", true, PumpType::insert},
                            {"rod", false, PumpType::insert}};
  for (const PumpCase& c : pumps) {
    PumpType pump = PumpType::tubing;
    error.clear();
    EXPECT_EQ(readPumpType(c.text, pump, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(pump, c.pump) << c.text;
    } else {
      EXPECT_EQ(error, "pump_type is not tubing or insert: rod");
    }
  }

  const std::vector<PumpingUnitRating> catalog = catalogUnitRatings();
  const auto unknown =
      chooseUnits(catalog, std::vector<std::string_view>{"C-80D-133-54", "C-999D-365-168"});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().reason, UnitsFault::unknownDesignation);
  EXPECT_NE(unknown.error().message.find("C-999D-365-168"), std::string::npos);
  const auto malformed = chooseUnits(catalog, std::vector<std::string_view>{"big one"});
  ASSERT_FALSE(malformed.ok());
  EXPECT_EQ(malformed.error().reason, UnitsFault::badDesignation);
}

// The hardware already in the hole fixes or restricts the search; where it
// contradicts the well or itself the request is refused naming both.
TEST(DesignRequestInput, HardwareInTheHoleKeptOrRefusedNamingBoth) {
  const std::vector<PumpingUnitRating> catalog = catalogUnitRatings();
  auto named = [&](std::string_view name) {
    return chooseUnits(catalog, std::vector<std::string_view>{name}).value();
  };
  struct Case {
    const char* name;
    std::function<void(DesignRequest&)> change;
    std::string error;  // empty: the request is prepared
  };
  const Case cases[] = {
      {"a plunger kept",
       [](DesignRequest& r) {
         r.plungerDiameters = {1.5f};
         r.tubingSize = 2.875f;
       },
       ""},
      {"a plunger outside the tubing",
       [](DesignRequest& r) {
         r.plungerDiameters = {2.25f};
         r.tubingSize = 2.375f;
       },
       "plunger_diameter 2.25: does not go into 2.375 in tubing with an insert pump (largest "
       "plunger 1.5 in, or the rods' couplings do not pass)"},
      {"a plunger no rod string runs with", [](DesignRequest& r) { r.plungerDiameters = {1.3f}; },
       "plunger_diameter 1.3: no rod string of the table runs with that plunger"},
      {"a rod number with a plunger it does not run with",
       [](DesignRequest& r) {
         r.plungerDiameters = {2.25f};
         r.rodNumbers = {64};
       },
       "plunger_diameter 2.25 with rod_number 64: no rod string of the table runs with that "
       "plunger"},
      {"a Class III unit on a conventional well",
       [&](DesignRequest& r) {
         r.units = named("M-320D-256-120");
         r.unitsNamed = true;
       },
       "pumping unit M-320D-256-120 is a Class III unit, and unit_type 1 takes Class I units"},
      {"a hole the unit lacks",
       [&](DesignRequest& r) {
         r.units = named("C-25D-53-30");
         r.unitsNamed = true;
         r.crankHole = 3;
       },
       "crank_hole 3: C-25D-53-30 has 2 crank holes"},
      {"a stroke no hole gives",
       [&](DesignRequest& r) {
         r.units = named("C-25D-53-30");
         r.unitsNamed = true;
         r.strokeLengths = {40};
       },
       "stroke_length 40: no crank hole of the pumping units allowed gives it within 1 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRequest request = shallowRequest();
    request.units = catalog;
    c.change(request);
    std::string error;
    EXPECT_EQ(prepareDesignRequest(request, error), c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    for (const RodPlunger& pair : request.pairs) EXPECT_EQ(pair.plungerDiameter, 1.5f);
    EXPECT_FALSE(request.pairs.empty());
  }
}

// The check batch mode warns with: a 3.75 in plunger in 1.9 in tubing
// exceeds it, and so do the couplings of 1 in rods in 2-3/8 in tubing.
TEST(TubingFitCheck, WarnsOfPlungerAndCouplings) {
  CaseRecords records;
  records.wellCase.plungerDiameter = 3.75f;
  records.rodString.sizeFraction = {0, 0, 0.5f, 0.5f, 0, 0, 0};  // 1 in over 7/8 in
  const auto tiny = checkTubingFit(records, 1.9f);
  ASSERT_TRUE(tiny);
  EXPECT_TRUE(tiny->plungerExceedsTubing);
  EXPECT_TRUE(tiny->couplingExceedsTubing);
  records.wellCase.plungerDiameter = 1.75f;
  const auto small = checkTubingFit(records, 2.375f, PumpType::tubing);
  EXPECT_FALSE(small->plungerExceedsTubing);
  EXPECT_TRUE(small->couplingExceedsTubing);
  const auto insert = checkTubingFit(records, 2.375f, PumpType::insert);
  EXPECT_TRUE(insert->plungerExceedsTubing);
  const auto wide = checkTubingFit(records, 2.875f);
  EXPECT_FALSE(wide->plungerExceedsTubing);
  EXPECT_FALSE(wide->couplingExceedsTubing);
  EXPECT_EQ(wide->couplings, CouplingFit::fullSize);
  EXPECT_FALSE(checkTubingFit(records, 2.0f));
}

}  // namespace rodpump
