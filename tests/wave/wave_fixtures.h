#pragma once

#include "design/case_calculation.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {

// The RP 11L design of a case, from records that start at zero.
inline DesignResults rp11lDesign(const WellCase& c) {
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, 0.5f);
  return records.results;
}

// The wave solution of a design case with its RP 11L counterbalance; fails the test if the
// solver refuses it.
inline WaveResult solvedWave(const WellCase& c, float damping = 0.1f, float fillage = 1,
                             const WaveNumerics& numerics = {}) {
  const WaveOutcome out =
      solveWave(waveCaseOf(c, damping, fillage), rp11lDesign(c).counterbalanceEffect, numerics);
  if (!out.solved()) {
    ADD_FAILURE() << out.error().message;
    return {};
  }
  return out.result();
}

inline float relativeChange(float from, float to) { return (to - from) / from; }

}  // namespace rodpump
