#include <gtest/gtest.h>

#include "design/rp11l.h"
#include "seven_digits.h"

namespace rodpump {

// The five design factors read from the curve approximations.
namespace {

DesignResults factorsAt(float foOverSkr, float nOverNo, float nPrimeOverNoPrime) {
  DesignResults r;
  r.foOverSkr = foOverSkr;
  r.nOverNo = nOverNo;
  r.nPrimeOverNoPrime = nPrimeOverNoPrime;
  const CalculationFault fault = computeDesignFactors(r);
  EXPECT_FALSE(fault) << fault.message;
  return r;
}

float plungerStrokeFactor(float foOverSkr, float nPrimeOverNoPrime) {
  return factorsAt(foOverSkr, 0.3f, nPrimeOverNoPrime).spOverS;
}

}  // namespace

TEST(PlungerStrokeFactor, PicksTheBandAndTheFoSkrForm) {
  // Expected texts: exact arithmetic on the stored operands and constants,
  // rounded to float once, shown to seven digits.  Several rows tell the odd
  // constants (0.07000005, -0.80499995, 0.63799995, -0.13200001, -0.22500001)
  // from the short decimals they resemble, which would change the last digit.
  struct Row {
    float nPrimeOverNoPrime;
    float foOverSkr;
    const char* spOverS;
  };
  const Row rows[] = {
      // Fo/Skr = 0.3: the base line of each band.
      {0.4f, 0.3f, "0.9900001"},     // 0.07 would give 0.99
      {0.35f, 0.3f, "0.875"},        // 0.35 belongs to the top band ...
      {0.34999997f, 0.3f, "0.869"},  // ... just below it, the middle line
      {0.3f, 0.3f, "0.836"},         //
      {0.21f, 0.3f, "0.7765999"},    // 0.638 would give 0.7766
      {0.20000002f, 0.3f, "0.77"},   // just above 0.2, the middle line ...
      {0.2f, 0.3f, "0.75"},          // ... at 0.2, the lowest band
      {0.1f, 0.3f, "0.725"},         //
      // Fo/Skr above 0.3.
      {0.4f, 0.4f, "0.9275001"},    // -0.805 would give 0.9275
      {0.35f, 0.5f, "0.75"},        //
      {0.22f, 0.36f, "0.7381999"},  // -0.132 would give 0.7382
      {0.25f, 0.35f, "0.7655"},     // -0.225 would give 0.7654999
      {0.3f, 0.4f, "0.761"},        //
      {0.2f, 0.4f, "0.65"},         //
      {0.1f, 0.6f, "0.425"},        //
      // Fo/Skr below 0.3, down to 0.05 and below it.
      {0.4f, 0.2f, "1.0625"},     //
      {0.35f, 0.05f, "1.05625"},  //
      {0.6f, 0.01f, "1.66025"},   //
      {0.3f, 0.2f, "0.9159999"},  //
      {0.25f, 0.05f, "1.003"},    //
      {0.3f, -0.1f, "1.156"},     //
      {0.2f, 0.2f, "0.85"},       //
      {0.2f, 0.04f, "1.01"},      //
      {0.1f, 0.0f, "1.025"},      //
  };
  for (const Row& row : rows)
    EXPECT_EQ(sevenDigits(plungerStrokeFactor(row.foOverSkr, row.nPrimeOverNoPrime)),
              sevenDigits(row.spOverS))
        << "N'/No' " << row.nPrimeOverNoPrime << ", Fo/Skr " << row.foOverSkr;
}

TEST(PlungerStrokeFactor, NeverKeepsAnEarlierCasesValue) {
  // Below Fo/Skr = 0.05 the factor still comes from the case: the same case
  // gives the same Sp/S after any earlier one.
  for (const float earlier : {0.0f, 0.8917434f, 123.0f}) {
    DesignResults r;
    r.spOverS = earlier;
    r.foOverSkr = 0.04f;
    r.nOverNo = 0.3f;
    r.nPrimeOverNoPrime = 0.2f;
    ASSERT_FALSE(computeDesignFactors(r));
    EXPECT_EQ(sevenDigits(r.spOverS), sevenDigits("1.01")) << earlier;
  }
}

TEST(DesignFactors, BaseValuesAtTheEndOfTheChartRange) {
  const DesignResults r = factorsAt(0.3f, 0.5f, 0.5f);
  EXPECT_EQ(sevenDigits(r.f1OverSkr), sevenDigits("0.7892568"));
  EXPECT_EQ(sevenDigits(r.twoTOverS2kr), sevenDigits("0.5314611"));
  EXPECT_EQ(sevenDigits(r.f3OverSkr), sevenDigits("0.5325987"));
  EXPECT_EQ(sevenDigits(r.f2OverSkr), sevenDigits("0.3735982"));
}

TEST(DesignFactors, CorrectionsStartFromTheStoredBaseValue) {
  // Expected texts as for Sp/S; an unrounded base value would change the
  // last digit of each (0.5517022, 0.09170219, 0.2623512, 0.05716816).
  struct Row {
    float foOverSkr;
    float nOverNo;
    float DesignResults::*factor;
    const char* value;
  };
  const Row rows[] = {
      {0.51f, 0.05f, &DesignResults::f1OverSkr, "0.5517021"},
      {0.05f, 0.05f, &DesignResults::f1OverSkr, "0.09170218"},
      {0.25f, 0.17f, &DesignResults::twoTOverS2kr, "0.2623511"},
      {0.05f, 0.05f, &DesignResults::f3OverSkr, "0.05716815"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(sevenDigits(factorsAt(row.foOverSkr, row.nOverNo, 0.3f).*row.factor),
              sevenDigits(row.value))
        << "Fo/Skr " << row.foOverSkr << ", N/No " << row.nOverNo;
}

TEST(DesignFactors, MinimumLoadFactorIgnoresFoSkr) {
  for (const float foOverSkr : {-0.2f, 0.04f, 0.216232f, 0.3f, 0.58f})
    EXPECT_EQ(sevenDigits(factorsAt(foOverSkr, 0.2f, 0.2f).f2OverSkr), sevenDigits("0.107594"))
        << foOverSkr;
  EXPECT_EQ(factorsAt(0.3f, 0.0f, 0.0f).f2OverSkr, 0.0f);
}

// Each correction is a straight line in Fo/Skr added to the base value of
// the curve, which is the factor at Fo/Skr = 0.3.  The rows give the change
// from that base value, by hand.
struct Correction {
  float foOverSkr;
  float nOverNo;
  double change;
};

void expectCorrections(float DesignResults::*factor, std::initializer_list<Correction> rows) {
  for (const Correction& row : rows) {
    const float base = factorsAt(0.3f, row.nOverNo, 0.3f).*factor;
    const float corrected = factorsAt(row.foOverSkr, row.nOverNo, 0.3f).*factor;
    EXPECT_NEAR(corrected - base, row.change, 4e-7)
        << "Fo/Skr " << row.foOverSkr << ", N/No " << row.nOverNo;
  }
}

TEST(DesignFactors, PeakLoadCorrectionByQuadrant) {
  expectCorrections(&DesignResults::f1OverSkr, {
                                                   {0.2f, 0.2f, -0.1},    // -(0.3 - F)
                                                   {0.04f, 0.1f, -0.26},  //
                                                   {0.4f, 0.2f, 0.1},     // (F - 0.3)
                                                   {0.2f, 0.4f, -0.09},   // -0.9 (0.3 - F)
                                                   {0.4f, 0.4f, 0.09},    // 0.9 F - 0.27
                                                   {0.6f, 0.5f, 0.27},    //
                                                   {0.1f, 0.3f, 0.0},     // N/No = 0.3 exactly
                                                   {0.5f, 0.3f, 0.0},     //
                                               });
}

TEST(DesignFactors, PeakTorqueCorrectionByBand) {
  expectCorrections(&DesignResults::twoTOverS2kr,
                    {
                        {0.0f, 0.2f, -0.65 * 0.3},    // 0 <= F < 0.1
                        {0.05f, 0.2f, -0.65 * 0.25},  //
                        {0.05f, 0.4f, -0.5 * 0.25},   //
                        {0.1f, 0.2f, -0.6 * 0.2},     // 0.1 takes 0.6, not 0.65
                        {0.1f, 0.4f, -0.5 * 0.2},     //
                        {0.2f, 0.2f, -0.4 * 0.1},     // 0.2 takes 0.4, not 0.6
                        {0.2f, 0.4f, -0.3 * 0.1},     //
                        {0.25f, 0.3f, 0.0},           // N/No = 0.3 exactly, in each band
                        {0.15f, 0.3f, 0.0},           //
                        {0.05f, 0.3f, 0.0},           //
                        {-0.1f, 0.2f, 0.0},           // F below 0
                        {0.4f, 0.25f, 0.025},         // 0.25 F - 0.075 outside 0.25 < N/No < 0.35
                        {0.4f, 0.35f, 0.025},         //
                        {0.5f, 0.1f, 0.05},           //
                        {0.4f, 0.26f, 0.0},           // inside it the base stays
                        {0.4f, 0.3f, 0.0},            //
                        {0.4f, 0.34f, 0.0},           //
                    });
}

TEST(DesignFactors, PowerCorrectionEitherSideOfPointThree) {
  expectCorrections(&DesignResults::f3OverSkr, {
                                                   {0.2f, 0.2f, -0.062},    // -0.62 (0.3 - F)
                                                   {0.04f, 0.4f, -0.1612},  //
                                                   {0.4f, 0.2f, 0.025},     // 0.25 F - 0.075
                                                   {0.6f, 0.45f, 0.075},    //
                                               });
}

TEST(DesignFactors, PassThroughBeyondAPole) {
  // Past each pole the hyperbola changes sign; nothing limits the factors.
  const DesignResults r = factorsAt(0.3f, 2.5f, 2.0f);
  EXPECT_LT(r.f1OverSkr, 0.0f);
  EXPECT_LT(r.twoTOverS2kr, -1.093726f);
  EXPECT_LT(r.f3OverSkr, 0.01343f);
}

}  // namespace rodpump
