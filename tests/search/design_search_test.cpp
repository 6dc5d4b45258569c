#include "search/design_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "design/range_handling.h"
#include "roddata/rod_string_table.h"

namespace rodpump {

// The search itself, without CSV: the grid it walks and the property that lets
// it be shared among threads.
namespace {

// A well of the worked example's depth, with a grid small enough to search
// many times over.
DesignRequest smallRequest() {
  DesignRequest request;
  request.well.unitType = 1;
  request.well.pumpDepth = 5000;
  request.well.fluidLevel = 4500;
  request.well.specificGravity = 1;
  request.well.unitLabel = "Conventional";
  request.well.rodType = "D";
  request.well.tensileStrength = 115000;  // grade D
  request.well.tubingLabel = "Anchored";
  request.targetProduction = 150;
  request.strokeLengths = {54, 64, 86};
  request.speeds = {10, 14, 18};
  request.top = 7;
  std::string error;
  EXPECT_TRUE(prepareDesignRequest(request, error)) << error;
  return request;
}

}  // namespace

TEST(DesignGrid, EveryRodStringThePlungerRunsWithEachOnce) {
  std::set<std::pair<float, float>> seen;
  for (const RodPlunger& pair : rodPlungerPairs) {
    EXPECT_TRUE(seen.insert({pair.plungerDiameter, pair.rodNumber}).second)
        << pair.rodNumber << " with " << pair.plungerDiameter << " twice";
    RodStringData data;
    lookupRodString(pair.rodNumber, pair.plungerDiameter, data);
    EXPECT_TRUE(isCombinationInTable(data)) << pair.rodNumber << " with " << pair.plungerDiameter;
  }
  // Every pairing the table accepts, of the plungers it names, is in the grid.
  std::set<float> plungers, rods;
  for (const RodStringRow& row : rodStringTable) {
    rods.insert(row.rodNumber);
    if (!row.anyPlunger) plungers.insert(row.plungerDiameter);
  }
  std::size_t accepted = 0;
  for (float p : plungers)
    for (float r : rods) {
      RodStringData data;
      lookupRodString(r, p, data);
      accepted += isCombinationInTable(data);
    }
  EXPECT_EQ(seen.size(), accepted);
  EXPECT_TRUE(std::is_sorted(
      rodPlungerPairs.begin(), rodPlungerPairs.end(), [](const RodPlunger& a, const RodPlunger& b) {
        return std::tie(a.plungerDiameter, a.rodNumber) < std::tie(b.plungerDiameter, b.rodNumber);
      }));
}

// Searched in pieces of any size and merged, the grid gives exactly what one
// search of it gives: the designs in the same order with the same figures,
// and, counting every candidate, the same counts.
TEST(DesignSearch, PiecesMergedAreTheWholeSearch) {
  for (SearchTally tally : {SearchTally::everyCandidate, SearchTally::untilListed})
    for (RankKey key :
         {RankKey::peakTorque, RankKey::strokesPerMinute, RankKey::peakLoad, RankKey::unit}) {
      SCOPED_TRACE(tally == SearchTally::untilListed ? "until listed" : "every candidate");
      DesignRequest request = smallRequest();
      request.rankBy = key;
      const std::size_t rows = request.rowCount();
      const DesignSearchResult whole = searchDesigns(request, strictFoSkrLimit, tally);
      ASSERT_GT(whole.designs.size(), 1u) << noDesignReason(whole);
      ASSERT_LE(whole.designs.size(), request.top);
      EXPECT_EQ(whole.candidates, request.candidateCount());
      EXPECT_TRUE(std::is_sorted(whole.designs.begin(), whole.designs.end(), isRankedBefore));

      for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
        DesignSearchResult merged;
        for (std::size_t begin = 0; begin < rows; begin += piece)
          mergeSearch(
              merged,
              searchDesigns(request, strictFoSkrLimit, begin, std::min(begin + piece, rows), tally),
              request.top);
        EXPECT_EQ(merged.candidates, whole.candidates);
        if (tally == SearchTally::everyCandidate) {
          EXPECT_TRUE(merged.tallyComplete);
          EXPECT_EQ(merged.accepted, whole.accepted);
          EXPECT_EQ(merged.rejected, whole.rejected);
        }
        ASSERT_EQ(merged.designs.size(), whole.designs.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < whole.designs.size(); ++i) {
          const DesignChoice& a = merged.designs[i].choice;
          const DesignChoice& b = whole.designs[i].choice;
          EXPECT_EQ(std::tie(a.plungerDiameter, a.rodNumber, a.strokeLength, a.strokesPerMinute),
                    std::tie(b.plungerDiameter, b.rodNumber, b.strokeLength, b.strokesPerMinute))
              << "design " << i << ", pieces of " << piece;
          EXPECT_EQ(merged.designs[i].key, whole.designs[i].key);
        }
      }
    }
}

}  // namespace rodpump
