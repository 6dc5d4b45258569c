#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "design/case_calculation.h"
#include "design/display_figures.h"
#include "design/range_handling.h"
#include "search/design_search.h"
#include "search/pumping_units.h"

namespace rodpump {

// A search that stops calculating what its full list can no longer take lists
// exactly what a search of every candidate lists, and a well without a design
// still gets every count.
namespace {

DesignRequest catalogRequest() {
  DesignRequest request;
  request.well.unitType = 1;
  request.well.pumpDepth = 4000;
  request.well.fluidLevel = 3600;
  request.well.specificGravity = 1;
  request.well.unitLabel = "Conventional";
  request.well.rodType = "D";
  request.well.tensileStrength = 115000;
  request.well.tubingLabel = "Anchored";
  request.targetProduction = 150;
  for (float spm = 4; spm <= 20; spm += 2) request.speeds.push_back(spm);
  request.units = catalogUnitRatings();
  return request;
}

struct TallyCase {
  const char* name;
  std::function<void(DesignRequest&)> change;
  bool hasDesigns;
};

void expectSameDesign(const RankedDesign& a, const RankedDesign& b) {
  EXPECT_EQ(std::tie(a.choice.plungerDiameter, a.choice.rodNumber, a.choice.strokeLength,
                     a.choice.strokesPerMinute),
            std::tie(b.choice.plungerDiameter, b.choice.rodNumber, b.choice.strokeLength,
                     b.choice.strokesPerMinute));
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.tieKeys, b.tieKeys);
  EXPECT_EQ(std::tie(a.outcome.inRange, a.outcome.millsUsed, a.outcome.frontLeverApplied),
            std::tie(b.outcome.inRange, b.outcome.millsUsed, b.outcome.frontLeverApplied));
  EXPECT_EQ(a.outcome.fault.message == nullptr, b.outcome.fault.message == nullptr);
  EXPECT_EQ(std::memcmp(&a.records.results, &b.records.results, sizeof(DesignResults)), 0);
  EXPECT_EQ(a.records.wellCase.strokesPerMinute, b.records.wellCase.strokesPerMinute);
  EXPECT_EQ(a.records.wellCase.strokeLength, b.records.wellCase.strokeLength);
  EXPECT_EQ(a.records.topRodArea, b.records.topRodArea);
  EXPECT_EQ(std::tie(a.unit.designation, a.unit.crankHole, a.unit.gearboxLoading,
                     a.unit.structureLoading),
            std::tie(b.unit.designation, b.unit.crankHole, b.unit.gearboxLoading,
                     b.unit.structureLoading));
  EXPECT_EQ(a.couplings, b.couplings);
}

}  // namespace

TEST(SearchTally, StoppingAtAFullListListsWhatCountingEveryCandidateLists) {
  const TallyCase cases[] = {
      {"every unit, ranked by unit", [](DesignRequest&) {}, true},
      {"top 1", [](DesignRequest& r) { r.top = 1; }, true},
      {"top 40 in 2-7/8 in tubing, tubing pump",
       [](DesignRequest& r) {
         r.top = 40;
         r.tubingSize = 2.875f;
         r.pumpType = PumpType::tubing;
       },
       true},
      {"three units",
       [](DesignRequest& r) {
         const std::string_view names[] = {"C-57D-89-42", "C-80D-133-54", "C-114D-133-54"};
         r.units = chooseUnits(catalogUnitRatings(), names).value();
       },
       true},
      {"no units, stroke lengths given",
       [](DesignRequest& r) {
         r.units.clear();
         r.strokeLengths = {42, 54, 64, 74, 86};
       },
       true},
      {"ranked by peak torque", [](DesignRequest& r) { r.rankBy = RankKey::peakTorque; }, true},
      {"ranked by peak load", [](DesignRequest& r) { r.rankBy = RankKey::peakLoad; }, true},
      {"ranked by speed", [](DesignRequest& r) { r.rankBy = RankKey::strokesPerMinute; }, true},
      {"ranked by stress", [](DesignRequest& r) { r.rankBy = RankKey::maximumStress; }, true},
      {"ranked by polished-rod power",
       [](DesignRequest& r) { r.rankBy = RankKey::polishedRodHorsepower; }, true},
      {"front-lever unit", [](DesignRequest& r) { r.well.unitType = 2; }, true},
      {"Mills allowed, shallow and fast",
       [](DesignRequest& r) {
         r.allowMills = true;
         r.well.pumpDepth = 1500;
         r.well.fluidLevel = 1200;
       },
       true},
      {"peak limits and a stress factor",
       [](DesignRequest& r) {
         r.maxPeakLoad = 11000;
         r.maxPeakTorque = 80000;
         r.stressFactor = 0.9f;
       },
       true},
      {"no design: deep and a high target",
       [](DesignRequest& r) {
         r.well.pumpDepth = 9000;
         r.well.fluidLevel = 8800;
         r.targetProduction = 900;
       },
       false},
      {"no design: only the smallest unit",
       [](DesignRequest& r) {
         const std::string_view names[] = {"C-25D-53-30"};
         r.units = chooseUnits(catalogUnitRatings(), names).value();
       },
       false},
      {"no design: pump above the fluid level", [](DesignRequest& r) { r.well.fluidLevel = 4100; },
       false},
  };
  for (const TallyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DesignRequest request = catalogRequest();
    c.change(request);
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
    const DesignSearchResult every =
        searchDesigns(request, strictFoSkrLimit, SearchTally::everyCandidate);
    const DesignSearchResult listed =
        searchDesigns(request, strictFoSkrLimit, SearchTally::untilListed);
    ASSERT_EQ(!every.designs.empty(), c.hasDesigns) << noDesignReason(every);
    EXPECT_TRUE(every.tallyComplete);
    EXPECT_EQ(listed.candidates, every.candidates);
    ASSERT_EQ(listed.designs.size(), every.designs.size());
    for (std::size_t i = 0; i < every.designs.size(); ++i) {
      SCOPED_TRACE(i);
      expectSameDesign(listed.designs[i], every.designs[i]);
    }
    if (c.hasDesigns) {
      // The shortcut was taken, or the comparison shows nothing.
      EXPECT_FALSE(listed.tallyComplete);
    } else {
      EXPECT_TRUE(listed.tallyComplete);
      EXPECT_EQ(listed.accepted, every.accepted);
      EXPECT_EQ(listed.rejected, every.rejected);
      EXPECT_EQ(noDesignReason(listed), noDesignReason(every));
    }
  }
}

// A well's pieces searched apart and sharing the flag of a design found: the
// same list, and for a well without a design every count.
TEST(SearchTally, PiecesSharingTheFlagOfADesignFoundListAndCountAsOneSearch) {
  DesignRequest designed = catalogRequest();
  DesignRequest undesigned = catalogRequest();
  undesigned.targetProduction = 2000;
  for (DesignRequest* request : {&designed, &undesigned}) {
    std::string error;
    ASSERT_TRUE(prepareDesignRequest(*request, error)) << error;
    const DesignSearchResult whole =
        searchDesigns(*request, strictFoSkrLimit, SearchTally::everyCandidate);
    const std::size_t candidates = request->rowCount();
    // Pieces in the grid's order, and the last piece first, as threads may take them.
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "last piece first" : "in order");
      std::atomic<bool> wellDesigned{false};
      std::vector<DesignSearchResult> pieces(7);
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t i = reversed ? pieces.size() - 1 - k : k;
        pieces[i] = searchDesigns(*request, strictFoSkrLimit, candidates * i / pieces.size(),
                                  candidates * (i + 1) / pieces.size(), SearchTally::untilListed,
                                  &wellDesigned);
      }
      DesignSearchResult merged;
      for (DesignSearchResult& piece : pieces) mergeSearch(merged, std::move(piece), request->top);
      EXPECT_EQ(wellDesigned.load(), !whole.designs.empty());
      ASSERT_EQ(merged.designs.size(), whole.designs.size());
      for (std::size_t i = 0; i < whole.designs.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameDesign(merged.designs[i], whole.designs[i]);
      }
      if (whole.designs.empty()) {
        EXPECT_TRUE(merged.tallyComplete);
        EXPECT_EQ(merged.rejected, whole.rejected);
        EXPECT_EQ(noDesignReason(merged), noDesignReason(whole));
      }
    }
  }
}

// Where N'/No' passes from one line of the plunger stroke factor to the next
// (0.2 or 0.35), Sp/S may fall as the speed grows, and with a fine speed step
// so does the production: a search that turns speeds away on the
// production of a faster one must not take such a fall for a speed short of
// the target.  The fixture finds such a fall by whole cases, asks for the
// speed before it and two after it that make less, with the target the
// production of the first: that speed is the design.
TEST(SearchTally, ASpeedBeforeAFallInProductionIsStillTheDesign) {
  DesignRequest base = catalogRequest();
  base.well.pumpDepth = 5000;
  base.well.fluidLevel = 4500;
  base.units.clear();
  base.top = 10;
  struct Fall {
    float plunger = 0, rod = 0, stroke = 0;
    float before = 0, after = 0, further = 0;  // speeds
    float production = 0;                      // of `before`
  };
  std::optional<Fall> found;
  auto caseAt = [&](const RodPlunger& pair, float stroke, float speed, CaseOutcome& outcome) {
    CaseRecords records;
    records.wellCase = base.well;
    records.wellCase.plungerDiameter = pair.plungerDiameter;
    records.wellCase.rodNumber = pair.rodNumber;
    records.wellCase.strokeLength = stroke;
    records.wellCase.strokesPerMinute = speed;
    outcome = calculateCase(records, strictFoSkrLimit);
    return records.results;
  };
  for (std::size_t p = 0; p < rodPlungerPairs.size() && !found; p += 7) {
    const RodPlunger& pair = rodPlungerPairs[p];
    for (float stroke = 64; stroke <= 240 && !found; stroke += 16) {
      float lastProduction = -1, lastSpeed = 0;
      for (int hundredths = 400; hundredths <= 2000 && !found; ++hundredths) {
        const float speed = static_cast<float>(hundredths) / 100;
        CaseOutcome outcome;
        const DesignResults r = caseAt(pair, stroke, speed, outcome);
        if (outcome.fault || !outcome.inRange) break;
        const float production = production80(r.pumpDisplacement);
        if (production > 0 && production < lastProduction) {
          // Two speeds after the fall that still make less than before it.
          const float further = static_cast<float>(hundredths + 1) / 100;
          CaseOutcome next;
          const DesignResults n = caseAt(pair, stroke, further, next);
          if (!next.fault && next.inRange && production80(n.pumpDisplacement) < lastProduction)
            found = Fall{pair.plungerDiameter, pair.rodNumber, stroke, lastSpeed, speed, further,
                         lastProduction};
        }
        lastProduction = production;
        lastSpeed = speed;
      }
    }
  }
  ASSERT_TRUE(found) << "no fall in production where Sp/S changes lines";
  DesignRequest request = base;
  request.plungerDiameters = {found->plunger};
  request.rodNumbers = {found->rod};
  request.strokeLengths = {found->stroke};
  request.speeds = {found->before, found->after, found->further};
  request.targetProduction = found->production;
  std::string error;
  ASSERT_TRUE(prepareDesignRequest(request, error)) << error;
  SCOPED_TRACE(testing::Message() << "rod " << found->rod << " with " << found->plunger << ", "
                                  << found->stroke << " in, " << found->before << " spm");
  // As a piece of a well whose other pieces list designs: a design this
  // search turns away is not found again by counting every candidate.
  std::atomic<bool> otherPieceDesigned{true};
  const DesignSearchResult stopping =
      searchDesigns(request, strictFoSkrLimit, 0, request.rowCount(), SearchTally::untilListed,
                    &otherPieceDesigned);
  const DesignSearchResult every =
      searchDesigns(request, strictFoSkrLimit, SearchTally::everyCandidate);
  ASSERT_EQ(every.designs.size(), 1u);
  EXPECT_EQ(every.designs[0].choice.strokesPerMinute, found->before);
  ASSERT_EQ(stopping.designs.size(), 1u);
  expectSameDesign(stopping.designs[0], every.designs[0]);
}

// The displacement threshold says what production80 says, at the threshold
// and one float below it.
TEST(SearchTally, DisplacementThresholdIsTheTargetsOwn) {
  for (float target : {1.0f, 100.0f, 150.5f, 151.0f, 3333.3f, 1e6f, 2.5e38f}) {
    SCOPED_TRACE(target);
    const float threshold = smallestDisplacementReaching(target);
    ASSERT_TRUE(std::isfinite(threshold));
    EXPECT_GE(production80(threshold), target);
    EXPECT_LT(production80(std::nextafter(threshold, 0.0f)), target);
  }
  for (float target : {0.0f, -5.0f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), 3e38f})
    EXPECT_TRUE(std::isnan(smallestDisplacementReaching(target))) << target;
}

// The quick allowable stress is allowableStress's to the bit: on the grades'
// strengths with stresses of every size and sign, on halves and quarters
// where the floor decides, and where the sum is not exact in double (a
// strength and a stress far apart in magnitude), which takes the extended
// path.
TEST(SearchTally, QuickAllowableStressIsTheAllowableStress) {
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  // 2^22 and -2^-36: a quarter of 2^20 less a stress too small for a double
  // beside it but not for the extended sum, whose floor is 2^20 - 1.
  for (const float strength : {90000.0f, 115000.0f, 105000.0f, 1.5e5f, 1e30f, 3.0f, 4194304.0f}) {
    std::vector<float> stresses = {0.0f,   -0.0f,    1e-30f,    -1e-30f,    0.25f,
                                   -0.25f, 1.0f / 3, 7.999999f, -7.999999f, 3e38f,
                                   -3e38f, 1e20f,    -0x1p-36f, 0x1p-36f};
    for (int i = 0; i < 20000; ++i) {
      // Any bit pattern that is a number, and sixteenths up to 125000.
      const float wide = std::bit_cast<float>(next());
      if (std::isfinite(wide)) stresses.push_back(wide);
      stresses.push_back(static_cast<float>(static_cast<std::int32_t>(next()) % 2000000) / 16);
    }
    for (const float stress : stresses) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(quickAllowableStress(strength, stress)),
                std::bit_cast<std::uint32_t>(allowableStress(strength, stress)))
          << strength << " " << stress;
    }
  }
}

}  // namespace rodpump
