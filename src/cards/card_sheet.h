#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design/design_results.h"
#include "design/well_case.h"
#include "plot/plot.h"
#include "units/unit_catalog.h"
#include "wave/wave_solver.h"

namespace rodpump {

// What the sheet's caption says about a case beyond the wave model's own
// inputs: the surface motion the card was solved with, the rod grade and the
// tubing.  The texts may come from outside (an input file) and are shown as
// the sheet's other outside texts are.
struct CardCaption {
  // The unit's designation, its crank hole and a rotation other than clockwise; empty for a
  // polished rod in simple harmonic motion.
  std::string pumpingUnit;
  std::string rodGrade;       // as typed: "D", "S" ...
  float tensileStrength = 0;  // psi; shown for the grades whose strength is typed in
  std::string tubing;         // "anchored" or "2.375 in, not anchored"
  // Whether the case has RP 11L figures to draw beside the wave model's: not for a string
  // written out taper by taper without a rod number.
  bool rp11l = true;
};

// The caption of a design case solved as `wave`: its rod grade, its tubing by size and the unit
// that drives the rods.
CardCaption cardCaptionOf(const WellCase& wellCase, const WaveCase& wave);

// The pumping unit as the caption names it: "C-114D-133-54, crank hole 2", with
// ", counterclockwise" for a unit turning that way; the hole is the catalog's hole of the
// linkage's crank radius, left out for a layout outside the catalog.
std::string pumpingUnitText(const SurfaceUnit& unit);

// Where everything of a sheet goes: both closed cards and the torque curve as drawn, every
// label and the arrows and markers on the curves.  Labels inside a plot are put where neither
// curve, nor a dashed level, the zero line, an arrow, a marker or another label is.
struct CardSheetLayout {
  std::vector<std::pair<double, double>> surfaceCurve, pumpCurve;  // sheet pixels, closed
  std::vector<std::pair<double, double>> torqueCurve;  // sheet pixels, 0 to 360 degrees, open
  std::vector<SheetLabel> labels;
  std::vector<SheetBox> arrows;  // bounding boxes of the arrowheads and the marker
};
CardSheetLayout layoutCardSheet(std::string_view id, const CardCaption& caption,
                                const WaveCase& wave, const WaveResult& result,
                                const DesignResults& rp11l);

// A sheet of one case's predicted dynamometer cards as SVG text: the surface card (polished-rod
// load against its position) and the pump card (fluid load on the plunger against its position)
// side by side, arrows along each in the direction of travel and a marker where the upstroke
// starts, with the RP 11L peak and minimum loads dashed across the surface card; below them the net
// gearbox torque against crank angle from the bottom of the stroke, its peak marked, with a zero
// line and the unit's gearbox rating dashed when it has one; a title with the case's id, the key
// figures of both methods, the counterbalance and the loadings, and a caption with the case.  Every
// text from outside is valid UTF-8 and escaped for XML (xmlText), so the sheet is always a
// well-formed document.  Writes nothing.
std::string composeCardSheet(std::string_view id, const CardCaption& caption, const WaveCase& wave,
                             const WaveResult& result, const DesignResults& rp11l);

// The card at whole degrees of crank, 0 to 359: the solver's points fall at the time steps
// nearest below each degree, so each value is interpolated linearly in crank angle between the
// two neighbouring points of the converged stroke, the last point of the stroke followed by the
// first one again 360 degrees on.  Empty for an empty card.
std::vector<CardPoint> cardAtWholeDegrees(const std::vector<CardPoint>& card);

// The card's points as CSV, a header and one row per whole degree of crank: the positions and
// loads, then the torque factor and the net gearbox torque.
std::string composeCardCsv(const WaveResult& result);
// The same with the string's tapers beside the card, for a string written out taper by taper:
// after the card's columns, taper (1 at the top), taper_top_depth [ft, measured],
// taper_length [ft], taper_diameter [in], taper_material (steel, sinker or fiberglass),
// taper_maximum_stress and taper_minimum_stress [psi, at the taper's top] and taper_loading
// [%, modified Goodman; empty where not rated], one taper a row from the first, empty below.
std::string composeCardCsvWithTapers(const WaveResult& result);

// A file name stem for a case id that can name nothing outside the folder it is put in: only
// ASCII letters, digits, '.', '_' and '-', no leading dot, never empty, at most 64 characters.
// An id that is already such a name keeps it; any other gets its cleaned form with a hash of
// the whole id appended, so two different ids never share a name.
std::string safeFileName(std::string_view id);

}  // namespace rodpump
