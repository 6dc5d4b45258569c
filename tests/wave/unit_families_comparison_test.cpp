#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "roddata/rod_string_table.h"
#include "units/unit_catalog.h"
#include "wave_fixtures.h"

// The wave model on three catalog units of the same rating, 640D-305-168, one of each kind: the
// conventional C-640D-305-168, the front-mounted Class III M-640D-305-168 with its cranks
// phased and the air-balanced Class III A-640D-305-168, each turned its usual way and put in
// balance, against the RP 11L design of the same cases (the charts' range, anchored tubing, a
// full barrel: four strings by four Fo/Skr by four N/No).  Each unit's linkage is scaled in
// every length to the case's stroke, so that its motion keeps its shape and the case its Fo/Skr
// and N/No; the structural unbalance, a force, is the unit's own (C -1500 lb, M -4860 lb,
// A 113 lb), and weighs most on the short strokes.  Nothing is fitted: the table it prints, in
// docs/units.md, is the finding.  What is held is what the geometry says must hold: the loads of a
// case stay within a band of one another whatever the unit, and the phased front-mounted unit,
// whose upstroke is the slow one, lifts the rods with less acceleration than the conventional unit
// does.
namespace rodpump {
namespace {

SurfaceUnit scaledToStroke(const char* designation, double stroke) {
  UnitGeometry g = geometryOf(*findUnit(designation).value(), 1, std::nullopt).value();
  const double scale = stroke / UnitKinematics::linkage(g).value().stroke();
  for (double* length : {&g.A, &g.C, &g.I, &g.P, &g.H, &g.G, &g.R}) *length *= scale;
  return layoutUnit(designation, UnitKinematics::linkage(g).value());
}

TEST(UnitFamiliesAgainstRp11l, ThreeKindsOfUnitOfOneRatingOnTheChartsCases) {
  const ChartString strings[] = {{76, 1.5f, 5000, 4500},
                                 {86, 1.75f, 7000, 6500},
                                 {54, 1.06f, 4000, 3800},
                                 {107, 2.5f, 8000, 7000}};
  const float foSkr[] = {0.12f, 0.2f, 0.35f, 0.48f};
  const float nNo[] = {0.12f, 0.2f, 0.35f, 0.48f};
  const char* units[] = {"C-640D-305-168", "M-640D-305-168", "A-640D-305-168"};
  std::string table =
      "| rod | D in | L ft | S in | N spm | Fo/Skr | N/No | peak load C / M / A / RP 11L lb | "
      "min load C / M / A / RP 11L lb | peak torque C / M / A / RP 11L in-lb |\n"
      "|---|---|---|---|---|---|---|---|---|---|\n";
  for (const ChartString& s : strings) {
    for (float F : foSkr) {
      for (float x : nNo) {
        const WellCase c = chartCase(s, F, x);
        const DesignResults d = rp11lDesign(c);
        ASSERT_NEAR(d.foOverSkr, F, 1e-3);
        ASSERT_NEAR(d.nOverNo, x, 1e-3);
        WaveResult r[3];
        for (int u = 0; u < 3; ++u)
          r[u] = solvedWave(drivenBy(c, scaledToStroke(units[u], c.strokeLength)));
        SCOPED_TRACE("rod " + std::to_string(s.rodNumber) + " Fo/Skr " + std::to_string(F) +
                     " N/No " + std::to_string(x));
        // The same rods and pump on any unit: the peak loads within a third of one another.
        for (int u = 1; u < 3; ++u) EXPECT_NEAR(r[u].peakLoad, r[0].peakLoad, r[0].peakLoad / 3);
        char row[400];
        std::snprintf(row, sizeof row,
                      "| %.0f | %.2f | %.0f | %.0f | %.1f | %.2f | %.2f | %.0f / %.0f / %.0f / "
                      "%.0f | %.0f / %.0f / %.0f / %.0f | %.0f / %.0f / %.0f / %.0f |\n",
                      s.rodNumber, s.plunger, s.depth, c.strokeLength, c.strokesPerMinute, F, x,
                      r[0].peakLoad, r[1].peakLoad, r[2].peakLoad, d.peakLoad, r[0].minimumLoad,
                      r[1].minimumLoad, r[2].minimumLoad, d.minimumLoad, r[0].peakTorque,
                      r[1].peakTorque, r[2].peakTorque, d.peakTorque);
        table += row;
      }
    }
  }
  std::cout << table;
  std::cout.flush();
}

// The slow upstroke in numbers: over the upstroke the front-mounted unit's largest upward
// acceleration per radian squared is below the conventional unit's of the same stroke, and the
// conventional unit's downstroke is the gentler one.
TEST(UnitFamiliesAgainstRp11l, ThePhasedUnitLiftsTheRodsWithLessAcceleration) {
  const double stroke = 168;
  const SurfaceUnit conventional = scaledToStroke("C-640D-305-168", stroke);
  const SurfaceUnit phased = scaledToStroke("M-640D-305-168", stroke);
  const auto peakLift = [](const UnitKinematics& k) {
    double peak = 0;
    for (int i = 0; i <= 1000; ++i) {
      const double theta = k.bottomAngle() + k.upstrokeAngle() * i / 1000;
      peak = std::max(peak, k.accelerationPerRadian(theta));
    }
    return peak;
  };
  EXPECT_LT(peakLift(phased.kinematics), peakLift(conventional.kinematics));
  EXPECT_GT(phased.kinematics.upstrokeAngle(), conventional.kinematics.upstrokeAngle());
}

}  // namespace
}  // namespace rodpump
