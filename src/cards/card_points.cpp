// The card's points file: the card at every whole degree of the crank, and
// with a string written out taper by taper its tapers beside it.

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_sheet.h"
#include "text/shortest_float.h"

namespace rodpump {

namespace {

constexpr std::string_view cardColumns =
    "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load,"
    "torque_factor,net_torque";
constexpr std::string_view taperColumns =
    ",taper,taper_top_depth,taper_length,taper_diameter,taper_material,taper_maximum_stress,"
    "taper_minimum_stress,taper_loading";

// Room for one figure's text and the separator after it, with the room the
// shortest float's wide stores need past the last one.
constexpr std::size_t figureRoom = shortestFloatLongestText + 1;
constexpr std::size_t cardFigures = 7;
constexpr std::size_t taperFields = 8;  // and the comma before them

// The whole degree's text, as the shortest float writes a whole number below 360: its digits.
char* writeDegree(char* at, int degree) {
  if (degree >= 100) *at++ = static_cast<char>('0' + degree / 100);
  if (degree >= 10) *at++ = static_cast<char>('0' + degree / 10 % 10);
  *at++ = static_cast<char>('0' + degree % 10);
  return at;
}

// One row's seven figures, the crank angle first, without a line break.
char* writePoint(char* at, const CardPoint& p) {
  // The points are at whole degrees from 0 to 359, whose text is only their digits.
  const int degree = static_cast<int>(p.crankAngle);
  at = static_cast<float>(degree) == p.crankAngle && degree >= 0 && degree < 360
           ? writeDegree(at, degree)
           : writeShortestFloat(at, p.crankAngle);
  for (const float figure : {p.polishedRodPosition, p.polishedRodLoad, p.plungerPosition,
                             p.pumpLoad, p.torqueFactor, p.netTorque}) {
    *at++ = ',';
    at = writeShortestFloat(at, figure);
  }
  return at;
}

char* writeText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A taper's fields after a comma: its place (1 at the top), top depth, length, diameter,
// material, stresses and loading (empty where not rated).
char* writeTaper(char* at, const TaperStress& t, std::size_t place) {
  const std::string number = std::to_string(place);
  at = writeText(writeText(at, ","), number);
  for (const float figure : {t.topDepth, t.length, static_cast<float>(t.sizeEighths / 8.0)}) {
    *at++ = ',';
    at = writeShortestFloat(at, figure);
  }
  at = writeText(at, t.kind == RodKind::fiberglass  ? ",fiberglass"
                     : t.kind == RodKind::sinkerBar ? ",sinker"
                                                    : ",steel");
  for (const float figure : {t.maximumStress, t.minimumStress}) {
    *at++ = ',';
    at = writeShortestFloat(at, figure);
  }
  *at++ = ',';
  if (t.loading) at = writeShortestFloat(at, *t.loading);
  return at;
}

}  // namespace

// The figures are written straight into one string sized for the longest text of each, which is
// then cut to what was written: appending some 2,500 short texts one by one cost a third as much
// again as writing them, and a buffer of its own another copy.
std::string composeCardCsv(const WaveResult& r) {
  const std::vector<CardPoint> points = cardAtWholeDegrees(r.card);
  std::string csv;
  csv.resize(cardColumns.size() + 1 + points.size() * cardFigures * figureRoom +
             shortestFloatMaxLength);
  char* const start = csv.data();
  char* at = writeText(start, cardColumns);
  *at++ = '\n';
  for (const CardPoint& p : points) {
    at = writePoint(at, p);
    *at++ = '\n';
  }
  csv.resize(static_cast<std::size_t>(at - start));
  return csv;
}

std::string composeCardCsvWithTapers(const WaveResult& r) {
  const std::vector<CardPoint> points = cardAtWholeDegrees(r.card);
  const std::size_t rows = std::max(points.size(), r.tapers.size());
  // A taper's place, its material and its separators take less room than three figures.
  std::string csv;
  csv.resize(cardColumns.size() + taperColumns.size() + 1 +
             rows * (cardFigures + taperFields + 3) * figureRoom + shortestFloatMaxLength);
  char* const start = csv.data();
  char* at = writeText(writeText(start, cardColumns), taperColumns);
  *at++ = '\n';
  for (std::size_t i = 0; i < rows; ++i) {
    at = i < points.size() ? writePoint(at, points[i]) : writeText(at, ",,,,,,");
    at = i < r.tapers.size() ? writeTaper(at, r.tapers[i], i + 1) : writeText(at, ",,,,,,,,");
    *at++ = '\n';
  }
  csv.resize(static_cast<std::size_t>(at - start));
  return csv;
}

}  // namespace rodpump
