#include "roddata/equipment_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "roddata/rod_lookup.h"
#include "roddata/rod_string_table.h"

namespace rodpump {

// The laws the tubing table obeys: the wall has a thickness, every size is
// larger than the one before it and takes at least its pumps, an insert pump
// (inside the tubing) never has a larger bore than a tubing pump of the same
// tubing, and every bore passes the bore of the tubing.
TEST(TubingFitTable, SizesGrowAndEveryPumpPassesItsTubing) {
  const TubingFitRow* before = nullptr;
  for (const TubingFitRow& row : tubingFitTable) {
    SCOPED_TRACE(row.outsideDiameter);
    EXPECT_LT(row.insideDiameter, row.outsideDiameter);
    // Tubing walls are a tenth to a quarter of an inch thick.
    EXPECT_GT(row.outsideDiameter - row.insideDiameter, 2 * 0.1f);
    EXPECT_LT(row.outsideDiameter - row.insideDiameter, 2 * 0.3f);
    EXPECT_LE(row.largestInsertPumpBore, row.largestTubingPumpBore);
    EXPECT_LT(row.largestTubingPumpBore, row.insideDiameter);
    if (before != nullptr) {
      EXPECT_GT(row.outsideDiameter, before->outsideDiameter);
      EXPECT_GT(row.insideDiameter, before->insideDiameter);
      EXPECT_GE(row.largestTubingPumpBore, before->largestTubingPumpBore);
      EXPECT_GE(row.largestInsertPumpBore, before->largestInsertPumpBore);
    }
    before = &row;
    EXPECT_EQ(findTubing(row.outsideDiameter), &row);
  }
  EXPECT_EQ(findTubing(2.5f), nullptr);
  EXPECT_EQ(findTubing(0), nullptr);
}

// Every bore of the table is a plunger diameter of the rod tables, so a
// plunger of the grid is either within a bore or above it, never between.
TEST(TubingFitTable, BoresArePlungersOfTheRodTables) {
  for (const TubingFitRow& row : tubingFitTable) {
    for (const float bore : {row.largestTubingPumpBore, row.largestInsertPumpBore}) {
      bool found = false;
      for (const RodStringRow& rod : rodStringTable) found |= rod.plungerDiameter == bore;
      EXPECT_TRUE(found) << bore << " in " << row.outsideDiameter << " in tubing";
    }
  }
}

// A coupling is larger than its rod (and than the rod's pin thread, about
// 3/8 in more), a slim-hole coupling smaller than a full-size one, and both
// grow with the rod.
TEST(CouplingTable, CouplingsAreLargerThanTheirRodsAndSlimHoleIsSmaller) {
  for (std::size_t i = 0; i < couplingTable.size(); ++i) {
    const CouplingRow& row = couplingTable[i];
    SCOPED_TRACE(row.rodEighths);
    EXPECT_EQ(row.rodEighths, rodSizeEighths[i]);
    const float rod = row.rodEighths / 8.0f;
    EXPECT_GT(row.slimHoleDiameter, rod + 0.375f);
    EXPECT_LT(row.slimHoleDiameter, row.fullSizeDiameter);
    if (i > 0) {
      EXPECT_LT(row.slimHoleDiameter, couplingTable[i - 1].slimHoleDiameter);
      EXPECT_LT(row.fullSizeDiameter, couplingTable[i - 1].fullSizeDiameter);
    }
  }
}

// What runs in which tubing: slim-hole couplings exactly where only they pass.
TEST(CouplingFit, FullSizeWherePassingElseSlimHoleElseNone) {
  struct Case {
    int rodEighths;
    float tubing;
    CouplingFit fit;
  };
  const Case cases[] = {
      {6, 1.9f, CouplingFit::slimHole},  // 1.625 full size > 1.610, 1.5 slim hole passes
      {7, 1.9f, CouplingFit::none},      // 1.625 slim hole > 1.610
      {5, 1.9f, CouplingFit::fullSize},   {7, 2.375f, CouplingFit::fullSize},
      {8, 2.375f, CouplingFit::none},  // 2.000 slim hole > 1.995
      {9, 2.875f, CouplingFit::fullSize}, {10, 2.875f, CouplingFit::none},
      {10, 3.5f, CouplingFit::fullSize},
  };
  for (const Case& c : cases)
    EXPECT_EQ(couplingFit(c.rodEighths, *findTubing(c.tubing)), c.fit)
        << c.rodEighths << "/8 in rods in " << c.tubing << " in tubing";
}

// The largest rod of a string is the leading size of its rod number.
TEST(CouplingFit, LargestRodIsTheLeadingSizeOfTheRodNumber) {
  for (const RodStringRow& row : rodStringTable) {
    RodStringData data;
    lookupRodString(row.rodNumber, row.anyPlunger ? 1.5f : row.plungerDiameter, data);
    const int leading = row.rodNumber >= 100 ? 10 : static_cast<int>(row.rodNumber) / 10;
    EXPECT_EQ(largestRodEighths(data), leading) << row.rodNumber;
  }
  EXPECT_EQ(largestRodEighths(RodStringData{}), std::nullopt);
}

}  // namespace rodpump
