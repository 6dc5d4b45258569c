/*
 * Spoils the inputs of a working case and checks that the calculation stops with a fault whose
 * message names the quantity that failed. Tables of such inputs go through the whole calculation,
 * then through the Mills and front lever steps, then through the design factors alone. The other
 * tests fix what a fault leaves behind: later fields untouched, and records that still calculate a
 * corrected case to the same bits as fresh ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include "design/range_handling.h"
#include "design/rp11l.h"
#include "worked_example.h"

namespace rodpump {

// Arithmetic faults: each stops the calculation of the case with a message in
// plain words and leaves the records usable.
namespace {

// The defaults calculate without a fault, so a test that changes one of them knows where its fault
// comes from.
struct Inputs {
  WellCase c = workedExampleCase(15);
  RodStringData rod = rod76WithOneAndAHalfInchPlunger();
  float topRodArea = rod76TopRodArea;
};

// Tests the fault first: without one the message is null, and building a string_view from null is
// undefined. A substring is enough, so the rest of the wording may change.
bool mentions(const CalculationFault& fault, std::string_view words) {
  return fault && std::string_view(fault.message).find(words) != std::string_view::npos;
}

// Largest finite float: a product that scales it up by more than rounding no longer fits.
constexpr float huge = std::numeric_limits<float>::max();

}  // namespace

TEST(CalculationFault, EachFailingOperationOfTheCalculationIsNamed) {
  struct Row {
    const char* what;
    std::function<void(Inputs&)> spoil;
    const char* words;
  };
  // Each text names one quantity, so a fault raised at another operation fails the row. The
  // overflow rows need a result beyond about 3.4e38: a plunger diameter of 1e20 squared is already
  // 1e40.
  const Row rows[] = {
      {"rod string not in the table (first case of a run)", [](Inputs& in) { in.rod = {}; },
       "division by zero: 1/kr"},
      {"zero elastic constant", [](Inputs& in) { in.rod.Er = 0; }, "rod table"},
      {"zero pump depth", [](Inputs& in) { in.c.pumpDepth = 0; }, "pump depth is zero"},
      {"zero stroke length", [](Inputs& in) { in.c.strokeLength = 0; }, "stroke length is zero"},
      {"zero frequency factor", [](Inputs& in) { in.rod.Fc = 0; }, "division by zero: Fc"},
      // N * 245000 / 245000 is exactly N, so N/No lands on each pole.
      {"N/No at the F1/Skr pole",
       [](Inputs& in) { in.c.pumpDepth = 245000, in.c.strokesPerMinute = 0.84739f; }, "F1/Skr"},
      {"N/No at the 2T/S2kr pole",
       [](Inputs& in) { in.c.pumpDepth = 245000, in.c.strokesPerMinute = 2.322912f; }, "2T/S2kr"},
      {"N/No at the F3/Skr pole",
       [](Inputs& in) { in.c.pumpDepth = 245000, in.c.strokesPerMinute = 0.7791f; }, "F3/Skr"},
      {"negative pumping speed", [](Inputs& in) { in.c.strokesPerMinute = -15; },
       "N/No is negative"},
      {"rod number not in the top-rod table", [](Inputs& in) { in.topRodArea = 0; },
       "top-rod area is zero"},
      {"fluid load beyond float", [](Inputs& in) { in.c.plungerDiameter = 1e20f; },
       "float range: Fo"},
      {"rod weight beyond float", [](Inputs& in) { in.rod.Wr = huge; }, "float range: W"},
      {"stretch load beyond float", [](Inputs& in) { in.c.strokeLength = huge; },
       "float range: Skr"},
  };
  for (const Row& row : rows) {
    // Built anew for each row, so no spoiled value reaches the next one.
    Inputs in;
    row.spoil(in);
    DesignResults r;
    const CalculationFault fault = computeWithRodData(in.c, in.rod, in.topRodArea, r);
    EXPECT_TRUE(mentions(fault, row.words))
        << row.what << ": " << (fault ? fault.message : "no fault");
  }
}

TEST(CalculationFault, RangeHandlingFaultsAreNamed) {
  struct Row {
    const char* what;
    // Both range handling steps share this signature, so one table can drive either.
    std::function<CalculationFault(const WellCase&, float, DesignResults&)> step;
    float topRodArea;
    float strokesPerMinute;
    const char* words;
  };
  const Row rows[] = {
      {"Mills, zero area", applyMillsCalculation, 0, 25, "top-rod area is zero"},
      {"front lever, zero area", applyFrontLeverFactors, 0, 25, "top-rod area is zero"},
      {"Mills, speed beyond float", applyMillsCalculation, rod76TopRodArea, 1e30f,
       "float range: Mills factor"},
  };
  for (const Row& row : rows) {
    Inputs in;
    DesignResults r;
    // The steps work on the results of a finished calculation. This one runs at a valid 25 strokes
    // with the good area, so the fault below can come only from the row's own area or speed.
    ASSERT_FALSE(computeWithRodData(workedExampleCase(25), in.rod, in.topRodArea, r));
    const CalculationFault fault =
        row.step(workedExampleCase(row.strokesPerMinute), row.topRodArea, r);
    EXPECT_TRUE(mentions(fault, row.words))
        << row.what << ": " << (fault ? fault.message : "no fault");
  }
}

TEST(CalculationFault, PolesAndNegativeSpeedInTheFactorsAlone) {
  struct Row {
    float nOverNo;
    const char* words;
  };
  // The last speed is negative but almost zero, which shows that the sign alone decides, without a
  // tolerance.
  const Row rows[] = {
      {0.84739f, "F1/Skr"},
      {2.322912f, "2T/S2kr"},
      {0.7791f, "F3/Skr"},
      {-1e-30f, "N/No is negative"},
  };
  for (const Row& row : rows) {
    DesignResults r;
    // At Fo/Skr = 0.3 the corrections vanish and the factors are the bare curves, so only N/No can
    // cause the fault.
    r.foOverSkr = 0.3f;
    r.nOverNo = row.nOverNo;
    r.nPrimeOverNoPrime = 0.3f;
    const CalculationFault fault = computeDesignFactors(r);
    EXPECT_TRUE(mentions(fault, row.words)) << row.nOverNo;
  }
  // Next to a pole the factors are large but real numbers.
  DesignResults r;
  r.foOverSkr = 0.3f;
  // The nearest float below the pole: the divisor is tiny but not zero, and the quotient stays
  // within float range.
  r.nOverNo = std::nextafter(0.84739f, 0.0f);
  EXPECT_FALSE(computeDesignFactors(r));
}

TEST(CalculationFault, StopsAtTheFaultAndLeavesLaterFieldsAlone) {
  Inputs in;
  in.topRodArea = 0;
  DesignResults r;
  // Markers that a calculation of this case would overwrite; finding them intact proves that
  // nothing was stored after the fault.
  r.maximumStress = -1;
  r.pumpDisplacement = -1;
  ASSERT_TRUE(computeWithRodData(in.c, in.rod, in.topRodArea, r));
  EXPECT_EQ(r.maximumStress, -1);
  EXPECT_EQ(r.pumpDisplacement, -1);
  EXPECT_NE(r.peakLoad, 0);  // written before the division by the area
}

TEST(CalculationFault, TheSameRecordsCalculateTheCorrectedCase) {
  Inputs good;
  DesignResults fresh;
  ASSERT_FALSE(computeWithRodData(good.c, good.rod, good.topRodArea, fresh));

  Inputs in;
  DesignResults r;
  // Two faults at different depths, the stroke length first and Fc second, each undone before the
  // last run on the same records.
  in.c.strokeLength = 0;
  ASSERT_TRUE(computeWithRodData(in.c, in.rod, in.topRodArea, r));
  in.c.strokeLength = 64;
  in.rod.Fc = 0;
  ASSERT_TRUE(computeWithRodData(in.c, in.rod, in.topRodArea, r));
  in.rod.Fc = 1.082f;
  ASSERT_FALSE(computeWithRodData(in.c, in.rod, in.topRodArea, r));
  // Compares whole records bit for bit, so a value left over from either stopped run would show in
  // any field.
  EXPECT_EQ(std::memcmp(&r, &fresh, sizeof r), 0);
}

TEST(CalculationFault, NoFaultHasNoMessage) {
  EXPECT_FALSE(CalculationFault{});
  Inputs in;
  DesignResults r;
  const CalculationFault fault = computeWithRodData(in.c, in.rod, in.topRodArea, r);
  EXPECT_FALSE(fault);
  EXPECT_EQ(fault.message, nullptr);
}

}  // namespace rodpump
