#include "wave/rod_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ring_down.h"
#include "roddata/rod_lookup.h"
#include "roddata/rod_string_table.h"
#include "wave/rod_grid.h"
#include "wave_fixtures.h"

namespace rodpump {
namespace {

std::vector<Taper> parsed(const std::string& text) {
  auto out = parseRodString(text);
  if (const std::string* error = std::get_if<std::string>(&out)) {
    ADD_FAILURE() << text << ": " << *error;
    return {};
  }
  return std::get<std::vector<Taper>>(out);
}

// Each material takes its data from its own table: steel from the RP 11L straight string of its
// size, sinker bars from solid steel, fiberglass from its API 11C size and its modulus.
TEST(RodString, EachTaperTakesItsMaterialsData) {
  const std::vector<Taper> t = parsed(
      "2150 1 D; 1000 7/8 k ;2475 0.75 HS:140000;300 1-1/2 Sinker; 1500 1.25 fiberglass;"
      " 800 0.625");
  ASSERT_EQ(t.size(), 6u);
  const double sizes[] = {1.0, 0.875, 0.75, 1.5, 1.25, 0.625};
  const double lengths[] = {2150, 1000, 2475, 300, 1500, 800};
  const double strengths[] = {115000, 85000, 140000, 90000, 0, 0};
  const RodKind kinds[] = {RodKind::steel,     RodKind::steel,      RodKind::steel,
                           RodKind::sinkerBar, RodKind::fiberglass, RodKind::steel};
  for (std::size_t k = 0; k < t.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(t[k].diameter, sizes[k]);
    EXPECT_DOUBLE_EQ(t[k].length, lengths[k]);
    EXPECT_EQ(t[k].kind, kinds[k]);
    EXPECT_EQ(t[k].tensileStrength, strengths[k]);
    EXPECT_NEAR(t[k].area, std::numbers::pi / 4 * sizes[k] * sizes[k], 1e-12);
    EXPECT_NEAR(t[k].waveSpeed, std::sqrt(t[k].stiffness * gravity / t[k].weightPerFoot), 1e-9);
  }
  // Steel rods are the table's straight strings of their size (1 in is the table's 8/8).
  const Taper one = straightTaperOf(2, 2150);
  EXPECT_EQ(t[0].weightPerFoot, one.weightPerFoot);
  EXPECT_EQ(t[0].stiffness, one.stiffness);
  // A sinker bar weighs its volume of steel; its sound travels at sqrt(E g / rho), some
  // 16,800 ft/s; fiberglass at sqrt(E g 144 / (w / A)), near 13,000 ft/s.
  EXPECT_NEAR(t[3].weightPerFoot, 6.01, 0.01);
  EXPECT_NEAR(t[3].waveSpeed, std::sqrt(30.0e6 * 144 * gravity / 490), 1);
  EXPECT_NEAR(t[4].stiffness, 7.2e6 * t[4].area, 1e-6);
  EXPECT_NEAR(t[4].density, t[4].weightPerFoot * 144 / t[4].area, 1e-9);
  EXPECT_LT(t[4].density, 0.3 * steelDensity);
  EXPECT_NEAR(stringLength(t), 8225, 1e-9);
}

TEST(RodString, RefusesWhatItCannotReadNamingTheTaper) {
  struct Row {
    const char* text;
    const char* expected;  // a part of the message
  };
  const Row rows[] = {
      {"", "taper 1 is empty"},
      {"2150 1 D;; 2475 0.875 D", "taper 2 is empty"},
      {"2150 1 D; 2475", "taper 2 (\"2475\"): write it as LENGTH DIAMETER"},
      {"2150 1 D extra words", "taper 1"},
      {"-5 1 D", "the length must be a positive number of feet, not \"-5\""},
      {"2150 one D", "the diameter must be a positive number of inches"},
      {"2150 1/0 D", "the diameter must be"},
      {"2150 1 X", "the material must be C, K, D, KD, HS:NNNNNN, sinker or fiberglass, not \"X\""},
      {"2150 1 HS:", "HS:NNNNNN"},
      {"2150 1 HS:-1", "HS:NNNNNN"},
      {"2150 0.9 D", "steel rods are 1/2 to 1-1/4 in by eighths, not 0.9 in"},
      {"2150 1.5 D", "steel rods are 1/2 to 1-1/4 in"},
      {"300 3 sinker", "sinker bars are 1 to 2-1/2 in by eighths, not 3 in"},
      {"300 1.3 sinker", "sinker bars"},
      {"2150 0.625 fiberglass", "fiberglass rods are 3/4, 7/8, 1 and 1-1/4 in, not 0.625 in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto out = parseRodString(row.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(out));
    EXPECT_NE(std::get<std::string>(out).find(row.expected), std::string::npos)
        << std::get<std::string>(out);
  }
}

// The tapers of an API rod number written out for the pump depth are that rod number's string,
// so the wave model gives its figures.
TEST(RodString, SpellingOutARodNumbersTapersGivesItsWaveFigures) {
  struct Row {
    float rodNumber, plunger, depth, fluidLevel, speed, stroke;
  };
  const Row rows[] = {{76, 1.5f, 5000, 4500, 15, 64},
                      {86, 1.75f, 6500, 6000, 10, 100},
                      {85, 1.06f, 8000, 7500, 9, 120}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rodNumber);
    WellCase c = workedExampleCase(row.speed);
    c.rodNumber = row.rodNumber;
    c.plungerDiameter = row.plunger;
    c.pumpDepth = row.depth;
    c.fluidLevel = row.fluidLevel;
    c.strokeLength = row.stroke;
    const WaveCase byNumber = waveCaseOf(c);
    RodStringData rod;
    lookupRodString(row.rodNumber, row.plunger, rod);
    double sum = 0;
    for (float f : rod.sizeFraction) sum += f;
    // Whole feet, as a tally sheet has them, the last taper taking what is left.
    std::string text;
    double written = 0;
    int last = 0;
    for (int i = 0; i < rodSizeCount; ++i)
      if (rod.sizeFraction[i] > 0) last = i;
    for (int i = 0; i < rodSizeCount; ++i) {
      if (rod.sizeFraction[i] == 0) continue;
      const double length =
          i == last ? row.depth - written : std::round(rod.sizeFraction[i] / sum * row.depth);
      written += length;
      text += std::to_string(static_cast<int>(length)) + " " +
              std::to_string(rodSizeEighths[i] / 8.0) + " D;";
    }
    WaveCase byTapers = byNumber;
    byTapers.rodNumber = 0;
    byTapers.rodString = parsed(text);
    const WaveResult a = solvedWave(byNumber);
    const WaveResult b = solvedWave(byTapers);
    EXPECT_NEAR(b.peakLoad, a.peakLoad, 0.005 * a.peakLoad);
    EXPECT_NEAR(b.minimumLoad, a.minimumLoad, 0.005 * a.minimumLoad);
    EXPECT_NEAR(b.peakTorque, a.peakTorque, 0.005 * a.peakTorque);
    EXPECT_NEAR(b.polishedRodHorsepower, a.polishedRodHorsepower, 0.005 * a.polishedRodHorsepower);
    ASSERT_EQ(a.tapers.size(), b.tapers.size());
    for (std::size_t k = 0; k < a.tapers.size(); ++k)
      EXPECT_NEAR(b.tapers[k].maximumStress, a.tapers[k].maximumStress,
                  0.005 * a.tapers[k].maximumStress);
  }
}

// The first natural frequency of a stepped string fixed at the polished rod and free at the
// pump, rad/s: the lowest root of the bottom force of the tapers' transfer matrices,
//   [u, F]_below = [[cos kl, sin kl / (EA k)], [-EA k sin kl, cos kl]] [u, F]_above,
// k = omega / a, from u = 0, F = 1 at the top to F = 0 at the bottom.
double steppedStringFrequency(const std::vector<Taper>& tapers) {
  const auto bottomForce = [&](double omega) {
    double u = 0, F = 1;
    for (const Taper& t : tapers) {
      const double k = omega / t.waveSpeed, kl = k * t.length;
      const double below = std::cos(kl) * u + std::sin(kl) / (t.stiffness * k) * F;
      F = -t.stiffness * k * std::sin(kl) * u + std::cos(kl) * F;
      u = below;
    }
    return F;
  };
  double low = 1e-6, step = 0.01;
  while (bottomForce(low) * bottomForce(low + step) > 0) low += step;
  double high = low + step;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (bottomForce(low) * bottomForce(mid) <= 0 ? high : low) = mid;
  }
  return (low + high) / 2;
}

// The grid's string rings at the stepped string's first natural frequency, fiberglass and
// steel alike: a check of each material's weight, stiffness and of the joints between them.
TEST(RodString, FiberglassStringRingsAtTheSteppedStringsFirstFrequency) {
  const char* strings[] = {
      "4000 1 fiberglass; 2500 0.875 fiberglass; 500 1.5 sinker",
      "3000 1.25 fiberglass; 2000 0.875 D; 1000 0.75 D",
      "5000 0.75 fiberglass",
  };
  for (const char* text : strings) {
    SCOPED_TRACE(text);
    const std::vector<Taper> tapers = parsed(text);
    const std::vector<int> cells = cellsPerTaper(tapers, 120);
    const double dt = stableTimeStep(tapers, cells);
    RodGrid grid(tapers, cells, dt, 1.0, 0.0);
    grid.hangAtRest(0, 5000);
    const double expected = steppedStringFrequency(tapers) / (2 * std::numbers::pi);  // Hz
    const int every = 4;
    const int steps = static_cast<int>(20 / expected / dt);
    std::vector<double> plunger;
    for (int n = 1; n <= steps; ++n) {
      grid.stepInterior();
      grid.setEnds(0, grid.bottomResponse().freePosition);
      grid.advance();
      if (n % every == 0) plunger.push_back(grid.current(grid.bottomNode()));
    }
    const double measured = dominantFrequency(plunger, every * dt, 0.5 * expected, 1.5 * expected);
    EXPECT_NEAR(measured, expected, 0.005 * expected);
  }
}

// Steel tapers are rated by the modified Goodman line of their own grade; fiberglass is not.
TEST(RodString, LoadingIsRatedPerSteelTaperByItsGrade) {
  WaveCase w = waveCaseOf(workedExampleCase(12));
  w.tensileStrength = 0;
  w.rodString = parsed("3000 1 fiberglass; 1700 0.875 D; 300 1.5 sinker");
  const WaveResult r = solvedWave(w);
  ASSERT_EQ(r.tapers.size(), 3u);
  EXPECT_FALSE(r.tapers[0].loading);
  ASSERT_TRUE(r.tapers[1].loading && r.tapers[2].loading && r.rodLoading);
  EXPECT_EQ(*r.rodLoading, std::max(*r.tapers[1].loading, *r.tapers[2].loading));
  // A weaker grade of the same string is loaded in proportion to its smaller allowable range.
  WaveCase weaker = w;
  weaker.rodString = parsed("3000 1 fiberglass; 1700 0.875 K; 300 1.5 sinker");
  const WaveResult k = solvedWave(weaker);
  const double smin = r.tapers[1].minimumStress;
  const double rangeD = 115000 / 4.0 - 0.4375 * smin, rangeK = 85000 / 4.0 - 0.4375 * smin;
  EXPECT_NEAR(*k.tapers[1].loading, *r.tapers[1].loading * rangeD / rangeK,
              1e-3 * *k.tapers[1].loading);
  // Fiberglass floats more than steel: the string's buoyant weight is each taper's weight in
  // air less the fluid it displaces.
  double buoyant = 0;
  for (const Taper& t : w.rodString)
    buoyant += t.weightPerFoot * t.length * (1 - 62.4 * w.specificGravity / t.density);
  EXPECT_NEAR(r.buoyantRodWeight, buoyant, 0.01 * buoyant);
}

TEST(RodString, TapersThatDoNotAddUpToThePumpDepthAreRefused) {
  WaveCase w = waveCaseOf(workedExampleCase(12));
  for (const char* text : {"2000 0.875 D; 2998 0.75 D", "2000 0.875 D; 3002 0.75 D"}) {
    SCOPED_TRACE(text);
    w.rodString = parsed(text);
    const WaveOutcome out = solveWave(w);
    ASSERT_FALSE(out.solved());
    EXPECT_EQ(out.error().reason, WaveFault::rodString);
    EXPECT_NE(out.error().message.find("rod_string"), std::string::npos);
  }
  w.rodString = parsed("2000 0.875 D; 2999.5 0.75 D");
  EXPECT_TRUE(solveWave(w).solved());
}

}  // namespace
}  // namespace rodpump
