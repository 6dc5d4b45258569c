#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "../units/unit_fixtures.h"
#include "design/display_figures.h"
#include "units/gearbox_torque.h"
#include "units/unit_catalog.h"
#include "wave_fixtures.h"

// The wave model with a pumping unit's linkage at the polished rod: the card's crank angle and
// the unit's, the gearbox torque's laws, the limit of simple harmonic motion and bad input.
namespace rodpump {
namespace {

// A handful of catalog units on different holes, both directions of rotation, Class III
// catalog units of both kinds (a front-mounted unit with phased cranks, an air-balanced one),
// and the phased front-mounted Class III layout of the units' tests.
std::vector<SurfaceUnit> handfulOfUnits() {
  std::vector<SurfaceUnit> units;
  for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise}) {
    units.push_back(surfaceUnitOf("C-114D-133-54", 1, rotation).value());
    units.push_back(surfaceUnitOf("M-114D-143-64", 1, rotation).value());
    units.push_back(surfaceUnitOf("A-114D-173-64", 2, rotation).value());
    units.push_back(surfaceUnitOf("C-P57D-76-54", 2, rotation).value());
    units.push_back(surfaceUnitOf("C-40D-76-48", 3, rotation).value());
    units.push_back(surfaceUnitOf("C-25D-53-30", 1, rotation).value());
    units.push_back(
        layoutUnit("phased front-mounted layout",
                   UnitKinematics::linkage(phasedFrontMountedLinkage(rotation)).value()));
  }
  return units;
}

std::string nameOf(const SurfaceUnit& unit) {
  return unit.designation + (unit.kinematics.geometry().rotation == Rotation::clockwise
                                 ? " clockwise"
                                 : " counterclockwise");
}

double radians(float degrees) { return degrees * std::numbers::pi / 180; }

// The card counts its crank angle from the bottom of the stroke; the torque is written in the
// unit's own angle theta, the bottom's angle more.  Every card point's position, torque factor
// and net torque are the unit's at that theta, with its unbalance and crank offset.
TEST(WaveUnitDrive, CardAnglesCountFromTheBottomAndTheTorqueUsesTheUnitsAngle) {
  for (const SurfaceUnit& unit : handfulOfUnits()) {
    SCOPED_TRACE(nameOf(unit));
    const UnitKinematics& k = unit.kinematics;
    const WaveResult r = solvedWave(drivenBy(workedExampleCase(12), unit));
    ASSERT_EQ(r.card.size(), 360u);
    EXPECT_NEAR(radians(r.bottomCrankAngle), k.bottomAngle(), 1e-6);
    EXPECT_NEAR(r.strokeLength, k.stroke(), 1e-4 * k.stroke());
    const Counterbalance m = counterbalanceOf(k, r.counterbalanceMoment).value();
    EXPECT_NEAR(r.counterbalanceEffect, counterbalanceEffect(k, m), 1e-3);
    double largest = 0;
    for (const CardPoint& p : r.card) {
      const double theta = radians(r.bottomCrankAngle) + radians(p.crankAngle);
      ASSERT_NEAR(p.polishedRodPosition, k.position(theta), 1e-3) << p.crankAngle;
      ASSERT_NEAR(p.torqueFactor, k.torqueFactor(theta), 1e-3) << p.crankAngle;
      // The cranks' weights act through sin(theta + tau); an air cylinder's force, like the
      // rods', through the torque factor.
      const double arm = k.counterbalancing() == Counterbalancing::air
                             ? k.torqueFactor(theta)
                             : std::sin(theta + k.crankOffset());
      const double expected =
          k.torqueFactor(theta) * (p.polishedRodLoad - k.structuralUnbalance()) -
          r.counterbalanceMoment * arm;
      ASSERT_NEAR(p.netTorque, expected, 1e-5 * r.peakTorque + 1) << p.crankAngle;
      largest = std::max<double>(largest, std::fabs(p.netTorque));
    }
    // The rod is at the bottom where the card starts and at the top after the upstroke.
    EXPECT_NEAR(r.card.front().polishedRodPosition, 0, 1e-6);
    const int top = static_cast<int>(std::lround(k.upstrokeAngle() * 180 / std::numbers::pi));
    EXPECT_NEAR(r.card[top].polishedRodPosition, k.stroke(), 1e-3 * k.stroke());
    // The peak is sought at every step, the card holds every degree of it.
    EXPECT_LE(largest, r.peakTorque * (1 + 1e-6));
    EXPECT_GE(largest, 0.97 * r.peakTorque);
  }
}

// Energy: the gearbox's work over a stroke, the integral of the net torque over the crank's
// turn, is the polished rod's (the counterbalance and the unbalance give back over a turn what
// they take); and the polished rod's work still leaves through the pump and the damping.
TEST(WaveUnitDrive, GearboxWorkOverAStrokeIsThePolishedRodsWork) {
  for (const SurfaceUnit& unit : handfulOfUnits()) {
    for (float speed : {8.0f, 15.0f}) {
      SCOPED_TRACE(nameOf(unit) + " at " + std::to_string(speed));
      const WaveResult r = solvedWave(drivenBy(workedExampleCase(speed), unit));
      double work = 0;
      for (std::size_t i = 0; i < r.card.size(); ++i) {
        const CardPoint& p = r.card[i];
        const CardPoint& q = r.card[(i + 1) % r.card.size()];
        double step = radians(q.crankAngle) - radians(p.crankAngle);
        if (step < 0) step += 2 * std::numbers::pi;
        work += (p.netTorque + q.netTorque) / 2 * step;
      }
      EXPECT_NEAR(work, r.polishedRodWork, 0.005 * r.polishedRodWork);
      EXPECT_NEAR(r.pumpWork + r.dampingWork, r.polishedRodWork, 0.01 * r.polishedRodWork);
      EXPECT_NEAR(r.pumpWork, r.fluidLoad * r.netPlungerStroke, 0.01 * r.pumpWork);
    }
  }
}

// Balance: the moment the solver chooses gives a peak net torque no larger than a little or a
// lot more or less of it, given as the well's counterbalance.
TEST(WaveUnitDrive, TheBalancedMomentGivesTheSmallestPeakTorque) {
  std::vector<std::optional<SurfaceUnit>> motions = {std::nullopt};
  for (const SurfaceUnit& unit : handfulOfUnits()) motions.push_back(unit);
  for (const std::optional<SurfaceUnit>& unit : motions) {
    SCOPED_TRACE(unit ? nameOf(*unit) : std::string("simple harmonic motion"));
    WaveCase w = waveCaseOf(workedExampleCase(15));
    w.surfaceUnit = unit;
    const WaveResult balanced = solvedWave(w);
    ASSERT_GT(balanced.counterbalanceMoment, 0);
    for (double share : {0.99, 0.9, 1.01, 1.1}) {
      w.counterbalanceMoment = share * balanced.counterbalanceMoment;
      const WaveResult r = solvedWave(w);
      EXPECT_DOUBLE_EQ(r.counterbalanceMoment, *w.counterbalanceMoment);
      EXPECT_EQ(r.peakLoad, balanced.peakLoad);  // the counterbalance does not move the rods
      EXPECT_GE(r.peakTorque, balanced.peakTorque * (1 - 1e-6)) << share;
    }
    // A tenth off the balance costs clearly more torque: the minimum is a real one.
    w.counterbalanceMoment = 0.9 * balanced.counterbalanceMoment;
    EXPECT_GT(solvedWave(w).peakTorque, 1.02 * balanced.peakTorque);
  }
}

// A linkage whose links grow without bound with the crank fixed moves the polished rod in
// simple harmonic motion: the beam barely turns, the pitman stays upright, so the rod follows
// the crank pin's height.  Such a linkage, with no unbalance and no crank offset, gives the
// wave results of simple harmonic motion of its stroke.
UnitGeometry longLinks(LeverClass lever, Rotation rotation) {
  UnitGeometry g;
  g.R = 32;
  const double link = 20000 * g.R;
  g.C = g.I = g.P = link;
  g.A = lever == LeverClass::classI ? link : 1.5 * link;
  g.G = 50;
  g.H = g.G + link;
  g.lever = lever;
  g.rotation = rotation;
  return g;
}

TEST(WaveUnitDrive, EverLongerLinksTendToSimpleHarmonicMotion) {
  for (LeverClass lever : {LeverClass::classI, LeverClass::classIII}) {
    for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise}) {
      SCOPED_TRACE(std::string(lever == LeverClass::classI ? "Class I" : "Class III") +
                   (rotation == Rotation::clockwise ? " clockwise" : " counterclockwise"));
      const UnitKinematics k = UnitKinematics::linkage(longLinks(lever, rotation)).value();
      for (float speed : {10.0f, 20.0f}) {
        const WaveResult unit =
            solvedWave(drivenBy(workedExampleCase(speed), layoutUnit("long", k)));
        WellCase c = workedExampleCase(speed);
        c.strokeLength = static_cast<float>(k.stroke());
        const WaveResult harmonic = solvedWave(c);
        const auto near = [](double a, double b) { return std::fabs(a / b - 1) < 0.005; };
        EXPECT_TRUE(near(unit.strokeLength, harmonic.strokeLength)) << speed;
        EXPECT_TRUE(near(unit.peakLoad, harmonic.peakLoad)) << speed;
        EXPECT_TRUE(near(unit.minimumLoad, harmonic.minimumLoad)) << speed;
        EXPECT_TRUE(near(unit.peakTorque, harmonic.peakTorque)) << speed;
        EXPECT_TRUE(near(unit.counterbalanceEffect, harmonic.counterbalanceEffect)) << speed;
        EXPECT_TRUE(near(unit.polishedRodHorsepower, harmonic.polishedRodHorsepower)) << speed;
        EXPECT_TRUE(near(unit.netPlungerStroke, harmonic.netPlungerStroke)) << speed;
      }
    }
  }
}

// Halving the cells changes a unit-driven card's extremes and torque by less than half a percent:
// every unit of the handful at 15 strokes a minute (the front-mounted layout, whose stroke is
// twice the others', at 7) with a full barrel, and a part-filled barrel on the largest unit.
TEST(WaveUnitDrive, HalvingTheCellsChangesLoadsAndTorqueByLessThanHalfAPercent) {
  struct Row {
    SurfaceUnit unit;
    float fillage;
  };
  std::vector<Row> rows;
  for (const SurfaceUnit& unit : handfulOfUnits()) rows.push_back({unit, 1});
  for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise})
    rows.push_back({surfaceUnitOf("C-114D-133-54", 1, rotation).value(), 0.7f});
  for (const Row& row : rows) {
    SCOPED_TRACE(nameOf(row.unit) + " fillage " + std::to_string(row.fillage));
    const float speed = row.unit.kinematics.stroke() > 100 ? 7.0f : 15.0f;
    const WaveCase w = drivenBy(workedExampleCase(speed), row.unit, 0.1f, row.fillage);
    const WaveResult a = solvedWave(w);
    WaveNumerics fine;
    fine.cells = fine.poundCells = 2 * a.cells;
    const WaveResult b = solvedWave(w, fine);
    EXPECT_LT(std::fabs(relativeChange(a.peakLoad, b.peakLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.minimumLoad, b.minimumLoad)), 0.005);
    EXPECT_LT(std::fabs(relativeChange(a.peakTorque, b.peakTorque)), 0.005);
  }
}

// The loadings judge the results against the unit's ratings and the rods' modified Goodman
// allowable range, with the allowable stress as the RP 11L report works it out.
TEST(WaveUnitDrive, LoadingsAreSharesOfTheRatingsAndOfTheGoodmanRange) {
  const SurfaceUnit unit = surfaceUnitOf("c-114d-133-54", 1).value();
  EXPECT_EQ(unit.designation, "C-114D-133-54");
  for (float serviceFactor : {1.0f, 0.9f, 0.65f}) {
    SCOPED_TRACE(serviceFactor);
    WaveCase w = drivenBy(workedExampleCase(15), unit);
    w.serviceFactor = serviceFactor;
    const WaveResult r = solvedWave(w);
    ASSERT_TRUE(r.gearboxLoading && r.structureLoading && r.rodLoading);
    EXPECT_NEAR(*r.gearboxLoading, 100 * r.peakTorque / 114000, 1e-3);
    EXPECT_NEAR(*r.structureLoading, 100 * r.peakLoad / 13300, 1e-3);
    double highest = 0;
    for (const TaperStress& t : r.tapers) {
      const double allowable = serviceFactor * allowableStress(115000, t.minimumStress);
      highest =
          std::max(highest, (t.maximumStress - t.minimumStress) / (allowable - t.minimumStress));
    }
    EXPECT_NEAR(*r.rodLoading, 100 * highest, 0.01);  // the report's allowable stress is floored
  }
  // Without a unit there are no ratings; without a tensile strength no Goodman range.
  WaveCase w = waveCaseOf(workedExampleCase(15));
  w.tensileStrength = 0;
  const WaveResult r = solvedWave(w);
  EXPECT_FALSE(r.gearboxLoading || r.structureLoading || r.rodLoading);
  const WaveResult layout = solvedWave(
      drivenBy(workedExampleCase(15),
               layoutUnit("layout", UnitKinematics::linkage(phasedFrontMountedLinkage()).value())));
  EXPECT_FALSE(layout.gearboxLoading || layout.structureLoading);
  EXPECT_TRUE(layout.rodLoading);
}

TEST(WaveUnitDrive, RefusesBadUnitInputWithAReason) {
  struct Row {
    const char* name;
    std::function<void(WaveCase&)> change;
    WaveFault reason;
  };
  const Row rows[] = {
      {"negative moment", [](WaveCase& w) { w.counterbalanceMoment = -1; },
       WaveFault::counterbalanceMoment},
      {"moment not a number",
       [](WaveCase& w) { w.counterbalanceMoment = std::numeric_limits<double>::quiet_NaN(); },
       WaveFault::counterbalanceMoment},
      {"negative tensile strength", [](WaveCase& w) { w.tensileStrength = -1; },
       WaveFault::tensileStrength},
      {"zero service factor", [](WaveCase& w) { w.serviceFactor = 0; }, WaveFault::serviceFactor},
      {"stroke of 0 without a unit",
       [](WaveCase& w) {
         w.surfaceUnit.reset();
         w.strokeLength = 0;
       },
       WaveFault::strokeLength},
  };
  for (const Row& row : rows) {
    WaveCase w = drivenBy(workedExampleCase(15), surfaceUnitOf("C-114D-133-54", 1).value());
    row.change(w);
    const WaveOutcome out = solveWave(w);
    ASSERT_FALSE(out.solved()) << row.name;
    EXPECT_EQ(out.error().reason, row.reason) << row.name << ": " << out.error().message;
    EXPECT_FALSE(out.error().message.empty()) << row.name;
  }
  // A unit's stroke is its own: the case's stroke may be blank.
  WaveCase w = drivenBy(workedExampleCase(15), surfaceUnitOf("C-114D-133-54", 1).value());
  w.strokeLength = 0;
  EXPECT_TRUE(solveWave(w).solved());

  // A unit that cannot be had never reaches the solver.
  const UnitsOutcome<SurfaceUnit> noHole = surfaceUnitOf("C-25D-67-30", 3);
  ASSERT_FALSE(noHole.ok());
  EXPECT_EQ(noHole.error().reason, UnitsFault::noSuchCrankHole);
  EXPECT_NE(noHole.error().message.find("1 to 2"), std::string::npos) << noHole.error().message;
  const UnitsOutcome<SurfaceUnit> unknown = surfaceUnitOf("C-999D-365-168", 1);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().reason, UnitsFault::unknownDesignation);
  EXPECT_EQ(surfaceUnitOf("C-114D-133", 1).error().reason, UnitsFault::badDesignation);
}

}  // namespace
}  // namespace rodpump
