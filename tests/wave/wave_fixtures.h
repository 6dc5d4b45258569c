#pragma once

#include <algorithm>
#include <vector>

#include "design/case_calculation.h"
#include "roddata/rod_string_table.h"
#include "units/gearbox_torque.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {

// The RP 11L design of a case, from records that start at zero.
inline DesignResults rp11lDesign(const WellCase& c) {
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, 0.5f);
  return records.results;
}

// The wave solution of a wave case; fails the test if the solver refuses it.
inline WaveResult solvedWave(const WaveCase& w, const WaveNumerics& numerics = {}) {
  const WaveOutcome out = solveWave(w, numerics);
  if (!out.solved()) {
    ADD_FAILURE() << out.error().message;
    return {};
  }
  return out.result();
}

// The same for a design case in simple harmonic motion, in balance.
inline WaveResult solvedWave(const WellCase& c, float damping = 0.1f, float fillage = 1,
                             const WaveNumerics& numerics = {}) {
  return solvedWave(waveCaseOf(c, damping, fillage), numerics);
}

// The design case driven by `unit` (its stroke in place of the case's).
inline WaveCase drivenBy(const WellCase& c, const SurfaceUnit& unit, float damping = 0.1f,
                         float fillage = 1) {
  WaveCase w = waveCaseOf(c, damping, fillage);
  w.surfaceUnit = unit;
  return w;
}

// A unit outside the catalog, under a label and without ratings.
inline SurfaceUnit layoutUnit(const char* label, const UnitKinematics& kinematics) {
  return {label, kinematics, std::nullopt, std::nullopt};
}

// The card of a crawl on a full pump: the rods' buoyant weight `rods`, and the fluid load `Fo`
// taken up over the first `stretch` in of the upstroke and let go over the first `stretch` in
// of the downstroke, at `points` crank angles theta of the unit.
inline std::vector<LoadAtAngle> staticCard(const UnitKinematics& unit, double rods, double Fo,
                                           double stretch, int points = 3600) {
  const double S = unit.stroke();
  std::vector<LoadAtAngle> card;
  for (int i = 0; i < points; ++i) {
    const double phi = 2 * std::numbers::pi * i / points;
    const double theta = unit.bottomAngle() + phi;
    const double x = unit.position(theta);
    const bool upstroke = phi < unit.upstrokeAngle();
    const double carried =
        upstroke ? std::min(Fo, x / stretch * Fo) : Fo - std::min(Fo, (S - x) / stretch * Fo);
    card.push_back({theta, rods + carried});
  }
  return card;
}

// A rod string and pump of the comparisons with the RP 11L charts: rod number, plunger (in), pump
// depth and fluid level (ft).
struct ChartString {
  float rodNumber, plunger, depth, fluidLevel;
};
// The worked example with `s`'s rods and pump, its stroke and speed set for the chart point
// Fo/Skr = foSkr, N/No = nNo.
inline WellCase chartCase(const ChartString& s, float foSkr, float nNo) {
  RodStringData rod;
  lookupRodString(s.rodNumber, s.plunger, rod);
  const double Fo = 0.34 * s.plunger * s.plunger * s.fluidLevel;
  WellCase c = workedExampleCase(nNo * 245000.0f / s.depth);
  c.rodNumber = s.rodNumber;
  c.plungerDiameter = s.plunger;
  c.pumpDepth = s.depth;
  c.fluidLevel = s.fluidLevel;
  c.strokeLength = static_cast<float>(Fo * rod.Er * s.depth / foSkr);
  return c;
}

inline float relativeChange(float from, float to) { return (to - from) / from; }

}  // namespace rodpump
