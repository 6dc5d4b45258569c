#include "cards/card_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cards/sheet_text.h"
#include "design/well_inputs.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

using sheet_text::appendFixed;
using sheet_text::fixed;
using sheet_text::shortest;

// Points of a curve as SVG writes them, "x,y " each, one decimal.
// They are written into a block on the stack, with room for the longest pair, and the block
// appended whenever it is nearly full: hundreds of points a curve.
void appendPoints(std::string& svg, const std::vector<std::pair<double, double>>& points) {
  constexpr std::size_t pairRoom = 2 * sheet_text::fixedRoom + 2;
  char block[8 * pairRoom];
  char* at = block;
  for (const auto& [x, y] : points) {
    if (static_cast<std::size_t>(block + sizeof block - at) < pairRoom) {
      svg.append(block, at);
      at = block;
    }
    at = sheet_text::writeFixed(at, x, 1);
    *at++ = ',';
    at = sheet_text::writeFixed(at, y, 1);
    *at++ = ' ';
  }
  svg.append(block, at);
}

// A whole number with thousands separated by commas, for the title and the tick labels.
std::string grouped(double value) {
  const std::string digits = fixed(std::fabs(value), 0);
  std::string text = value < 0 && digits != "0" ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// A tick's number: whole and grouped, or with as many decimals as a step below one asks for.
std::string tickText(double value, double step) {
  if (step >= 1) return grouped(value);
  return fixed(value, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

void appendMarkupEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

// The number of characters a reader sees in escaped UTF-8 text: an entity is one, a multibyte
// sequence is one.
std::size_t shownLength(std::string_view escaped) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const auto c = static_cast<unsigned char>(escaped[i]);
    if (c == '&') {
      const std::size_t end = escaped.find(';', i);
      if (end != std::string_view::npos) i = end;
    }
    if ((c & 0xc0) != 0x80) ++n;
  }
  return n;
}

// The sheet's font, DejaVu Sans or the like: a character is at most about 0.62 em wide on
// average over a label, and a line reaches 0.76 em above its baseline and 0.24 em below.
constexpr double characterWidth = 0.62;
constexpr double ascent = 0.76;
constexpr double descent = 0.24;
constexpr double fontSize = 13;

double textWidth(std::string_view escaped, double size = fontSize) {
  return static_cast<double>(shownLength(escaped)) * characterWidth * size;
}

// The box of a text `width` wide anchored at (x, y).
SheetBox boxOfText(double x, double y, double width, const char* anchor, double size = fontSize) {
  const double left = std::string_view(anchor) == "end"      ? x - width
                      : std::string_view(anchor) == "middle" ? x - width / 2
                                                             : x;
  return {left, y - ascent * size, left + width, y + descent * size};
}

SheetBox textBox(double x, double y, std::string_view escaped, const char* anchor,
                 double size = fontSize) {
  return boxOfText(x, y, textWidth(escaped, size), anchor, size);
}

SheetLabel makeLabel(std::string escaped, double x, double y, const char* anchor, const char* role,
                     std::string attributes = {}, double size = fontSize) {
  SheetLabel label;
  label.box = textBox(x, y, escaped, anchor, size);
  label.text = std::move(escaped);
  label.x = x;
  label.y = y;
  label.anchor = anchor;
  label.role = role;
  label.attributes = std::move(attributes);
  return label;
}

struct Point {
  double x, y;
};
using Segment = std::pair<Point, Point>;

bool overlaps(const SheetBox& a, const SheetBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether a segment passes through a box (Liang-Barsky clipping).
bool crosses(const Segment& s, const SheetBox& b) {
  const double dx = s.second.x - s.first.x, dy = s.second.y - s.first.y;
  double enter = 0, leave = 1;
  const std::array<std::pair<double, double>, 4> edges = {{{-dx, s.first.x - b.left},
                                                           {dx, b.right - s.first.x},
                                                           {-dy, s.first.y - b.top},
                                                           {dy, b.bottom - s.first.y}}};
  for (const auto& [p, q] : edges) {
    if (p == 0) {
      if (q < 0) return false;
    } else if (p < 0) {
      enter = std::max(enter, q / p);
    } else {
      leave = std::min(leave, q / p);
    }
  }
  return enter <= leave;
}

SheetBox grown(const SheetBox& b, double by) {
  return {b.left - by, b.top - by, b.right + by, b.bottom + by};
}

// What a label inside a plot must keep clear of.  A plot's cards are hundreds of short
// segments, and a label tries hundreds of spots before one is clear, so the segments are also
// kept by the cells of a coarse grid over the sheet that their extents reach: a segment that
// passes through a box shares a point with it, and that point's cell holds both, so only the
// segments of the cells the box reaches need the exact test.
class Obstacles {
 public:
  std::vector<SheetBox> boxes;  // arrows, markers and the labels already placed

  // A little room beyond the box for the width of the drawn lines.
  static constexpr double margin = 3;

  bool clear(const SheetBox& box) const {
    const SheetBox room = grown(box, margin);
    for (const SheetBox& b : boxes)
      if (overlaps(b, room)) return false;
    if (!isFinite(room)) {
      for (const Segment& s : segments_)
        if (crosses(s, room)) return false;
      return true;
    }
    if (cellStart_.empty() || indexed_ != segments_.size()) index();
    for (const int i : anywhere_)
      if (crosses(segments_[i], room)) return false;
    const int firstColumn = column(room.left), lastColumn = column(room.right);
    const int firstRow = row(room.top), lastRow = row(room.bottom);
    for (int r = firstRow; r <= lastRow; ++r)
      for (int c = firstColumn; c <= lastColumn; ++c)
        for (int k = cellStart_[cell(c, r)]; k < cellStart_[cell(c, r) + 1]; ++k)
          if (crosses(segments_[cellSegments_[k]], room)) return false;
    return true;
  }
  void addSegment(const Segment& s) { segments_.push_back(s); }
  void addClosedCurve(const std::vector<std::pair<double, double>>& curve) {
    addOpenCurve(curve);
    if (curve.size() > 1)
      addSegment(
          {{curve.back().first, curve.back().second}, {curve.front().first, curve.front().second}});
  }
  void addOpenCurve(const std::vector<std::pair<double, double>>& curve) {
    segments_.reserve(segments_.size() + curve.size() + 1);
    for (std::size_t i = 0; i + 1 < curve.size(); ++i)
      addSegment({{curve[i].first, curve[i].second}, {curve[i + 1].first, curve[i + 1].second}});
    if (curve.size() == 1)
      addSegment({{curve[0].first, curve[0].second}, {curve[0].first, curve[0].second}});
  }

 private:
  // Cells of 40 px over the 1200 x 980 sheet; anything beyond its edges falls in the edge cells.
  static constexpr double cellSize = 40;
  static constexpr int columns = 30, rows = 25;
  static bool isFinite(const SheetBox& b) {
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
           std::isfinite(b.bottom);
  }
  static int index(double at, int count) {
    return static_cast<int>(std::clamp(std::floor(at / cellSize), 0.0, count - 1.0));
  }
  static int column(double x) { return index(x, columns); }
  static int row(double y) { return index(y, rows); }
  static std::size_t cell(int c, int r) { return static_cast<std::size_t>(r) * columns + c; }
  static SheetBox extent(const Segment& s) {
    return {std::min(s.first.x, s.second.x), std::min(s.first.y, s.second.y),
            std::max(s.first.x, s.second.x), std::max(s.first.y, s.second.y)};
  }

  // The cells a box reaches: its first and last column and row.
  struct CellSpan {
    int firstColumn, lastColumn, firstRow, lastRow;
  };
  static CellSpan spanOf(const SheetBox& e) {
    return {column(e.left), column(e.right), row(e.top), row(e.bottom)};
  }

  // Every segment under each cell its extent reaches, the cells' lists one after the other:
  // counted, then filled.  Each segment's cells are worked out once, for both passes.
  void index() const {
    cellStart_.assign(static_cast<std::size_t>(columns) * rows + 1, 0);
    anywhere_.clear();
    std::vector<CellSpan> spans(segments_.size());
    auto eachCell = [](const CellSpan& span, auto&& visit) {
      for (int r = span.firstRow; r <= span.lastRow; ++r)
        for (int c = span.firstColumn; c <= span.lastColumn; ++c) visit(cell(c, r));
    };
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const SheetBox e = extent(segments_[i]);
      if (!isFinite(e)) {
        // No cell: such a segment is tested against every box.
        spans[i] = {0, -1, 0, -1};
        anywhere_.push_back(static_cast<int>(i));
        continue;
      }
      spans[i] = spanOf(e);
      eachCell(spans[i], [&](std::size_t k) { ++cellStart_[k + 1]; });
    }
    for (std::size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
    cellSegments_.resize(static_cast<std::size_t>(cellStart_.back()));
    std::vector<int> filled(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < segments_.size(); ++i)
      eachCell(spans[i], [&](std::size_t k) { cellSegments_[filled[k]++] = static_cast<int>(i); });
    indexed_ = segments_.size();
  }

  std::vector<Segment> segments_;  // the cards and the dashed levels
  // The index, built when a box is first tested after segments were added.
  mutable std::size_t indexed_ = 0;
  mutable std::vector<int> cellStart_, cellSegments_;
  mutable std::vector<int> anywhere_;  // segments with an end not on the sheet's plane
};

// An axis from `low` to `high` in steps of 1, 2 or 5 times a power of ten, about six of them.
struct Axis {
  double low, high, step;
};
Axis niceAxis(double low, double high) {
  if (!(high > low)) high = low + 1;
  const double raw = (high - low) / 6;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

constexpr const char* levelColour = "#c0392b";
constexpr const char* cardColour = "#1f4e9c";
constexpr const char* ratingColour = "#b9770e";

// One plot: a frame, ticks and labels on both axes, the closed card with its arrows and marker,
// and any dashed levels.  Shapes go straight into the sheet; labels into the layout, drawn last.
class Plot {
 public:
  Plot(const char* role, double left, double top, double width, double height, Axis x, Axis y)
      : role_(role), left_(left), top_(top), width_(width), height_(height), x_(x), y_(y) {}

  double px(double x) const { return left_ + (x - x_.low) / (x_.high - x_.low) * width_; }
  double py(double y) const { return top_ + height_ - (y - y_.low) / (y_.high - y_.low) * height_; }
  SheetBox inside() const { return {left_, top_, left_ + width_, top_ + height_}; }

  void frame(std::string& svg, CardSheetLayout& layout, std::string_view title,
             std::string_view xLabel, std::string_view yLabel) const {
    svg += "<rect x='" + fixed(left_, 1) + "' y='" + fixed(top_, 1) + "' width='" +
           fixed(width_, 1) + "' height='" + fixed(height_, 1) +
           "' fill='none' stroke='#444' stroke-width='1'/>\n";
    for (double x = x_.low; x <= x_.high + x_.step / 2; x += x_.step) {
      const std::string at = fixed(px(x), 1);
      line(svg, at, fixed(top_ + height_, 1), at, fixed(top_ + height_ + 5, 1), "#444");
      line(svg, at, fixed(top_, 1), at, fixed(top_ + height_, 1), "#ddd");
      layout.labels.push_back(
          makeLabel(tickText(x, x_.step), px(x), top_ + height_ + 20, "middle", "tick"));
    }
    for (double y = y_.low; y <= y_.high + y_.step / 2; y += y_.step) {
      const std::string at = fixed(py(y), 1);
      line(svg, fixed(left_ - 5, 1), at, fixed(left_, 1), at, "#444");
      line(svg, fixed(left_, 1), at, fixed(left_ + width_, 1), at, "#ddd");
      layout.labels.push_back(makeLabel(tickText(y, y_.step), left_ - 8, py(y) + 4, "end", "tick"));
    }
    layout.labels.push_back(makeLabel(std::string(title), left_ + width_ / 2, top_ - 10, "middle",
                                      "plot-title", "font-weight='bold'"));
    layout.labels.push_back(
        makeLabel(std::string(xLabel), left_ + width_ / 2, top_ + height_ + 42, "middle", "axis"));
    // The load axis's label reads upwards; its box stands on end.
    const double middle = top_ + height_ / 2;
    const double side = left_ - 62;
    SheetLabel y =
        makeLabel(std::string(yLabel), side, middle, "middle", "axis",
                  "transform='rotate(-90 " + fixed(side, 1) + " " + fixed(middle, 1) + ")'");
    const double half = (y.box.right - y.box.left) / 2;
    y.box = {side - ascent * fontSize, middle - half, side + descent * fontSize, middle + half};
    layout.labels.push_back(std::move(y));
  }

  std::vector<std::pair<double, double>> curve(const std::vector<CardPoint>& card,
                                               bool surface) const {
    std::vector<std::pair<double, double>> points;
    points.reserve(card.size());
    for (const CardPoint& p : card)
      points.emplace_back(surface ? px(p.polishedRodPosition) : px(p.plungerPosition),
                          surface ? py(p.polishedRodLoad) : py(p.pumpLoad));
    return points;
  }

  void level(std::string& svg, double y, const char* role = "level",
             const char* colour = levelColour) const {
    const std::string at = fixed(py(y), 1);
    svg += "<line class='" + std::string(role) + "' x1='" + fixed(left_, 1) + "' y1='" + at +
           "' x2='" + fixed(left_ + width_, 1) + "' y2='" + at + "' stroke='" + colour +
           "' stroke-width='1.5' stroke-dasharray='8 5'/>\n";
  }
  // A solid line across the plot where the value is zero, darker than the grid.
  void zeroLine(std::string& svg) const {
    const std::string at = fixed(py(0), 1);
    svg += "<line class='zero' x1='" + fixed(left_, 1) + "' y1='" + at + "' x2='" +
           fixed(left_ + width_, 1) + "' y2='" + at + "' stroke='#444' stroke-width='1'/>\n";
  }
  Segment levelSegment(double y) const { return {{left_, py(y)}, {left_ + width_, py(y)}}; }

  // The label of a dashed level: just above or below its line, as far right as the cards
  // leave room for.
  SheetLabel levelLabel(double y, std::string text, const Obstacles& obstacles,
                        const char* colour = levelColour) const {
    const double at = py(y);
    std::vector<std::pair<double, double>> candidates;
    // Right at the line first, then a line of text or more away from it when the cards
    // leave no room there.
    for (const double away : {0.0, 16.0, 32.0, 48.0, 64.0})
      for (const double baseline : {at - 5 - away, at + 5 + ascent * fontSize + away})
        for (double right = left_ + width_ - 4; right > left_; right -= 8)
          candidates.emplace_back(right, baseline);
    return placeInside(std::move(text), candidates, "end", "level", obstacles,
                       std::string("fill='") + colour + "'");
  }

  // The marker's label: next to the marker, at the nearest of a ring of spots around it that
  // the cards leave room for; never farther off than a few of its own lines, where it would read
  // as belonging to something else.
  SheetLabel markerLabel(Point marker, std::string text, const Obstacles& obstacles,
                         const char* role = "marker") const {
    std::vector<std::pair<double, double>> candidates;
    const double width = static_cast<double>(text.size()) * characterWidth * fontSize;
    constexpr int directions = 32;
    std::array<double, directions> cosine, sine;
    for (int k = 0; k < directions; ++k) {
      const double angle = k * 2 * M_PI / directions;
      cosine[k] = std::cos(angle);
      sine[k] = std::sin(angle);
    }
    const std::array distances = {10.0, 15.0, 20.0, 25.0, 30.0,  35.0,  40.0,  50.0,
                                  60.0, 70.0, 80.0, 95.0, 110.0, 130.0, 150.0, 175.0};
    candidates.reserve(distances.size() * directions);
    for (const double distance : distances)
      for (int k = 0; k < directions; ++k) {
        // The box's middle at the given distance and direction from the marker.
        const double cx = marker.x + cosine[k] * (distance + width / 2);
        const double cy = marker.y - sine[k] * (distance + fontSize / 2);
        candidates.emplace_back(cx - width / 2, cy + (ascent - descent) * fontSize / 2);
      }
    return placeInside(std::move(text), candidates, "start", role, obstacles,
                       std::string("fill='") + cardColour + "'");
  }

 private:
  static void line(std::string& svg, std::string_view x1, std::string_view y1, std::string_view x2,
                   std::string_view y2, std::string_view stroke) {
    svg.append("<line x1='").append(x1).append("' y1='").append(y1).append("' x2='").append(x2);
    svg.append("' y2='").append(y2).append("' stroke='").append(stroke).append("'/>\n");
  }

  // The first candidate whose box is inside the frame and clear of everything; the first one
  // inside the frame when none is.
  SheetLabel placeInside(std::string text, const std::vector<std::pair<double, double>>& at,
                         const char* anchor, const char* role, const Obstacles& obstacles,
                         std::string attributes) const {
    const SheetBox frame = grown(inside(), -2);
    std::size_t chosen =
        at.size();  // the first candidate inside the frame, for want of a clear one
    const double width = textWidth(text);
    for (std::size_t i = 0; i < at.size(); ++i) {
      const SheetBox b = boxOfText(at[i].first, at[i].second, width, anchor);
      if (b.left < frame.left || b.right > frame.right || b.top < frame.top ||
          b.bottom > frame.bottom)
        continue;
      if (obstacles.clear(b)) {
        chosen = i;
        break;
      }
      if (chosen == at.size()) chosen = i;
    }
    const auto [x, y] = at[chosen == at.size() ? 0 : chosen];
    SheetLabel label = makeLabel(std::move(text), x, y, anchor, role, std::move(attributes));
    label.inPlot = true;
    return label;
  }

 public:
  const char* role_;

 private:
  double left_, top_, width_, height_;
  Axis x_, y_;
};

// The card point at a crank angle of the whole-degree card, wrapping around the stroke.
std::pair<double, double> curveAt(const std::vector<std::pair<double, double>>& curve, int degree) {
  return curve[static_cast<std::size_t>(((degree % 360) + 360) % 360)];
}

// The degrees where the arrows go: a third and two thirds of the way along the card's position
// axis up the stroke from its lowest point to its highest, and three quarters and a quarter of
// the way on the way down, so that where both strokes run along the same line (a pump card's
// top while a part-filled barrel's plunger falls to the liquid) the arrows stay apart.  Fixed crank
// angles will not do: a plunger stands still while the rods stretch, and on a short stroke of long
// rods that pause takes up most of each half of the crank's turn.
std::array<int, 4> travelDegrees(const std::vector<std::pair<double, double>>& wholeDegrees) {
  int lowest = 0, highest = 0;
  for (int d = 1; d < 360; ++d) {
    if (curveAt(wholeDegrees, d).first < curveAt(wholeDegrees, lowest).first) lowest = d;
    if (curveAt(wholeDegrees, d).first > curveAt(wholeDegrees, highest).first) highest = d;
  }
  const double low = curveAt(wholeDegrees, lowest).first;
  const double span = curveAt(wholeDegrees, highest).first - low;
  // The first degree after `start` whose position has passed the given share of the travel.
  auto passing = [&](int start, double share, bool up) {
    for (int away = 1; away < 360; ++away) {
      const double x = curveAt(wholeDegrees, start + away).first;
      if (up ? x >= low + share * span : x <= low + share * span) return (start + away) % 360;
    }
    return start;
  };
  return {passing(lowest, 1.0 / 3, true), passing(lowest, 2.0 / 3, true),
          passing(highest, 3.0 / 4, false), passing(highest, 1.0 / 4, false)};
}

// Arrowheads along a card in its direction of travel, two on each stroke away from its ends,
// where the two strokes run apart and the card moves along its position axis, and a marker at the
// bottom of the stroke, where the upstroke starts.
void drawTravel(std::string& svg, CardSheetLayout& layout, Obstacles& obstacles,
                const std::vector<std::pair<double, double>>& wholeDegrees) {
  if (wholeDegrees.size() != 360) return;
  constexpr double length = 14, halfWidth = 6;
  for (const int degree : travelDegrees(wholeDegrees)) {
    const auto [x, y] = curveAt(wholeDegrees, degree);
    const auto [xb, yb] = curveAt(wholeDegrees, degree - 4);
    const auto [xa, ya] = curveAt(wholeDegrees, degree + 4);
    const double dx = xa - xb, dy = ya - yb, norm = std::hypot(dx, dy);
    if (!(norm > 1e-9)) continue;
    const double ux = dx / norm, uy = dy / norm;
    const Point tip{x + ux * length / 2, y + uy * length / 2};
    const Point left{x - ux * length / 2 - uy * halfWidth, y - uy * length / 2 + ux * halfWidth};
    const Point right{x - ux * length / 2 + uy * halfWidth, y - uy * length / 2 - ux * halfWidth};
    svg += "<polygon class='arrow' fill='" + std::string(cardColour) + "' points='" +
           fixed(tip.x, 1) + "," + fixed(tip.y, 1) + " " + fixed(left.x, 1) + "," +
           fixed(left.y, 1) + " " + fixed(right.x, 1) + "," + fixed(right.y, 1) + "'/>\n";
    const SheetBox box{std::min({tip.x, left.x, right.x}), std::min({tip.y, left.y, right.y}),
                       std::max({tip.x, left.x, right.x}), std::max({tip.y, left.y, right.y})};
    layout.arrows.push_back(box);
    obstacles.boxes.push_back(box);
  }
  const auto [x, y] = wholeDegrees.front();
  svg += "<circle class='upstroke-start' cx='" + fixed(x, 1) + "' cy='" + fixed(y, 1) +
         "' r='5' fill='white' stroke='" + cardColour + "' stroke-width='2.5'/>\n";
  const SheetBox marker{x - 6, y - 6, x + 6, y + 6};
  layout.arrows.push_back(marker);
  obstacles.boxes.push_back(marker);
}

void writeLabel(std::string& svg, const SheetLabel& label, double size = fontSize) {
  svg += "<text class='" + std::string(label.role) + "' x='" + fixed(label.x, 1) + "' y='" +
         fixed(label.y, 1) + "' text-anchor='" + label.anchor + "'";
  if (size != fontSize) svg += " font-size='" + fixed(size, 0) + "'";
  if (!label.attributes.empty()) svg += " " + label.attributes;
  svg += ">" + label.text + "</text>\n";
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
  svg +=
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='" +
      height + "' viewBox='0 0 1200 " + height +
      "' font-family='DejaVu Sans, Arial, sans-serif' font-size='13'>\n"
      "<rect width='1200' height='" +
      height + "' fill='white'/>\n";
  std::string title = "Well ";
  title += xmlText(visible(id));
  title += ": predicted dynamometer cards";
  svg +=
      "<text class='title' x='600' y='30' text-anchor='middle' font-size='18' "
      "font-weight='bold'>" +
      title + "</text>\n";
  svg += "<text x='600' y='56' text-anchor='middle' fill='" + std::string(cardColour) +
         "'>Wave equation: peak " + grouped(r.peakLoad) + " lb, minimum " + grouped(r.minimumLoad) +
         " lb, peak torque " + grouped(r.peakTorque) + " in-lb, PRHP " +
         fixed(r.polishedRodHorsepower, 2) + " hp, net stroke " + fixed(r.netPlungerStroke, 1) +
         " in</text>\n";
  svg += "<text x='600' y='78' text-anchor='middle' fill='" + std::string(levelColour) + "'>" +
         (withRp11l
              ? "RP 11L: peak " + grouped(rp11l.peakLoad) + " lb, minimum " +
                    grouped(rp11l.minimumLoad) + " lb, peak torque " + grouped(rp11l.peakTorque) +
                    " in-lb, PRHP " + shortest(rp11l.polishedRodHorsepower) +
                    " hp, plunger stroke " + fixed(rp11l.plungerStroke, 1) + " in"
              : std::string("RP 11L: not calculated (a rod string without a rod number)")) +
         "</text>\n";
  svg += "<text class='balance' x='600' y='100' text-anchor='middle' fill='" +
         std::string(cardColour) + "'>" + balanceLine(wave, r) + "</text>\n";

  surface.frame(svg, layout, "Surface card", "Polished-rod position (in)",
                "Polished-rod load (lb)");
  pump.frame(svg, layout, "Pump card", "Plunger position (in)", "Pump load (lb)");
  torque.frame(svg, layout, "Net gearbox torque",
               "Crank angle from the bottom of the stroke (degrees)",
               "Net torque (thousand in-lb)");
  if (withRp11l) {
    surface.level(svg, rp11l.peakLoad);
    surface.level(svg, rp11l.minimumLoad);
  }
  torque.zeroLine(svg);
  if (hasRating) torque.level(svg, rating / 1000, "rating", ratingColour);
  if (reverseRating) torque.level(svg, -rating / 1000, "rating", ratingColour);

  layout.surfaceCurve = surface.curve(r.card, true);
  layout.pumpCurve = pump.curve(r.card, false);
  const std::vector<CardPoint> wholeDegrees = cardAtWholeDegrees(r.card);
  const std::vector<std::pair<double, double>> torqueValues =
      torqueOverStroke(r.card, wholeDegrees);
  for (const auto& [angle, value] : torqueValues)
    layout.torqueCurve.emplace_back(torque.px(angle), torque.py(value));
  Obstacles surfaceObstacles, pumpObstacles, torqueObstacles;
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

  auto drawCard = [&](const Plot& plot, const std::vector<std::pair<double, double>>& points,
                      Obstacles& obstacles, bool isSurface) {
    svg += "<g class='" + std::string(plot.role_) + "'>\n";
    svg += "<polygon class='card' fill='none' stroke='" + std::string(cardColour) +
           "' stroke-width='2' stroke-linejoin='round' points='";
    appendPoints(svg, points);
    svg += "'/>\n";
    drawTravel(svg, layout, obstacles, plot.curve(wholeDegrees, isSurface));
    svg += "</g>\n";
  };
  drawCard(surface, layout.surfaceCurve, surfaceObstacles, true);
  drawCard(pump, layout.pumpCurve, pumpObstacles, false);

  // The torque curve, and a marker where its magnitude is largest.
  svg += "<g class='" + std::string(torque.role_) + "'>\n";
  svg += "<polyline class='torque' fill='none' stroke='" + std::string(cardColour) +
         "' stroke-width='2' stroke-linejoin='round' points='";
  appendPoints(svg, layout.torqueCurve);
  svg += "'/>\n";
  std::optional<Point> peak;
  if (!torqueValues.empty()) {
    const auto highest = std::max_element(
        torqueValues.begin(), torqueValues.end(),
        [](const auto& a, const auto& b) { return std::fabs(a.second) < std::fabs(b.second); });
    peak = Point{torque.px(highest->first), torque.py(highest->second)};
    svg += "<circle class='peak-torque' cx='" + fixed(peak->x, 1) + "' cy='" + fixed(peak->y, 1) +
           "' r='5' fill='white' stroke='" + cardColour + "' stroke-width='2.5'/>\n";
    const SheetBox marker{peak->x - 6, peak->y - 6, peak->x + 6, peak->y + 6};
    layout.arrows.push_back(marker);
    torqueObstacles.boxes.push_back(marker);
  }
  svg += "</g>\n";

  // Labels inside the plots are placed one after the other, each clear of those before it.
  auto place = [&layout](Obstacles& obstacles, SheetLabel label) {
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
    const std::vector<std::pair<double, double>> surfaceStart = surface.curve(wholeDegrees, true);
    const std::vector<std::pair<double, double>> pumpStart = pump.curve(wholeDegrees, false);
    place(surfaceObstacles, surface.markerLabel({surfaceStart[0].first, surfaceStart[0].second},
                                                "upstroke starts", surfaceObstacles));
    place(pumpObstacles, pump.markerLabel({pumpStart[0].first, pumpStart[0].second},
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
    side.frame(svg, layout, "Side load on the tubing (solid) and the hole's inclination (dashed)",
               "Measured depth (ft)", "Side load (lb/ft)");
    const auto angleAt = [&](double degrees) {
      return loads.low +
             (degrees - angles.low) / (angles.high - angles.low) * (loads.high - loads.low);
    };
    svg += "<g class='side-load'>\n<polyline class='side-load' fill='none' stroke='" +
           std::string(cardColour) + "' stroke-width='2' stroke-linejoin='round' points='";
    for (const SideLoadPoint& p : r.sideLoads)
      svg += fixed(side.px(p.measuredDepth), 1) + "," + fixed(side.py(p.sideLoad), 1) + " ";
    svg += "'/>\n<polyline class='inclination' fill='none' stroke='" + std::string(levelColour) +
           "' stroke-width='1.5' stroke-dasharray='6 4' points='";
    for (const SideLoadPoint& p : r.sideLoads)
      svg += fixed(side.px(p.measuredDepth), 1) + "," + fixed(side.py(angleAt(p.inclination)), 1) +
             " ";
    svg += "'/>\n</g>\n";
    for (double a = angles.low; a <= angles.high + angles.step / 2; a += angles.step)
      layout.labels.push_back(makeLabel(tickText(a, angles.step) + "\u00b0", 1148,
                                        side.py(angleAt(a)) + 4, "start", "tick"));
  }
  layout.labels.push_back(makeLabel(std::move(line1), 600, 935 + below, "middle", "caption"));
  layout.labels.push_back(makeLabel(std::move(line2), 600, 957 + below, "middle", "caption"));

  for (const SheetLabel& label : layout.labels) writeLabel(svg, label);
  svg += "</svg>\n";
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

std::string xmlText(std::string_view text) {
  // visibleText leaves well-formed UTF-8 without controls, which XML takes, but for the two
  // noncharacters U+FFFE and U+FFFF.
  const std::string shown = visibleText(text);
  std::string out;
  out.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown.compare(i, 2, "\xef\xbf") == 0 && i + 2 < shown.size() &&
        (shown[i + 2] == '\xbe' || shown[i + 2] == '\xbf')) {
      out += shown[i + 2] == '\xbe' ? "\\xef\\xbf\\xbe" : "\\xef\\xbf\\xbf";
      i += 2;
      continue;
    }
    appendMarkupEscaped(out, std::string_view(shown).substr(i, 1));
  }
  return out;
}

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
