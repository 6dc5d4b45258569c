#include "cards/card_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "design/well_inputs.h"
#include "plot/sheet_text.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

using plot::Axis;
using plot::grouped;
using plot::LabelSpace;
using plot::makeLabel;
using plot::niceAxis;
using plot::Plot;
using plot::Point;
using sheet_text::fixed;
using sheet_text::shortest;

constexpr const char* levelColour = plot::referenceColour;
constexpr const char* cardColour = plot::curveColour;
constexpr const char* ratingColour = "#b9770e";

// A card's points on a plot: the polished rod's or the plunger's.
plot::Curve cardCurve(const Plot& plot, const std::vector<CardPoint>& card, bool surface) {
  plot::Curve points;
  points.reserve(card.size());
  for (const CardPoint& p : card)
    points.emplace_back(surface ? plot.px(p.polishedRodPosition) : plot.px(p.plungerPosition),
                        surface ? plot.py(p.polishedRodLoad) : plot.py(p.pumpLoad));
  return points;
}

// Arrowheads along a card in its direction of travel, two on each stroke away from its ends,
// where the two strokes run apart and the card moves along its position axis, and a marker at the
// bottom of the stroke, where the upstroke starts: on the card at whole degrees from the bottom.
void drawTravel(std::string& svg, CardSheetLayout& layout, LabelSpace& space,
                const plot::Curve& wholeDegrees) {
  if (wholeDegrees.size() != 360) return;
  plot::drawArrows(svg, wholeDegrees, layout.arrows, space, cardColour);
  const auto [x, y] = wholeDegrees.front();
  plot::drawMarker(svg, {x, y}, "upstroke-start", layout.arrows, space, cardColour);
}

// The line of the title that tells the counterbalance the torque is taken at and how hard the
// unit and the rods are loaded.
std::string balanceLine(const WaveCase& wave, const WaveResult& r) {
  const bool air =
      wave.surfaceUnit && wave.surfaceUnit->kinematics.counterbalancing() == Counterbalancing::air;
  std::string line =
      wave.counterbalanceMoment ? "Counterbalance as given: " : "Counterbalance in balance: ";
  line += air ? "air cylinder " + grouped(r.counterbalanceMoment) + " lb"
              : "moment " + grouped(r.counterbalanceMoment) + " in-lb";
  line += ", effect " + grouped(r.counterbalanceEffect) + " lb";
  std::vector<std::string> loadings;
  if (r.gearboxLoading) loadings.push_back("gearbox " + fixed(*r.gearboxLoading, 0) + " %");
  if (r.structureLoading) loadings.push_back("structure " + fixed(*r.structureLoading, 0) + " %");
  if (r.rodLoading) loadings.push_back("rods " + fixed(*r.rodLoading, 0) + " %");
  for (std::size_t i = 0; i < loadings.size(); ++i)
    line += (i == 0 ? "; loading: " : ", ") + loadings[i];
  return line;
}

// The net torque curve in thousands of in-lb over the whole stroke, 0 to 360 degrees from the
// bottom: the solver's points, with the value at the bottom of the stroke at both ends.
std::vector<std::pair<double, double>> torqueOverStroke(const std::vector<CardPoint>& card,
                                                        const std::vector<CardPoint>& whole) {
  std::vector<std::pair<double, double>> points;
  if (whole.empty()) return points;
  points.reserve(card.size() + 2);
  points.emplace_back(0, whole.front().netTorque / 1000.0);
  for (const CardPoint& p : card)
    if (p.crankAngle > 0 && p.crankAngle < 360)
      points.emplace_back(p.crankAngle, p.netTorque / 1000.0);
  points.emplace_back(360, whole.front().netTorque / 1000.0);
  return points;
}

CardSheetLayout buildSheet(std::string_view id, const CardCaption& caption, const WaveCase& wave,
                           const WaveResult& r, const DesignResults& rp11l, std::string* sheet) {
  std::string scratch;
  std::string& svg = sheet != nullptr ? *sheet : scratch;
  CardSheetLayout layout;

  // A unit's stroke is its linkage's for the crank hole used, not the case's typed one.
  const double stroke = wave.surfaceUnit && r.strokeLength > 0 ? r.strokeLength : wave.strokeLength;
  const bool withRp11l = caption.rp11l;
  double lowLoad = std::min<double>(r.minimumLoad, withRp11l ? rp11l.minimumLoad : r.minimumLoad);
  double highLoad = std::max<double>(r.peakLoad, withRp11l ? rp11l.peakLoad : r.peakLoad);
  lowLoad = std::min(lowLoad, 0.0);
  const Axis surfaceX = niceAxis(0, stroke);
  const Axis surfaceY = niceAxis(lowLoad, highLoad);
  const Axis pumpX = niceAxis(0, std::max(r.grossPlungerStroke, 1.0f));
  const Axis pumpY = niceAxis(0, std::max(r.fluidLoad, 1.0f) * 1.1);
  const Plot surface("surface-card", 110, 140, 440, 360, surfaceX, surfaceY);
  const Plot pump("pump-card", 700, 140, 440, 360, pumpX, pumpY);

  // The torque plot holds zero, the curve and the gearbox rating; the rating below zero is
  // drawn only where the torque runs past it.
  const bool hasRating = wave.surfaceUnit && wave.surfaceUnit->gearboxRating;
  const double rating = hasRating ? *wave.surfaceUnit->gearboxRating : 0;
  const bool reverseRating = hasRating && r.minimumTorque < -rating;
  const double lowTorque = std::min(static_cast<double>(r.minimumTorque), 0.0) / 1000;
  const double highTorque = std::max({static_cast<double>(r.maximumTorque), 0.0, rating}) / 1000;
  const Plot torque("torque-curve", 110, 600, 1030, 250, Axis{0, 360, 30},
                    niceAxis(lowTorque, highTorque));

  // A well in a surveyed hole has a fourth panel under the torque: the side load along the
  // string, the hole's inclination beside it; the caption moves below it.
  const bool hole = !r.sideLoads.empty();
  const double below = hole ? 320 : 0;
  const std::string height = hole ? "1300" : "980";

  // A sheet comes to some 16 thousand bytes of frames, ticks and labels and 12 bytes a point of
  // each of its three curves, 29 thousand for a card of 360 points.  Reserving no more than that
  // keeps a card's buffers small enough that the heap keeps their pages from card to card
  // instead of giving them back and faulting them in again.  A side-load panel adds two curves
  // of a point a node.
  svg.clear();
  svg.reserve(20 * 1024 + 40 * r.card.size() + 30 * r.sideLoads.size());
  plot::openSheet(svg, "1200", height);
  std::string title = "Well ";
  title += xmlText(visible(id));
  title += ": predicted dynamometer cards";
  plot::titleLine(svg, 600, 30, title);
  plot::figuresLine(svg, "", 600, 56, cardColour,
                    "Wave equation: peak " + grouped(r.peakLoad) + " lb, minimum " +
                        grouped(r.minimumLoad) + " lb, peak torque " + grouped(r.peakTorque) +
                        " in-lb, PRHP " + fixed(r.polishedRodHorsepower, 2) + " hp, net stroke " +
                        fixed(r.netPlungerStroke, 1) + " in");
  plot::figuresLine(
      svg, "", 600, 78, levelColour,
      withRp11l ? "RP 11L: peak " + grouped(rp11l.peakLoad) + " lb, minimum " +
                      grouped(rp11l.minimumLoad) + " lb, peak torque " + grouped(rp11l.peakTorque) +
                      " in-lb, PRHP " + shortest(rp11l.polishedRodHorsepower) +
                      " hp, plunger stroke " + fixed(rp11l.plungerStroke, 1) + " in"
                : std::string("RP 11L: not calculated (a rod string without a rod number)"));
  plot::figuresLine(svg, "balance", 600, 100, cardColour, balanceLine(wave, r));

  surface.frame(svg, layout.labels, "Surface card", "Polished-rod position (in)",
                "Polished-rod load (lb)");
  pump.frame(svg, layout.labels, "Pump card", "Plunger position (in)", "Pump load (lb)");
  torque.frame(svg, layout.labels, "Net gearbox torque",
               "Crank angle from the bottom of the stroke (degrees)",
               "Net torque (thousand in-lb)");
  if (withRp11l) {
    surface.level(svg, rp11l.peakLoad);
    surface.level(svg, rp11l.minimumLoad);
  }
  torque.zeroLine(svg);
  if (hasRating) torque.level(svg, rating / 1000, "rating", ratingColour);
  if (reverseRating) torque.level(svg, -rating / 1000, "rating", ratingColour);

  layout.surfaceCurve = cardCurve(surface, r.card, true);
  layout.pumpCurve = cardCurve(pump, r.card, false);
  const std::vector<CardPoint> wholeDegrees = cardAtWholeDegrees(r.card);
  const std::vector<std::pair<double, double>> torqueValues =
      torqueOverStroke(r.card, wholeDegrees);
  layout.torqueCurve.reserve(torqueValues.size());
  for (const auto& [angle, value] : torqueValues)
    layout.torqueCurve.emplace_back(torque.px(angle), torque.py(value));
  LabelSpace surfaceObstacles, pumpObstacles, torqueObstacles;
  surfaceObstacles.addClosedCurve(layout.surfaceCurve);
  if (withRp11l) {
    surfaceObstacles.addSegment(surface.levelSegment(rp11l.peakLoad));
    surfaceObstacles.addSegment(surface.levelSegment(rp11l.minimumLoad));
  }
  pumpObstacles.addClosedCurve(layout.pumpCurve);
  torqueObstacles.addOpenCurve(layout.torqueCurve);
  torqueObstacles.addSegment(torque.levelSegment(0));
  if (hasRating) torqueObstacles.addSegment(torque.levelSegment(rating / 1000));
  if (reverseRating) torqueObstacles.addSegment(torque.levelSegment(-rating / 1000));

  // Each card at whole degrees, for its arrows and its marker and the marker's label.
  const plot::Curve surfaceDegrees = cardCurve(surface, wholeDegrees, true);
  const plot::Curve pumpDegrees = cardCurve(pump, wholeDegrees, false);
  auto drawCard = [&](const Plot& plot, const std::vector<std::pair<double, double>>& points,
                      LabelSpace& obstacles, const plot::Curve& degrees) {
    svg.append("<g class='").append(plot.role_).append("'>\n");
    plot::drawCurve(svg, points, "card", cardColour, true);
    drawTravel(svg, layout, obstacles, degrees);
    svg += "</g>\n";
  };
  drawCard(surface, layout.surfaceCurve, surfaceObstacles, surfaceDegrees);
  drawCard(pump, layout.pumpCurve, pumpObstacles, pumpDegrees);

  // The torque curve, and a marker where its magnitude is largest.
  svg.append("<g class='").append(torque.role_).append("'>\n");
  plot::drawCurve(svg, layout.torqueCurve, "torque", cardColour, false);
  std::optional<Point> peak;
  if (!torqueValues.empty()) {
    const auto highest = std::max_element(
        torqueValues.begin(), torqueValues.end(),
        [](const auto& a, const auto& b) { return std::fabs(a.second) < std::fabs(b.second); });
    peak = Point{torque.px(highest->first), torque.py(highest->second)};
    plot::drawMarker(svg, *peak, "peak-torque", layout.arrows, torqueObstacles, cardColour);
  }
  svg += "</g>\n";

  // Labels inside the plots are placed one after the other, each clear of those before it.
  auto place = [&layout](LabelSpace& obstacles, SheetLabel label) {
    obstacles.boxes.push_back(label.box);
    layout.labels.push_back(std::move(label));
  };
  if (withRp11l) {
    place(surfaceObstacles,
          surface.levelLabel(rp11l.peakLoad, "RP 11L peak " + grouped(rp11l.peakLoad) + " lb",
                             surfaceObstacles));
    place(surfaceObstacles,
          surface.levelLabel(rp11l.minimumLoad,
                             "RP 11L minimum " + grouped(rp11l.minimumLoad) + " lb",
                             surfaceObstacles));
  }
  if (hasRating) {
    place(torqueObstacles,
          torque.levelLabel(rating / 1000, "gearbox rating " + grouped(rating) + " in-lb",
                            torqueObstacles, ratingColour));
    if (reverseRating)
      place(torqueObstacles,
            torque.levelLabel(-rating / 1000, "gearbox rating " + grouped(-rating) + " in-lb",
                              torqueObstacles, ratingColour));
  }
  if (!wholeDegrees.empty()) {
    place(surfaceObstacles, surface.markerLabel({surfaceDegrees[0].first, surfaceDegrees[0].second},
                                                "upstroke starts", surfaceObstacles));
    place(pumpObstacles, pump.markerLabel({pumpDegrees[0].first, pumpDegrees[0].second},
                                          "upstroke starts", pumpObstacles));
  }
  if (peak)
    place(torqueObstacles, torque.markerLabel(*peak, "peak " + grouped(r.peakTorque) + " in-lb",
                                              torqueObstacles, "peak"));

  // The case the cards belong to, below the plots.
  std::string line1 = "Case: ";
  if (caption.pumpingUnit.empty())
    line1 += "polished rod in simple harmonic motion";
  else
    line1 += "pumping unit " + xmlText(caption.pumpingUnit);
  line1 += "; pump depth " + shortest(wave.pumpDepth) + " ft, fluid level " +
           shortest(wave.fluidLevel) + " ft; plunger " + shortest(wave.plungerDiameter) +
           " in; stroke " + (wave.surfaceUnit ? fixed(stroke, 1) : shortest(wave.strokeLength)) +
           " in at " + shortest(wave.strokesPerMinute) + " strokes/min";
  std::string line2 =
      wave.rodString.empty()
          ? "Rods " + shortest(wave.rodNumber) + ", grade "
          : "Rods as run, " + std::to_string(wave.rodString.size()) + " tapers" +
                (caption.rp11l ? " (RP 11L: rod number " + shortest(wave.rodNumber) + ")" : "") +
                ", grade ";
  line2 += xmlText(caption.rodGrade);
  if (isTypedStrengthGrade(caption.rodGrade))
    line2 += " (tensile strength " + shortest(caption.tensileStrength) + " psi)";
  line2 += "; tubing ";
  line2 += xmlText(caption.tubing);
  line2 += "; specific gravity " + shortest(wave.specificGravity) + "; damping " +
           shortest(wave.damping) + "; pump fillage " + shortest(wave.pumpFillage);
  if (hole) {
    // The largest side load at each node over the stroke against its measured depth, solid;
    // the inclination there dashed, on its own scale at the right.
    double most = 0, steepest = 0;
    for (const SideLoadPoint& p : r.sideLoads) {
      most = std::max(most, static_cast<double>(p.sideLoad));
      steepest = std::max(steepest, static_cast<double>(p.inclination));
    }
    const Axis loads = niceAxis(0, std::max(most, 0.1));
    const Axis angles = niceAxis(0, std::max(steepest, 1.0));
    const Plot side("side-load", 110, 940, 1030, 220, niceAxis(0, r.sideLoads.back().measuredDepth),
                    loads);
    side.frame(svg, layout.labels,
               "Side load on the tubing (solid) and the hole's inclination (dashed)",
               "Measured depth (ft)", "Side load (lb/ft)");
    const auto angleAt = [&](double degrees) {
      return loads.low +
             (degrees - angles.low) / (angles.high - angles.low) * (loads.high - loads.low);
    };
    svg += "<g class='side-load'>\n<polyline class='side-load' fill='none' stroke='" +
           std::string(cardColour) + "' stroke-width='2' stroke-linejoin='round' points='";
    const auto appendPoint = [&svg](double x, double y) {
      sheet_text::appendFixed(svg, x, 1);
      svg += ',';
      sheet_text::appendFixed(svg, y, 1);
      svg += ' ';
    };
    for (const SideLoadPoint& p : r.sideLoads)
      appendPoint(side.px(p.measuredDepth), side.py(p.sideLoad));
    svg += "'/>\n<polyline class='inclination' fill='none' stroke='" + std::string(levelColour) +
           "' stroke-width='1.5' stroke-dasharray='6 4' points='";
    for (const SideLoadPoint& p : r.sideLoads)
      appendPoint(side.px(p.measuredDepth), side.py(angleAt(p.inclination)));
    svg += "'/>\n</g>\n";
    for (const double a : angles.ticks())
      layout.labels.push_back(
          makeLabel(angles.text(a) + "\u00b0", 1148, side.py(angleAt(a)) + 4, "start", "tick"));
  }
  layout.labels.push_back(makeLabel(std::move(line1), 600, 935 + below, "middle", "caption"));
  layout.labels.push_back(makeLabel(std::move(line2), 600, 957 + below, "middle", "caption"));

  plot::closeSheet(svg, layout.labels);
  return layout;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

constexpr std::size_t maximumName = 64;
constexpr std::size_t hashDigits = 16;

// A name ending in '-' and sixteen lowercase hex digits is one this function made by hashing.
bool looksHashed(std::string_view name) {
  if (name.size() < hashDigits + 1 || name[name.size() - hashDigits - 1] != '-') return false;
  return std::all_of(name.end() - hashDigits, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string pumpingUnitText(const SurfaceUnit& unit) {
  std::string text = unit.designation;
  const UnitGeometry& geometry = unit.kinematics.geometry();
  if (const UnitsOutcome<const CatalogUnit*> listed = findUnit(unit.designation);
      listed.ok() && !unit.kinematics.isHarmonic()) {
    const auto& holes = listed.value()->crankHoles;
    for (std::size_t i = 0; i < holes.size(); ++i)
      if (holes[i] > 0 && std::fabs(holes[i] - geometry.R) <= 1e-9 * holes[i]) {
        text += ", crank hole " + std::to_string(i + 1);
        break;
      }
  }
  if (geometry.rotation == Rotation::counterclockwise) text += ", counterclockwise";
  return text;
}

CardCaption cardCaptionOf(const WellCase& wellCase, const WaveCase& wave) {
  CardCaption caption;
  if (wave.surfaceUnit) caption.pumpingUnit = pumpingUnitText(*wave.surfaceUnit);
  caption.rodGrade = wellCase.rodType;
  caption.tensileStrength = wellCase.tensileStrength;
  caption.rp11l = wave.rodString.empty() || wellCase.rodNumber != 0;
  if (wellCase.tubingConstant == 0) {
    caption.tubing = "anchored";
    return caption;
  }
  if (const std::optional<std::string_view> size = tubingSizeOfConstant(wellCase.tubingConstant)) {
    caption.tubing = std::string(*size) + " in, not anchored";
    return caption;
  }
  caption.tubing = "not anchored, Et " + shortest(wellCase.tubingConstant) + " in/lb-ft";
  return caption;
}

CardSheetLayout layoutCardSheet(std::string_view id, const CardCaption& caption,
                                const WaveCase& wave, const WaveResult& result,
                                const DesignResults& rp11l) {
  return buildSheet(id, caption, wave, result, rp11l, nullptr);
}

std::string composeCardSheet(std::string_view id, const CardCaption& caption, const WaveCase& wave,
                             const WaveResult& result, const DesignResults& rp11l) {
  std::string svg;
  buildSheet(id, caption, wave, result, rp11l, &svg);
  return svg;
}

std::vector<CardPoint> cardAtWholeDegrees(const std::vector<CardPoint>& card) {
  std::vector<CardPoint> out;
  if (card.empty()) return out;
  out.reserve(360);
  const std::size_t n = card.size();
  std::size_t next = 0;  // the first point beyond the degree
  for (int degree = 0; degree < 360; ++degree) {
    while (next < n && card[next].crankAngle <= static_cast<float>(degree)) ++next;
    // The neighbours below and above, the stroke's last point standing before its first and its
    // first after its last.
    const CardPoint& below = card[next == 0 ? n - 1 : next - 1];
    const CardPoint& above = card[next == n ? 0 : next];
    const double belowAngle = next == 0 ? below.crankAngle - 360.0 : below.crankAngle;
    const double aboveAngle = next == n ? above.crankAngle + 360.0 : above.crankAngle;
    const double span = aboveAngle - belowAngle;
    const double t = span > 0 ? (degree - belowAngle) / span : 0;
    auto lerp = [t](float a, float b) {
      return static_cast<float>(a + (static_cast<double>(b) - a) * t);
    };
    out.push_back(
        {static_cast<float>(degree), lerp(below.polishedRodPosition, above.polishedRodPosition),
         lerp(below.polishedRodLoad, above.polishedRodLoad),
         lerp(below.plungerPosition, above.plungerPosition), lerp(below.pumpLoad, above.pumpLoad),
         lerp(below.torqueFactor, above.torqueFactor), lerp(below.netTorque, above.netTorque)});
  }
  return out;
}

std::string safeFileName(std::string_view id) {
  std::string name;
  for (char c : id) name += isNameCharacter(c) ? c : '_';
  for (char& c : name) {
    if (c != '.') break;
    c = '_';
  }
  if (name == id && !name.empty() && name.size() <= maximumName && !looksHashed(name)) return name;
  name.resize(std::min(name.size(), maximumName - hashDigits - 1));
  if (name.empty()) name = "case";
  static constexpr char hex[] = "0123456789abcdef";
  std::uint64_t hash = fnv1a(id);
  std::string digits(hashDigits, '0');
  for (std::size_t i = hashDigits; i-- > 0; hash >>= 4) digits[i] = hex[hash & 15];
  return name + "-" + digits;
}

}  // namespace rodpump
