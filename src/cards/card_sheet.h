#pragma once

#include <string>
#include <string_view>

#include "design/design_results.h"
#include "wave/wave_solver.h"

namespace rodpump {

// A sheet of one case's dynamometer cards as SVG text: the surface card (polished-rod load
// against its position) and the pump card (fluid load on the plunger against its position) side
// by side, with the RP 11L peak and minimum loads dashed across the surface card, and a title
// with the case's id and the key figures of both methods.  Writes nothing.
std::string composeCardSheet(std::string_view id, const WaveCase& wave, const WaveResult& result,
                             const DesignResults& rp11l);

// The card's points as CSV, a header and one row per point.
std::string composeCardCsv(const WaveResult& result);

// A file name stem for a case id that can name nothing outside the folder it is put in: only
// ASCII letters, digits, '.', '_' and '-', no leading dot, never empty, at most 64 characters.
// An id that is already such a name keeps it; any other gets its cleaned form with a hash of
// the whole id appended, so two different ids never share a name.
std::string safeFileName(std::string_view id);

}  // namespace rodpump
