#include "wave/wave_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <numbers>
#include <optional>

#include "roddata/rod_string_table.h"
#include "units/unit_catalog.h"
#include "wave/rod_grid.h"
#include "wave_fixtures.h"

namespace rodpump {
namespace {

// At a crawl the string is a spring in equilibrium: the rods carry their buoyant weight and,
// once the load is picked up, the fluid load; the plunger misses the stretch of the rods (and
// of free tubing) out of the stroke, and a part-filled barrel delivers only its liquid's share.
// The balanced torque is that of the static card, in simple harmonic motion and on a unit.
TEST(WaveStaticLimit, LoadsStrokesTorqueAndStressesTendToTheStaticOnes) {
  // A part-filled barrel with gas at intake pressure and no dead volume delivers its liquid,
  // squeezed by the pressure rise, and its gas, squeezed to discharge pressure.
  struct Row {
    const char* name;
    float tubingConstant;
    float fillage;
    std::optional<float> intakePressure;
  };
  const Row rows[] = {{"anchored", 0, 1, {}},
                      {"free tubing", 0.5e-6f, 1, {}},
                      {"part filled, gas at no pressure", 0, 0.6f, 0.0f},
                      {"part filled, gas at intake pressure", 0, 0.6f, {}}};
  const std::optional<SurfaceUnit> motions[] = {
      std::nullopt, surfaceUnitOf("C-114D-133-54", 1).value(),
      surfaceUnitOf("C-P57D-76-54", 2, Rotation::counterclockwise).value(),
      surfaceUnitOf("M-114D-143-64", 1).value(), surfaceUnitOf("A-114D-173-64", 2).value()};
  for (const std::optional<SurfaceUnit>& unit : motions) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + " on " +
                   (unit ? unit->designation : std::string("simple harmonic motion")));
      WellCase c = workedExampleCase(0.1f);
      c.tubingConstant = row.tubingConstant;
      WaveCase w = waveCaseOf(c, 0.1f, row.fillage);
      w.surfaceUnit = unit;
      w.pumpIntakePressure = row.intakePressure;
      w.pumpClearance = 0;
      const WaveResult r = solvedWave(w);
      const RodStringData rod = rod76WithOneAndAHalfInchPlunger();
      const double L = c.pumpDepth;
      const double S = unit ? unit->kinematics.stroke() : c.strokeLength;
      EXPECT_NEAR(r.strokeLength, S, 1e-4 * S);
      // Ap (discharge - intake pressure): with the intake at the annulus's head, RP 11L's Fo.
      const double Fo = r.fluidLoad;
      if (!row.intakePressure) {
        const double rp11lFo =
            0.34 * c.specificGravity * c.plungerDiameter * c.plungerDiameter * c.fluidLevel;
        EXPECT_NEAR(Fo, rp11lFo, 1e-3 * rp11lFo);
      }
      const double Wrf = (1 - 0.128 * c.specificGravity) * rod.Wr * L;

      EXPECT_NEAR(r.peakLoad, Wrf + Fo, 0.01 * (Wrf + Fo));
      EXPECT_NEAR(r.minimumLoad, Wrf, 0.01 * Wrf);
      const double stretch = Fo * (rod.Er + row.tubingConstant) * L;
      const double liftedStroke = S - stretch;
      const double pd = 0.433 * c.specificGravity * L, pi = r.intakePressure;
      const double delivered =
          row.fillage * (1 - (pd - pi) / w.liquidBulkModulus) + (1 - row.fillage) * pi / pd;
      EXPECT_NEAR(r.netPlungerStroke, delivered * liftedStroke, 0.01 * row.fillage * liftedStroke);
      EXPECT_NEAR(r.grossPlungerStroke, S - Fo * rod.Er * L, 0.01 * S);
      if (row.fillage == 1) {
        const UnitKinematics kinematics =
            unit ? unit->kinematics : UnitKinematics::harmonic(S).value();
        const std::vector<LoadAtAngle> card = staticCard(kinematics, Wrf, Fo, stretch);
        const Counterbalance balanced = balancedCounterbalance(kinematics, card).value();
        const double torque = peakNetTorque(kinematics, balanced, card);
        EXPECT_NEAR(r.peakTorque, torque, 0.01 * torque);
        EXPECT_NEAR(r.counterbalanceMoment, balanced.value(), 0.01 * balanced.value());
      }
      if (!unit && row.fillage == 1) {
        // In simple harmonic motion the balance holds the mean of the two static loads, and
        // the peak is half the fluid load on the crank's lever S/2.
        EXPECT_NEAR(r.counterbalanceEffect, Wrf + Fo / 2, 0.01 * Fo);
        EXPECT_NEAR(r.peakTorque, Fo / 2 * S / 2, 0.02 * Fo / 2 * S / 2);
      }
      EXPECT_NEAR(r.pumpDisplacement, 0.1166 * r.netPlungerStroke * c.strokesPerMinute * 2.25,
                  1e-3);

      // Each taper's top carries the load and the buoyant weight of every rod below it.
      const std::vector<Taper> tapers = tapersOf(rod, c.pumpDepth);
      ASSERT_EQ(r.tapers.size(), tapers.size());
      double below = 0;
      for (std::size_t k = tapers.size(); k-- > 0;) {
        below += (1 - 0.128 * c.specificGravity) * tapers[k].weightPerFoot * tapers[k].length;
        const double area = std::numbers::pi / 4 * std::pow(tapers[k].sizeEighths / 8.0, 2);
        EXPECT_NEAR(r.tapers[k].maximumStress, (below + Fo) / area, 0.01 * (below + Fo) / area);
        EXPECT_NEAR(r.tapers[k].minimumStress, below / area, 0.01 * below / area);
      }
      EXPECT_EQ(r.maximumStress, r.tapers.front().maximumStress);
    }
  }
}

// The work the polished rod puts in over a stroke leaves through the pump and the damping;
// the pump of a full barrel takes the fluid load over the plunger's liquid stroke.
TEST(WaveEnergy, PolishedRodWorkIsPumpWorkPlusDampingLoss) {
  struct Row {
    const char* name;
    WellCase wellCase;
    float fillage;
  };
  WellCase freeTubing = workedExampleCase(15);
  freeTubing.tubingConstant = 0.5e-6f;
  WellCase deep = workedExampleCase(10);
  deep.pumpDepth = 8000;
  deep.fluidLevel = 7500;
  deep.plungerDiameter = 1.06f;
  deep.strokeLength = 100;
  deep.rodNumber = 85;
  const Row rows[] = {{"worked example", workedExampleCase(15), 1},
                      {"fast", workedExampleCase(22), 1},
                      {"free tubing", freeTubing, 1},
                      {"four tapers", deep, 1},
                      {"part filled", workedExampleCase(15), 0.7f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WaveResult r = solvedWave(row.wellCase, 0.1f, row.fillage);
    EXPECT_GT(r.dampingWork, 0.1f * r.polishedRodWork);
    EXPECT_NEAR(r.pumpWork + r.dampingWork, r.polishedRodWork, 0.01 * r.polishedRodWork);
    if (row.fillage == 1) {
      EXPECT_NEAR(r.pumpWork, r.fluidLoad * r.netPlungerStroke, 0.01 * r.pumpWork);
    }
    // Power from the card's area: in-lb a stroke, strokes a minute, 12 in and 33000 ft-lb/min.
    EXPECT_NEAR(r.polishedRodHorsepower,
                r.polishedRodWork * row.wellCase.strokesPerMinute / 12 / 33000,
                1e-4 * r.polishedRodHorsepower);
  }
}

// Halving the cells changes the card's extremes by less than half a percent.
TEST(WaveConvergence, HalvingTheCellsChangesLoadsAndTorqueByLessThanHalfAPercent) {
  struct Row {
    const char* name;
    WellCase wellCase;
    float fillage;
  };
  WellCase freeTubing = workedExampleCase(15);
  freeTubing.tubingConstant = 0.3e-6f;
  WellCase deep = workedExampleCase(10);
  deep.pumpDepth = 8000;
  deep.fluidLevel = 7500;
  deep.plungerDiameter = 1.06f;
  deep.strokeLength = 100;
  deep.rodNumber = 85;
  WellCase large = workedExampleCase(9);
  large.pumpDepth = 6000;
  large.fluidLevel = 5000;
  large.plungerDiameter = 2.75f;
  large.strokeLength = 120;
  large.rodNumber = 107;
  const Row rows[] = {{"worked example", workedExampleCase(15), 1},
                      {"N/No 0.5", workedExampleCase(24.5f), 1},
                      {"free tubing", freeTubing, 1},
                      {"four tapers", deep, 1},
                      {"large plunger", large, 1},
                      {"part filled", workedExampleCase(15), 0.7f},
                      {"half filled, free tubing", freeTubing, 0.5f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WaveResult a = solvedWave(row.wellCase, 0.1f, row.fillage);
    // Twice the cells the default grid took, a fast stroke's refinement included.
    WaveNumerics fine;
    fine.cells = fine.poundCells = 2 * a.cells;
    const WaveResult b = solvedWave(row.wellCase, 0.1f, row.fillage, fine);
    EXPECT_NEAR(b.cells, 2 * a.cells, 2);
    EXPECT_LT(std::fabs(relativeChange(a.peakLoad, b.peakLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.minimumLoad, b.minimumLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.peakTorque, b.peakTorque)), 0.005);
  }
}

// At fillage 0.6 the gas's pressure sets how sharply the load lets go: at 50, 10 and 2 psi it
// is let go along the gas's curve, which the default grid resolves; the lower the pressure, the
// steeper the curve and the more the grid's halving moves the minimum load.  At no pressure the
// plunger pounds on the liquid and the release is a step, whose passage up the string a grid
// places to within a cell: its minimum load moves by under 1 % from one halving to the next,
// but not by a steady order (worked example at 15 strokes/min, minimum load 3638, 3618, 3592,
// 3615 lb at 240, 480, 960, 1920 cells; the figures of 240 to 960 cells once looked first
// order, 3657, 3612, 3589, until 1920 cells gave 3611).
TEST(WaveConvergence, AsTheGasPressureFallsTheReleaseSharpensAndTheCardStillConverges) {
  const auto solvedAt = [](float intakePressure, int cells) {
    WaveCase w = waveCaseOf(workedExampleCase(15), 0.1f, 0.6f);
    w.pumpIntakePressure = intakePressure;
    WaveNumerics numerics;
    numerics.cells = numerics.poundCells = cells;
    return solvedWave(w, numerics);
  };
  double minimumsShift = 0;
  for (const float intakePressure : {50.0f, 10.0f, 2.0f}) {
    SCOPED_TRACE(testing::Message() << intakePressure << " psi at the intake");
    const WaveResult a = solvedAt(intakePressure, 240), b = solvedAt(intakePressure, 480);
    EXPECT_LT(std::fabs(relativeChange(a.peakLoad, b.peakLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.minimumLoad, b.minimumLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.peakTorque, b.peakTorque)), 0.005);
    const double shift = std::fabs(b.minimumLoad - a.minimumLoad);
    EXPECT_GT(shift, minimumsShift);
    minimumsShift = shift;
  }
  const WaveResult coarse = solvedAt(0, 240), middle = solvedAt(0, 480), fine = solvedAt(0, 960);
  const double first = middle.minimumLoad - coarse.minimumLoad;
  EXPECT_GT(std::fabs(first), minimumsShift);
  EXPECT_LT(std::fabs(relativeChange(coarse.minimumLoad, middle.minimumLoad)), 0.01);
  EXPECT_LT(std::fabs(relativeChange(middle.minimumLoad, fine.minimumLoad)), 0.01);
  EXPECT_LT(std::fabs(relativeChange(middle.peakLoad, fine.peakLoad)), 0.005);
  EXPECT_LT(std::fabs(relativeChange(coarse.peakTorque, middle.peakTorque)), 0.01);
  EXPECT_LT(std::fabs(relativeChange(middle.peakTorque, fine.peakTorque)),
            std::fabs(relativeChange(coarse.peakTorque, middle.peakTorque)));
}

// More damping takes more work out of the string, and so more from the polished rod, for about
// the same pump work; the loss is nearly proportional to the damping factor.
TEST(WaveDamping, LossGrowsWithTheDampingFactor) {
  const WellCase c = workedExampleCase(15);
  const float factors[] = {0.05f, 0.1f, 0.2f};
  std::vector<WaveResult> results;
  std::cout << "damping  peak lb  min lb  peak torque in-lb  PRHP hp  damping loss in-lb  cycles\n";
  for (float nu : factors) {
    results.push_back(solvedWave(c, nu));
    const WaveResult& r = results.back();
    std::cout << nu << "  " << r.peakLoad << "  " << r.minimumLoad << "  " << r.peakTorque << "  "
              << r.polishedRodHorsepower << "  " << r.dampingWork << "  " << r.cycles << "\n";
  }
  for (std::size_t i = 1; i < results.size(); ++i) {
    const double ratio = results[i].dampingWork / results[i - 1].dampingWork;
    EXPECT_GT(ratio, 1.6) << factors[i];
    EXPECT_LT(ratio, 2.2) << factors[i];
    EXPECT_GT(results[i].polishedRodHorsepower, results[i - 1].polishedRodHorsepower);
    EXPECT_NEAR(results[i].pumpWork, results[i - 1].pumpWork, 0.05 * results[i].pumpWork);
  }
}

// The card is the converged stroke, one point a degree, on the polished rod's own motion.
TEST(WaveCard, HoldsTheConvergedStrokeOnePointADegree) {
  const WellCase c = workedExampleCase(15);
  const WaveResult r = solvedWave(c);
  ASSERT_EQ(r.card.size(), 360u);
  double area = 0, highestPlunger = 0, lowestPlunger = 1e9;
  for (std::size_t i = 0; i < r.card.size(); ++i) {
    const CardPoint& p = r.card[i];
    EXPECT_NEAR(p.crankAngle, i, 0.5);
    const double theta = p.crankAngle * std::numbers::pi / 180;
    EXPECT_NEAR(p.polishedRodPosition, c.strokeLength / 2 * (1 - std::cos(theta)), 1e-3);
    EXPECT_GE(p.polishedRodLoad, r.minimumLoad);
    EXPECT_LE(p.polishedRodLoad, r.peakLoad);
    EXPECT_GE(p.pumpLoad, 0);
    EXPECT_LE(p.pumpLoad, r.fluidLoad);
    highestPlunger = std::max<double>(highestPlunger, p.plungerPosition);
    lowestPlunger = std::min<double>(lowestPlunger, p.plungerPosition);
    const CardPoint& q = r.card[(i + 1) % r.card.size()];
    area += (p.polishedRodLoad + q.polishedRodLoad) / 2 *
            (q.polishedRodPosition - p.polishedRodPosition);
  }
  EXPECT_NEAR(lowestPlunger, 0, 0.01 * r.grossPlungerStroke);
  EXPECT_NEAR(highestPlunger, r.grossPlungerStroke, 0.01 * r.grossPlungerStroke);
  EXPECT_NEAR(area, r.polishedRodWork, 0.02 * r.polishedRodWork);
}

// The peak torque is the larger magnitude of the gearbox torque's signed extremes.
TEST(WaveTorque, PeakIsTheLargerMagnitudeOfTheNetTorque) {
  const WellCase c = workedExampleCase(15);
  const WaveResult r = solvedWave(c);
  EXPECT_EQ(r.peakTorque, std::max(std::fabs(r.maximumTorque), std::fabs(r.minimumTorque)));
  for (const CardPoint& p : r.card) {
    const double theta = p.crankAngle * std::numbers::pi / 180;
    const double torque =
        (p.polishedRodLoad - r.counterbalanceEffect) * c.strokeLength / 2 * std::sin(theta);
    EXPECT_LE(torque, r.maximumTorque + 1);
    EXPECT_GE(torque, r.minimumTorque - 1);
  }
}

// The pump delivers only what the plunger travels through liquid, never more than the whole
// travel: also far beyond any real pumping speed, where the rods only tremble at the pump and
// the travelling valve never opens, so nothing is delivered.
TEST(WavePlungerStroke, NetStrokeIsNeverLongerThanTheWholeTravel) {
  struct Row {
    float strokesPerMinute;
    float fillage;
  };
  for (const Row row : {Row{15, 1}, Row{15, 0.7f}, Row{200, 1}, Row{1000, 1}}) {
    SCOPED_TRACE(row.strokesPerMinute);
    const WaveResult r = solvedWave(workedExampleCase(row.strokesPerMinute), 0.1f, row.fillage);
    EXPECT_GE(r.netPlungerStroke, 0.0f);
    EXPECT_LE(r.netPlungerStroke, r.grossPlungerStroke);
    EXPECT_EQ(r.pumpDisplacement == 0.0f, r.netPlungerStroke == 0.0f);
  }
}

// A part-filled barrel's valves can lock the string into a cycle of a few strokes whose extremes
// come back exactly, stroke after stroke, and never settle: such a card is an error within a few
// cycles, long before the cap of strokes or the work budget.  A card that settles only after
// a hundred strokes or more, lightly damped, its changes fading slowly and unevenly, still
// solves.
TEST(WaveSettling, ACardLockedInACycleOfStrokesEndsEarlyAndASlowOneStillSettles) {
  struct Row {
    const char* name;
    float strokeLength, strokesPerMinute, plungerDiameter, rodNumber, tubingConstant, damping,
        fillage;
    int cycle;  // strokes of the cycle it locks into; 0 for one that settles
  };
  // Rows of sweeps of part-filled wells at 5000 ft: the first two lock (of 8280 part-filled
  // rows of rods 86 and 97, anchored and free, and 76 free, 60 to 150 in at 8 to 25
  // strokes/min, they and one more, each in a cycle of 3); the last two take 139 and 147
  // strokes to settle.
  const Row rows[] = {
      {"rods 86, 64 in at 20, fillage 0.75", 64, 20, 1.75f, 86, 0, 0.1f, 0.75f, 3},
      {"rods 97, 66 in at 21, fillage 0.65", 66, 21, 2.25f, 97, 0, 0.1f, 0.65f, 3},
      {"rods 76, 107 in at 12, damping 0.01", 107, 12, 1.5f, 76, 0, 0.01f, 1, 0},
      {"K rods 86, 133 in at 13, damping 0.01, fillage 0.5", 133, 13, 1.75f, 86, 2.21e-7f, 0.01f,
       0.5f, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WellCase well = workedExampleCase(row.strokesPerMinute);
    well.strokeLength = row.strokeLength;
    well.plungerDiameter = row.plungerDiameter;
    well.rodNumber = row.rodNumber;
    well.tubingConstant = row.tubingConstant;
    const WaveCase w = waveCaseOf(well, row.damping, row.fillage);
    const WaveOutcome out = solveWave(w);
    if (row.cycle == 0) {
      ASSERT_TRUE(out.solved()) << out.error().message;
      EXPECT_GT(out.result().cycles, 100);
      continue;
    }
    ASSERT_FALSE(out.solved());
    EXPECT_EQ(out.error().reason, WaveFault::notSettled);
    EXPECT_NE(out.error().message.find("every " + std::to_string(row.cycle) + " strokes"),
              std::string::npos)
        << out.error().message;
    // Within a few cycles: a cap of 30 strokes ends it the same way.
    const WaveOutcome capped = solveWave(w, WaveNumerics{.maxCycles = 30});
    ASSERT_FALSE(capped.solved());
    EXPECT_EQ(capped.error().message, out.error().message);
  }
}

TEST(WaveInput, RefusesACaseItCannotSolveWithAReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    std::function<void(WaveCase&, WaveNumerics&)> change;
    WaveFault reason;
  };
  const Row rows[] = {
      {"zero depth", [](WaveCase& w, WaveNumerics&) { w.pumpDepth = 0; }, WaveFault::pumpDepth},
      {"negative depth", [](WaveCase& w, WaveNumerics&) { w.pumpDepth = -5000; },
       WaveFault::pumpDepth},
      {"depth not a number", [nan](WaveCase& w, WaveNumerics&) { w.pumpDepth = nan; },
       WaveFault::pumpDepth},
      {"fluid below the pump", [](WaveCase& w, WaveNumerics&) { w.fluidLevel = 5001; },
       WaveFault::fluidLevel},
      {"negative fluid level", [](WaveCase& w, WaveNumerics&) { w.fluidLevel = -1; },
       WaveFault::fluidLevel},
      {"no plunger", [](WaveCase& w, WaveNumerics&) { w.plungerDiameter = 0; },
       WaveFault::plungerDiameter},
      {"zero stroke", [](WaveCase& w, WaveNumerics&) { w.strokeLength = 0; },
       WaveFault::strokeLength},
      {"negative stroke", [](WaveCase& w, WaveNumerics&) { w.strokeLength = -64; },
       WaveFault::strokeLength},
      {"zero speed", [](WaveCase& w, WaveNumerics&) { w.strokesPerMinute = 0; },
       WaveFault::strokesPerMinute},
      {"negative speed", [](WaveCase& w, WaveNumerics&) { w.strokesPerMinute = -15; },
       WaveFault::strokesPerMinute},
      {"infinite speed", [inf](WaveCase& w, WaveNumerics&) { w.strokesPerMinute = inf; },
       WaveFault::strokesPerMinute},
      {"no gravity", [](WaveCase& w, WaveNumerics&) { w.specificGravity = 0; },
       WaveFault::specificGravity},
      {"floating rods", [](WaveCase& w, WaveNumerics&) { w.specificGravity = 8; },
       WaveFault::specificGravity},
      {"negative tubing", [](WaveCase& w, WaveNumerics&) { w.tubingConstant = -1e-7f; },
       WaveFault::tubingConstant},
      {"negative damping", [](WaveCase& w, WaveNumerics&) { w.damping = -0.1f; },
       WaveFault::damping},
      {"damping not a number", [nan](WaveCase& w, WaveNumerics&) { w.damping = nan; },
       WaveFault::damping},
      {"empty barrel", [](WaveCase& w, WaveNumerics&) { w.pumpFillage = 0; },
       WaveFault::pumpFillage},
      {"overfilled barrel", [](WaveCase& w, WaveNumerics&) { w.pumpFillage = 1.01f; },
       WaveFault::pumpFillage},
      {"fillage not a number", [nan](WaveCase& w, WaveNumerics&) { w.pumpFillage = nan; },
       WaveFault::pumpFillage},
      {"counterbalance moment not a number",
       [nan](WaveCase& w, WaveNumerics&) { w.counterbalanceMoment = nan; },
       WaveFault::counterbalanceMoment},
      {"one cell", [](WaveCase&, WaveNumerics& n) { n.cells = 1; }, WaveFault::numerics},
      {"rod number not in the table", [](WaveCase& w, WaveNumerics&) { w.rodNumber = 74; },
       WaveFault::rodStringNotInTable},
      {"plunger not in the table", [](WaveCase& w, WaveNumerics&) { w.plungerDiameter = 1.6f; },
       WaveFault::rodStringNotInTable},
      {"a crawl on a short string",
       [](WaveCase& w, WaveNumerics&) {
         w.pumpDepth = 100;
         w.fluidLevel = 100;
         w.strokesPerMinute = 1e-4f;
       },
       WaveFault::tooManySteps},
      {"undamped, three strokes",
       [](WaveCase& w, WaveNumerics& n) {
         w.damping = 0;
         n.maxCycles = 3;
       },
       WaveFault::notSettled},
      // A million node updates are some ten strokes of this grid, too few for a string that
      // never settles: the budget, not the cap of strokes, ends the run.
      {"undamped, a small work budget",
       [](WaveCase& w, WaveNumerics& n) {
         w.damping = 0;
         n.workBudget = 1e6;
       },
       WaveFault::tooMuchWork},
      {"no work budget", [](WaveCase&, WaveNumerics& n) { n.workBudget = 0; }, WaveFault::numerics},
  };
  for (const Row& row : rows) {
    WaveCase w = waveCaseOf(workedExampleCase(15));
    WaveNumerics numerics;
    row.change(w, numerics);
    const WaveOutcome out = solveWave(w, numerics);
    ASSERT_FALSE(out.solved()) << row.name;
    EXPECT_EQ(out.error().reason, row.reason) << row.name << ": " << out.error().message;
    EXPECT_FALSE(out.error().message.empty()) << row.name;
  }
  // The unchanged case solves, so each refusal above is the change's.
  EXPECT_TRUE(solveWave(waveCaseOf(workedExampleCase(15))).solved());
}

}  // namespace
}  // namespace rodpump
