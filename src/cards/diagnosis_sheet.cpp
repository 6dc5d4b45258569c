#include "cards/diagnosis_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "plot/plot.h"
#include "plot/sheet_text.h"

namespace rodpump {

namespace {

using plot::grouped;
using plot::LabelSpace;
using plot::niceAxis;
using plot::Plot;
using plot::Point;
using sheet_text::fixed;

// The readings are doubles; the points file gives each as the float it holds.
std::string shortest(double value) { return sheet_text::shortest(static_cast<float>(value)); }

constexpr const char* cardColour = plot::curveColour;
constexpr const char* lineColour = plot::referenceColour;
constexpr const char* valveColour = "#117a65";
// The widest a line of the title or the caption is, in px of the sheet's 1200, and where the
// caption starts, below the plots' axis names.
constexpr double lineWidth = 1160;
constexpr double captionTop = 598;

// The lowest and highest of a curve's x (or y) values; 0 and 0 for no curve.
std::pair<double, double> extent(const plot::Curve& curve, bool ofY) {
  if (curve.empty()) return {0, 0};
  double low = INFINITY, high = -INFINITY;
  for (const auto& [x, y] : curve) {
    low = std::min(low, ofY ? y : x);
    high = std::max(high, ofY ? y : x);
  }
  return {low, high};
}

plot::Curve onPlot(const Plot& plot, const plot::Curve& values) {
  plot::Curve points;
  points.reserve(values.size());
  for (const auto& [x, y] : values) points.emplace_back(plot.px(x), plot.py(y));
  return points;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text.append(separator);
    text.append(name);
  }
  return text;
}

// A valve event on the pump card: the reading where it happens and what it is.
struct ValveEvent {
  std::size_t reading;
  const char* text;
};

// The valve events of the pump card, in the order of the stroke from its bottom: the travelling
// valve closes where the plunger turns at the bottom; the standing valve opens on the way up, at
// the first reading from the height the diagnosis gives on whose load has come to a fifth of the
// fluid load from the upper line; it closes where the plunger turns at the top; and the
// travelling valve opens on the way down, at the first reading from its height on whose load has
// come to a fifth of the fluid load from the lower line.  The heights alone would not do: on a
// full card the load rises with the plunger all but still at the bottom, and the first reading
// past the height is still at the lower line.  An event the diagnosis did not find (-1) is left
// out.
std::vector<ValveEvent> valveEvents(const std::vector<PumpCardReading>& card, const Diagnosis& d) {
  std::vector<ValveEvent> events;
  const std::size_t n = card.size();
  if (n == 0) return events;
  std::size_t bottom = 0, top = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (card[i].plungerPosition < card[bottom].plungerPosition) bottom = i;
    if (card[i].plungerPosition > card[top].plungerPosition) top = i;
  }
  // Within a hair of the height, as the diagnosis reads it from the card smoothed.
  const double hair = 0.01 * d.grossPlungerStroke;
  const double transfer = 0.2 * d.fluidLoad;
  // The first reading from `from` on, before `to`, past `height` (up or down) with its load
  // past `load`; failing that the first past the height alone; `to` when none is.
  const auto passing = [&](std::size_t from, std::size_t to, double height, double load, bool up) {
    std::optional<std::size_t> pastHeight;
    for (std::size_t i = from; i != to; i = (i + 1) % n) {
      const PumpCardReading& r = card[i];
      if (!(up ? r.plungerPosition >= height - hair : r.plungerPosition <= height + hair)) continue;
      if (!pastHeight) pastHeight = i;
      if (up ? r.load >= load : r.load <= load) return i;
    }
    return pastHeight.value_or(to);
  };
  events.push_back({bottom, "travelling valve closes"});
  if (d.standingValveOpens >= 0)
    events.push_back({passing(bottom, top, d.standingValveOpens, d.upperLoad - transfer, true),
                      "standing valve opens"});
  events.push_back({top, "standing valve closes"});
  if (d.travellingValveOpens >= 0)
    events.push_back({passing(top, bottom, d.travellingValveOpens, d.lowerLoad + transfer, false),
                      "travelling valve opens"});
  return events;
}

CardSheetLayout buildDiagnosisSheet(std::string_view id, const CardCaption& caption,
                                    const WaveCase& well, const MeasuredCard& measured,
                                    const Diagnosis& d, std::span<const std::string> cardWarnings,
                                    std::string& svg) {
  CardSheetLayout layout;
  plot::Curve surfaceValues, pumpValues;
  surfaceValues.reserve(d.pumpCard.size());
  pumpValues.reserve(d.pumpCard.size());
  for (const PumpCardReading& reading : d.pumpCard) {
    surfaceValues.push_back(measuredCardAt(measured, reading.crankAngle));
    pumpValues.emplace_back(reading.plungerPosition, reading.load);
  }

  // The surface card on its readings' range, its loads from zero; the pump card's plunger from
  // the bottom of its stroke, its loads over both load lines and zero, with room above for the
  // labels of the upper line.
  const auto [positionLow, positionHigh] = extent(surfaceValues, false);
  const auto [loadLow, loadHigh] = extent(surfaceValues, true);
  const auto [plungerLow, plungerHigh] = extent(pumpValues, false);
  const auto [pumpLow, pumpHigh] = extent(pumpValues, true);
  const double lowest = std::min({pumpLow, d.lowerLoad, 0.0});
  const double highest = std::max({pumpHigh, d.upperLoad, d.fluidLoad, 1.0});
  const Plot surface("surface-card", 110, 150, 440, 360,
                     niceAxis(positionLow, std::max(positionHigh, positionLow + 1)),
                     niceAxis(std::min(loadLow, 0.0), std::max(loadHigh, 1.0)));
  const Plot pump("pump-card", 700, 150, 440, 360,
                  niceAxis(std::min(plungerLow, 0.0), std::max(plungerHigh, 1.0)),
                  niceAxis(lowest, highest + 0.1 * (highest - lowest)));

  // The well as it was diagnosed (what is in the hole, then how it is pumped) and what the
  // card says of it, below the plots, each wrapped on lines of its own.
  const std::vector<std::string> hole = {
      "Well: pump depth " + shortest(well.pumpDepth) + " ft",
      "plunger " + shortest(well.plungerDiameter) + " in",
      (well.rodString.empty() ? "rods " + shortest(well.rodNumber)
                              : "rods as run, " + std::to_string(well.rodString.size()) +
                                    (well.rodString.size() == 1 ? " taper" : " tapers")) +
          ", grade " + xmlText(caption.rodGrade),
      "tubing " + xmlText(caption.tubing), "specific gravity " + shortest(well.specificGravity)};
  std::vector<std::string> pumping = {"Stroke " + fixed(d.surfaceStroke, 1) +
                                      " in (the card's) at " + shortest(well.strokesPerMinute) +
                                      " strokes/min"};
  if (!caption.pumpingUnit.empty())
    pumping.push_back("pumping unit " + xmlText(caption.pumpingUnit));
  if (well.tubingPressure > 0 || well.casingPressure > 0)
    pumping.push_back("tubing pressure " + shortest(well.tubingPressure) +
                      " psi, casing pressure " + shortest(well.casingPressure) + " psi");
  pumping.push_back("damping " + shortest(d.damping));
  const std::vector<std::string> read = {
      "Diagnosed: fluid load " + grouped(d.fluidLoad) + " lb",
      "fillage " + fixed(d.fillage, 2) + ", liquid fillage " + fixed(d.liquidFillage, 2),
      "pump intake pressure " + grouped(d.pumpIntakePressure) + " psi",
      "fluid over the pump " + grouped(d.fluidOverPump) + " ft"};
  std::vector<std::string> captionLines;
  const std::array<const std::vector<std::string>*, 3> parts = {&hole, &pumping, &read};
  for (const std::vector<std::string>* pieces : parts)
    for (std::string& line : plot::wrapped(*pieces, "; ", lineWidth))
      captionLines.push_back(std::move(line));
  const double height = captionTop + 22 * (static_cast<double>(captionLines.size()) - 1) + 18;

  svg.clear();
  svg.reserve(24 * 1024 + 40 * d.pumpCard.size());
  plot::openSheet(svg, "1200", fixed(height, 0));
  std::vector<std::string> conditions{conditionName(d.condition)};
  conditions.insert(conditions.end(), d.moreConditions.begin(), d.moreConditions.end());
  plot::titleLine(
      svg, 600, 30,
      "Well " + xmlText(id) + ": diagnosed pump card, " + xmlText(joined(conditions, ", ")));
  plot::figuresLine(
      svg, "figures", 600, 56, cardColour,
      "Net stroke " + fixed(d.netPlungerStroke, 1) + " of " + fixed(d.grossPlungerStroke, 1) +
          " in; " + grouped(d.pumpDisplacement) + " bbl/day; peak " + grouped(d.peakLoad) +
          " lb, minimum " + grouped(d.minimumLoad) + " lb; polished rod " +
          fixed(d.polishedRodHorsepower, 2) + " hp, pump " + fixed(d.pumpHorsepower, 2) + " hp");
  // The warnings, the card file's then the diagnosis's, on as many lines as they take.
  std::vector<std::string> warnings;
  for (const std::string& w : cardWarnings) warnings.push_back(xmlText(w));
  for (const std::string& w : d.warnings) warnings.push_back(xmlText(w));
  if (warnings.empty()) {
    warnings.push_back("No warnings");
  } else {
    warnings.front().insert(0, "Warnings: ");
  }
  double at = 78;
  for (std::string& line : plot::wrapped(warnings, ", ", lineWidth)) {
    layout.labels.push_back(plot::makeLabel(std::move(line), 600, at, "middle", "warnings",
                                            std::string("fill='") + lineColour + "'"));
    at += 20;
  }

  surface.frame(svg, layout.labels, "Measured surface card", "Polished-rod position (in)",
                "Polished-rod load (lb)");
  pump.frame(svg, layout.labels, "Pump card", "Plunger position (in)", "Pump load (lb)");
  pump.zeroLine(svg);
  pump.level(svg, d.upperLoad);
  pump.level(svg, d.lowerLoad);

  layout.surfaceCurve = onPlot(surface, surfaceValues);
  layout.pumpCurve = onPlot(pump, pumpValues);
  LabelSpace surfaceSpace, pumpSpace;
  surfaceSpace.addClosedCurve(layout.surfaceCurve);
  pumpSpace.addClosedCurve(layout.pumpCurve);
  pumpSpace.addSegment(pump.levelSegment(0));
  pumpSpace.addSegment(pump.levelSegment(d.upperLoad));
  pumpSpace.addSegment(pump.levelSegment(d.lowerLoad));

  const auto drawCard = [&](const Plot& plot, const plot::Curve& points, LabelSpace& space) {
    svg.append("<g class='").append(plot.role_).append("'>\n");
    plot::drawCurve(svg, points, "card", cardColour, true);
    plot::drawArrows(svg, points, layout.arrows, space, cardColour);
  };
  drawCard(surface, layout.surfaceCurve, surfaceSpace);
  // The measured card's bottom of the stroke, where the upstroke starts.
  std::optional<Point> upstroke;
  if (!layout.surfaceCurve.empty()) {
    const auto bottom =
        std::min_element(layout.surfaceCurve.begin(), layout.surfaceCurve.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    upstroke = Point{bottom->first, bottom->second};
    plot::drawMarker(svg, *upstroke, "upstroke-start", layout.arrows, surfaceSpace, cardColour);
  }
  svg += "</g>\n";
  drawCard(pump, layout.pumpCurve, pumpSpace);
  const std::vector<ValveEvent> events = valveEvents(d.pumpCard, d);
  for (const ValveEvent& event : events) {
    const auto [x, y] = layout.pumpCurve[event.reading];
    plot::drawMarker(svg, {x, y}, "valve-event", layout.arrows, pumpSpace, valveColour);
  }
  svg += "</g>\n";

  // Labels inside the plots, one after the other, each clear of those before it.
  const auto place = [&layout](LabelSpace& space, SheetLabel label) {
    space.boxes.push_back(label.box);
    layout.labels.push_back(std::move(label));
  };
  // The valve events' first, each next to its marker; the load lines' have the plot's width.
  for (const ValveEvent& event : events) {
    const auto [x, y] = layout.pumpCurve[event.reading];
    place(pumpSpace, pump.markerLabel({x, y}, event.text, pumpSpace, "valve", valveColour));
  }
  place(pumpSpace,
        pump.levelLabel(d.upperLoad, "upper load line " + grouped(d.upperLoad) + " lb", pumpSpace));
  place(pumpSpace,
        pump.levelLabel(d.lowerLoad, "lower load line " + grouped(d.lowerLoad) + " lb", pumpSpace));
  if (upstroke)
    place(surfaceSpace, surface.markerLabel(*upstroke, "upstroke starts", surfaceSpace));

  at = captionTop;
  for (std::string& line : captionLines) {
    layout.labels.push_back(plot::makeLabel(std::move(line), 600, at, "middle", "caption"));
    at += 22;
  }
  plot::closeSheet(svg, layout.labels);
  return layout;
}

}  // namespace

std::pair<double, double> measuredCardAt(const MeasuredCard& measured, double angle) {
  const std::vector<double>& angles = measured.crankAngle;
  if (angles.empty()) return {0, 0};
  if (angle > angles.back()) angle -= 360;
  if (angle < angles.front()) angle += 360;
  const auto after = std::upper_bound(angles.begin(), angles.end(), angle);
  if (after == angles.begin()) return {measured.position.front(), measured.load.front()};
  if (after == angles.end()) return {measured.position.back(), measured.load.back()};
  const std::size_t j = static_cast<std::size_t>(after - angles.begin());
  const std::size_t i = j - 1;
  const double t = (angle - angles[i]) / (angles[j] - angles[i]);
  return {measured.position[i] + t * (measured.position[j] - measured.position[i]),
          measured.load[i] + t * (measured.load[j] - measured.load[i])};
}

CardSheetLayout layoutDiagnosisSheet(std::string_view id, const CardCaption& caption,
                                     const WaveCase& well, const MeasuredCard& measured,
                                     const Diagnosis& diagnosis,
                                     std::span<const std::string> cardWarnings) {
  std::string svg;
  return buildDiagnosisSheet(id, caption, well, measured, diagnosis, cardWarnings, svg);
}

std::string composeDiagnosisSheet(std::string_view id, const CardCaption& caption,
                                  const WaveCase& well, const MeasuredCard& measured,
                                  const Diagnosis& diagnosis,
                                  std::span<const std::string> cardWarnings) {
  std::string svg;
  buildDiagnosisSheet(id, caption, well, measured, diagnosis, cardWarnings, svg);
  return svg;
}

std::string composeDiagnosisCsv(const MeasuredCard& measured, const Diagnosis& d) {
  std::string csv =
      "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load\n";
  for (const PumpCardReading& reading : d.pumpCard) {
    const auto [position, load] = measuredCardAt(measured, reading.crankAngle);
    csv += shortest(reading.crankAngle) + "," + shortest(position) + "," + shortest(load) + "," +
           shortest(reading.plungerPosition) + "," + shortest(reading.load) + "\n";
  }
  return csv;
}

}  // namespace rodpump
