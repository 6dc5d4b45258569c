#include "wave/survey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "wave/rod_string.h"
#include "wave/wave_solver.h"
#include "wave_fixtures.h"

namespace rodpump {
namespace {

constexpr double degree = std::numbers::pi / 180;

double distance(const Vector3& a, const Vector3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// A build of 10 degrees per 100 ft from a kick-off at 1000 ft is a quarter circle of radius
// 18000 / pi ft: minimum curvature is exact on it, at its stations and between them.
TEST(Hole, AConstantBuildIsACircularArc) {
  const double kickOff = 1000, radius = 100 / (10 * degree);
  std::vector<SurveyStation> stations = {{0, 0, 0}, {kickOff, 0, 45}};
  for (int i = 1; i <= 9; ++i) stations.push_back({kickOff + 100 * i, 10.0 * i, 45});
  const Hole hole(stations);
  for (double dogleg : hole.doglegSeverity())
    if (dogleg != 0) {
      EXPECT_NEAR(dogleg, 10, 1e-9);
    }
  for (double md = 0; md <= kickOff + 900; md += 37.5) {
    SCOPED_TRACE(md);
    const HolePoint p = hole.at(md);
    const double angle = std::max(0.0, md - kickOff) / radius;
    const double across = radius * (1 - std::cos(angle));
    const Vector3 expected = {across * std::cos(45 * degree), across * std::sin(45 * degree),
                              std::min(md, kickOff) + radius * std::sin(angle)};
    EXPECT_LT(distance(p.position, expected), 1e-6);
    EXPECT_NEAR(hole.inclination(md), angle / degree, 1e-9);
    const double bend = std::hypot(p.curvature[0], p.curvature[1], p.curvature[2]);
    EXPECT_NEAR(bend, md > kickOff ? 1 / radius : 0, 1e-12);
  }
  // Below the last station the hole goes straight on, horizontally here.
  EXPECT_NEAR(hole.trueVerticalDepth(kickOff + 900 + 500), kickOff + radius, 1e-6);
}

// Along any survey the position's rate of change is the unit direction and the direction's is
// the curvature, which lies across the hole: a turning and dropping hole checked by differences.
TEST(Hole, DirectionAndCurvatureAreThePositionsDerivatives) {
  const Hole hole({{300, 0, 0},
                   {1200, 12, 30},
                   {2400, 35, 95},
                   {3100, 20, 170},
                   {4000, 90, 10},
                   {4300, 120, 40}});
  const double h = 0.01;
  for (double md = 310; md < 4290; md += 61.7) {
    SCOPED_TRACE(md);
    const HolePoint p = hole.at(md), ahead = hole.at(md + h), back = hole.at(md - h);
    double unit = 0, across = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((ahead.position[i] - back.position[i]) / (2 * h), p.tangent[i], 1e-6);
      EXPECT_NEAR((ahead.tangent[i] - back.tangent[i]) / (2 * h), p.curvature[i], 1e-7);
      unit += p.tangent[i] * p.tangent[i];
      across += p.tangent[i] * p.curvature[i];
    }
    EXPECT_NEAR(unit, 1, 1e-12);
    EXPECT_NEAR(across, 0, 1e-12);
  }
  // Tied to the wellhead by a vertical hole above its first station.
  EXPECT_DOUBLE_EQ(hole.trueVerticalDepth(250), 250);
}

// A well whose hole is set by `stations`, in simple harmonic motion.
WaveCase inHole(const std::vector<SurveyStation>& stations, float friction, float speed = 10) {
  WaveCase w = waveCaseOf(workedExampleCase(speed));
  w.hole = Hole(stations);
  w.rodFriction = friction;
  return w;
}

// An S-shaped well: kick-off at 1500 ft, build to 30 degrees and hold, drop back towards
// vertical near the pump at 5000 ft measured depth.
const std::vector<SurveyStation> sShaped = {{0, 0, 0},      {1500, 0, 0},  {2100, 30, 60},
                                            {3300, 30, 60}, {4100, 8, 60}, {5200, 8, 60}};

TEST(WaveInAHole, AVerticalSurveyGivesTheFiguresOfNoSurvey) {
  const WaveResult none = solvedWave(waveCaseOf(workedExampleCase(10)));
  for (float friction : {0.0f, 0.2f}) {
    SCOPED_TRACE(friction);
    const WaveResult r = solvedWave(inHole({{0, 0, 0}, {2500, 0, 120}, {6000, 0, 0}}, friction));
    EXPECT_EQ(r.peakLoad, none.peakLoad);
    EXPECT_EQ(r.minimumLoad, none.minimumLoad);
    EXPECT_EQ(r.peakTorque, none.peakTorque);
    EXPECT_EQ(r.polishedRodWork, none.polishedRodWork);
    EXPECT_EQ(r.netPlungerStroke, none.netPlungerStroke);
    EXPECT_EQ(r.fluidLoad, none.fluidLoad);
    EXPECT_EQ(r.frictionWork, 0);
    EXPECT_EQ(r.maxSideLoad, 0);
  }
}

// In a straight slanted hole without friction the string is the vertical one with its weight
// along the hole cos(i) of its own, the liquid columns on the true vertical depths, and the
// side load everywhere the buoyant weight's share sin(i) across the hole.
TEST(WaveInAHole, WithoutFrictionASlantedHoleChangesWhatTheVerticalDepthAndInclinationDo) {
  const double inclination = 25;
  const WaveResult vertical = solvedWave(waveCaseOf(workedExampleCase(10)));
  WaveCase w = inHole({{0, inclination, 0}, {6000, inclination, 0}}, 0);
  const WaveResult r = solvedWave(w);
  const double c = std::cos(inclination * degree), s = std::sin(inclination * degree);
  EXPECT_NEAR(r.buoyantRodWeight, c * vertical.buoyantRodWeight, 1e-4 * r.buoyantRodWeight);
  EXPECT_NEAR(r.fluidLoad, c * vertical.fluidLoad, 1e-4 * r.fluidLoad);
  EXPECT_NEAR(r.dischargePressure, c * vertical.dischargePressure, 1e-4 * r.dischargePressure);
  // The heaviest rods, the 7/8 in taper at the top, press hardest.
  const double weightPerFoot =
      straightTaperOf(3, 1).weightPerFoot * (1 - 0.128 * w.specificGravity);
  EXPECT_NEAR(r.maxSideLoad, s * weightPerFoot, 1e-4 * s * weightPerFoot);
  EXPECT_LT(r.maxSideLoadDepth, r.tapers[1].topDepth);
  EXPECT_EQ(r.frictionWork, 0);
  EXPECT_LT(r.peakLoad, vertical.peakLoad);
}

// The drag opposes the rods' motion: it adds to the load going up and takes from it coming
// down, and its work is paid by the polished rod: the rod's work is the pump's, the damping's
// and the friction's.
TEST(WaveInAHole, FrictionWidensTheCardAndTheEnergyBalanceHoldsWithItsWork) {
  for (float speed : {6.0f, 12.0f}) {
    SCOPED_TRACE(speed);
    const WaveResult smooth = solvedWave(inHole(sShaped, 0, speed));
    const WaveResult rough = solvedWave(inHole(sShaped, 0.3f, speed));
    EXPECT_GT(rough.peakLoad, smooth.peakLoad);
    EXPECT_LT(rough.minimumLoad, smooth.minimumLoad);
    EXPECT_GT(rough.frictionWork, 0.02 * rough.polishedRodWork);
    EXPECT_GT(rough.polishedRodWork, smooth.polishedRodWork);
    for (const WaveResult* r : {&smooth, &rough})
      EXPECT_NEAR(r->pumpWork + r->dampingWork + r->frictionWork, r->polishedRodWork,
                  0.005 * r->polishedRodWork);
    EXPECT_NEAR(rough.frictionHorsepower, rough.frictionWork * speed / 12 / 33000,
                1e-4 * rough.frictionHorsepower);
    // The largest side load is where the tension bends round the build, not in the tangent.
    EXPECT_GT(rough.maxSideLoadDepth, 1500);
    EXPECT_LT(rough.maxSideLoadDepth, 2100);
  }
}

TEST(WaveInAHole, HalvingTheCellsChangesTheCardByLessThanHalfAPercent) {
  WaveCase w = inHole(sShaped, 0.3f);
  const WaveResult coarse = solvedWave(w, WaveNumerics{.cells = 120, .poundCells = 240});
  const WaveResult fine = solvedWave(w, WaveNumerics{.cells = 240, .poundCells = 480});
  EXPECT_NEAR(fine.peakLoad, coarse.peakLoad, 0.005 * fine.peakLoad);
  EXPECT_NEAR(fine.minimumLoad, coarse.minimumLoad, 0.005 * fine.minimumLoad);
  EXPECT_NEAR(fine.peakTorque, coarse.peakTorque, 0.005 * fine.peakTorque);
  EXPECT_NEAR(fine.frictionWork, coarse.frictionWork, 0.005 * fine.frictionWork);
}

TEST(WaveInAHole, ASurveyThatStopsAboveThePumpIsRefused) {
  const WaveOutcome out = solveWave(inHole({{0, 0, 0}, {4000, 10, 0}}, 0.2f));
  ASSERT_FALSE(out.solved());
  EXPECT_EQ(out.error().reason, WaveFault::survey);
  EXPECT_NE(out.error().message.find("stops at 4000 ft"), std::string::npos);
}

}  // namespace
}  // namespace rodpump
