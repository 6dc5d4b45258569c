#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "../units/unit_fixtures.h"
#include "roddata/rod_string_table.h"
#include "units/unit_catalog.h"
#include "wave_fixtures.h"

// The wave solution against the RP 11L design over the charts' range (anchored tubing, a full
// barrel), with nothing fitted to either.  Both describe the same string and pump, so the peak
// load should agree within about 10 %.  Where the stroke is fast and the fluid load small
// against the rods' spring (N/No near 0.5 with Fo/Skr of 0.2 or less), the peak is mostly the
// load of accelerating the rods, and so follows the surface unit's motion: the charts come from
// runs with a pumping unit's linkage, this solver moves the polished rod in simple harmonic
// motion.  Those cells are printed, not held to 10 %.
//
// Each case is solved three ways: in simple harmonic motion, on the conventional unit
// C-114D-133-54 (hole 1, clockwise) and on the phased front-mounted Class III layout of the
// units' tests (an illustrative geometry, not a catalog unit), each linkage scaled in every
// length to the case's stroke so that the motion keeps its shape and the case its Fo/Skr and
// N/No.  The second table it prints is the one in docs/wave-vs-rp11l.md.
namespace rodpump {
namespace {

// The linkage with every length scaled so that its stroke is `stroke` in; the structural
// unbalance, a force, is kept.
SurfaceUnit scaledToStroke(const char* label, UnitGeometry g, double stroke) {
  const double scale = stroke / UnitKinematics::linkage(g).value().stroke();
  for (double* length : {&g.A, &g.C, &g.I, &g.P, &g.H, &g.G, &g.R}) *length *= scale;
  return layoutUnit(label, UnitKinematics::linkage(g).value());
}

TEST(WaveAgainstRp11l, PeakLoadWithinTenPercentWhereTheUnitsMotionDoesNotRuleIt) {
  const ChartString strings[] = {{76, 1.5f, 5000, 4500},
                                 {86, 1.75f, 7000, 6500},
                                 {54, 1.06f, 4000, 3800},
                                 {107, 2.5f, 8000, 7000}};
  // Clear of Fo/Skr and N/No of exactly 0.3, where the charts' fitted curves change branch.
  const float foSkr[] = {0.12f, 0.2f, 0.35f, 0.48f};
  const float nNo[] = {0.12f, 0.2f, 0.35f, 0.48f};
  std::printf(
      "rod  D     L     S    N     Fo/Skr N/No | PPRL wave  RP11L    d%%  | MPRL wave  RP11L"
      "    d%%  | PT wave     RP11L      d%%  | PRHP wave RP11L  d%%\n");
  const UnitGeometry conventional =
      geometryOf(*findUnit("C-114D-133-54").value(), 1, Rotation::clockwise).value();
  const UnitGeometry frontMounted = phasedFrontMountedLinkage();
  std::string table =
      "| rod | D in | L ft | S in | N spm | Fo/Skr | N/No | peak load SHM / C-114D / Class III / "
      "RP 11L lb | min load SHM / C-114D / Class III / RP 11L lb | peak torque SHM / C-114D / "
      "Class III / RP 11L in-lb |\n|---|---|---|---|---|---|---|---|---|---|\n";
  for (const ChartString& s : strings) {
    for (float F : foSkr) {
      for (float x : nNo) {
        const WellCase c = chartCase(s, F, x);
        const DesignResults d = rp11lDesign(c);
        ASSERT_NEAR(d.foOverSkr, F, 1e-3);
        ASSERT_NEAR(d.nOverNo, x, 1e-3);
        const WaveResult w = solvedWave(c);
        const double rpPower = d.f3OverSkr * d.skr * c.strokeLength * c.strokesPerMinute * 2.53e-6;
        const auto pct = [](double a, double b) { return 100 * (a / b - 1); };
        std::printf(
            "%-4.0f %-5.2f %-5.0f %-4.0f %-5.1f %-6.2f %-4.2f | %-9.0f %-8.0f %+5.1f | %-9.0f "
            "%-8.0f %+6.1f | %-11.0f %-10.0f %+5.1f | %-9.2f %-6.2f %+5.1f\n",
            s.rodNumber, s.plunger, s.depth, c.strokeLength, c.strokesPerMinute, F, x, w.peakLoad,
            d.peakLoad, pct(w.peakLoad, d.peakLoad), w.minimumLoad, d.minimumLoad,
            pct(w.minimumLoad, d.minimumLoad), w.peakTorque, d.peakTorque,
            pct(w.peakTorque, d.peakTorque), w.polishedRodHorsepower, rpPower,
            pct(w.polishedRodHorsepower, rpPower));
        const WaveResult cu =
            solvedWave(drivenBy(c, scaledToStroke("conventional", conventional, c.strokeLength)));
        const WaveResult fm =
            solvedWave(drivenBy(c, scaledToStroke("front mounted", frontMounted, c.strokeLength)));
        char row[400];
        std::snprintf(row, sizeof row,
                      "| %.0f | %.2f | %.0f | %.0f | %.1f | %.2f | %.2f | %.0f / %.0f / %.0f / "
                      "%.0f | %.0f / %.0f / %.0f / %.0f | %.0f / %.0f / %.0f / %.0f |\n",
                      s.rodNumber, s.plunger, s.depth, c.strokeLength, c.strokesPerMinute, F, x,
                      w.peakLoad, cu.peakLoad, fm.peakLoad, d.peakLoad, w.minimumLoad,
                      cu.minimumLoad, fm.minimumLoad, d.minimumLoad, w.peakTorque, cu.peakTorque,
                      fm.peakTorque, d.peakTorque);
        table += row;
        if (x < 0.4f || F > 0.25f) {
          EXPECT_NEAR(w.peakLoad, d.peakLoad, 0.1 * d.peakLoad)
              << "rod " << s.rodNumber << " Fo/Skr " << F << " N/No " << x;
        }
      }
    }
  }
  std::cout << table;
  std::cout.flush();
}

}  // namespace
}  // namespace rodpump
