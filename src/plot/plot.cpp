#include "plot/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "plot/sheet_text.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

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

namespace plot {

using sheet_text::fixed;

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

double textWidth(std::string_view escaped, double size) {
  return static_cast<double>(shownLength(escaped)) * characterWidth * size;
}

SheetBox boxOfText(double x, double y, double width, const char* anchor, double size) {
  const double left = std::string_view(anchor) == "end"      ? x - width
                      : std::string_view(anchor) == "middle" ? x - width / 2
                                                             : x;
  return {left, y - ascent * size, left + width, y + descent * size};
}

SheetLabel makeLabel(std::string escaped, double x, double y, const char* anchor, const char* role,
                     std::string attributes, double size) {
  SheetLabel label;
  label.box = boxOfText(x, y, textWidth(escaped, size), anchor, size);
  label.text = std::move(escaped);
  label.x = x;
  label.y = y;
  label.anchor = anchor;
  label.role = role;
  label.attributes = std::move(attributes);
  return label;
}

bool overlaps(const SheetBox& a, const SheetBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Liang-Barsky clipping of the segment to the box.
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

std::string grouped(double value) {
  char digits[sheet_text::fixedRoom];
  const std::string_view whole(digits,
                               sheet_text::writeFixed(digits, std::fabs(value), 0) - digits);
  std::string text;
  text.reserve(whole.size() + whole.size() / 3 + 1);
  if (value < 0 && whole != "0") text += '-';
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  return text;
}

namespace {

// Fixed point writes the ticks of steps from a millionth up and of numbers below 10^15; beyond,
// they are written in powers of ten.
constexpr double smallestFixedStep = 1e-6;
constexpr double largestFixedNumber = 1e15;

// The largest number an axis reaches.
constexpr double largestEnd = 1e307;

}  // namespace

Ticks Axis::ticks() const {
  Ticks at;
  if (!(step > 0) || !std::isfinite(low) || !std::isfinite(high)) {
    at.push(low);
    at.push(high);
    return at;
  }
  // The steps are added one to the next, as the sheets always drew them.
  for (double x = low; x <= high + step / 2 && at.size() < Ticks::most; x += step) at.push(x);
  return at;
}

std::string Axis::text(double value) const {
  // A tick the steps' rounding left a hair off zero is zero, without a sign.
  if (std::fabs(value) < step * 1e-6) value = 0;
  const double largest = std::max(std::fabs(low), std::fabs(high));
  if (step >= smallestFixedStep && largest < largestFixedNumber) {
    if (step >= 1) return grouped(value);
    return fixed(value, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  }
  // Enough digits of the mantissa to tell a step from the next.
  const double apart = std::floor(std::log10(largest)) - std::floor(std::log10(step));
  const int digits = std::isfinite(apart) ? static_cast<int>(std::clamp(apart, 0.0, 16.0)) : 0;
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value,
                            std::chars_format::scientific, digits)
                  .ptr;
  return std::string(buffer, end);
}

Axis niceAxis(double low, double high) {
  if (!std::isfinite(low)) low = std::isfinite(high) ? high : 0;
  if (!std::isfinite(high)) high = low;
  // Beyond, an axis's ends on whole steps would not be doubles.
  low = std::clamp(low, -largestEnd, largestEnd);
  high = std::clamp(high, -largestEnd, largestEnd);
  if (high < low) std::swap(low, high);
  if (!(high > low)) {
    // A value alone: a tenth of it either side, or a unit about zero.
    if (low == 0) {
      high = 1;
    } else {
      const double around = std::fabs(low) / 10;
      high = low + around;
      low -= around;
    }
  }
  // A span a double cannot step through in some dozen steps is widened about its middle.
  const double largest = std::max(std::fabs(low), std::fabs(high));
  if (high - low < 1e-9 * largest) {
    const double middle = low / 2 + high / 2;
    low = middle - 5e-10 * largest;
    high = middle + 5e-10 * largest;
  }
  const double span = std::isfinite(high - low) ? high - low : high / 2 - low / 2;
  const double raw = std::isfinite(high - low) ? span / 6 : span / 3;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

namespace {

// The grid's cell along one axis of a point there, the edge cells holding all beyond them.
int cellOf(double at, double cellSize, int count) {
  // Clamped first, the quotient is truncated as it would be floored.
  return static_cast<int>(std::clamp(at / cellSize, 0.0, count - 1.0));
}

bool isFinite(const SheetBox& b) {
  return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) &&
         std::isfinite(b.bottom);
}

}  // namespace

bool LabelSpace::runCrosses(const Run& run, const SheetBox& box) const {
  // Edges included, as a segment touching the box crosses it.
  if (run.extent.left > box.right || box.left > run.extent.right || run.extent.top > box.bottom ||
      box.top > run.extent.bottom)
    return false;
  for (std::size_t i = run.first; i < run.last; ++i) {
    const Segment& s = segments_[i];
    if (run.slack > 0 && (std::max(s.first.x, s.second.x) + run.slack < box.left ||
                          std::min(s.first.x, s.second.x) - run.slack > box.right ||
                          std::max(s.first.y, s.second.y) + run.slack < box.top ||
                          std::min(s.first.y, s.second.y) - run.slack > box.bottom))
      continue;
    if (crosses(s, box)) return true;
  }
  return false;
}

bool LabelSpace::clear(const SheetBox& box) const {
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
    if (runCrosses(runs_[i], room)) return false;
  const int firstColumn = cellOf(room.left, cellSize, columns),
            lastColumn = cellOf(room.right, cellSize, columns);
  const int firstRow = cellOf(room.top, cellSize, rows),
            lastRow = cellOf(room.bottom, cellSize, rows);
  for (int r = firstRow; r <= lastRow; ++r)
    for (int c = firstColumn; c <= lastColumn; ++c) {
      const std::size_t cell = static_cast<std::size_t>(r) * columns + c;
      for (int k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k)
        if (runCrosses(runs_[cellRuns_[k]], room)) return false;
    }
  return true;
}

void LabelSpace::addClosedCurve(const Curve& curve) {
  addOpenCurve(curve);
  if (curve.size() > 1)
    addSegment(
        {{curve.back().first, curve.back().second}, {curve.front().first, curve.front().second}});
}

void LabelSpace::addOpenCurve(const Curve& curve) {
  segments_.reserve(segments_.size() + curve.size() + 1);
  for (std::size_t i = 0; i + 1 < curve.size(); ++i)
    segments_.emplace_back(Point{curve[i].first, curve[i].second},
                           Point{curve[i + 1].first, curve[i + 1].second});
  if (curve.size() == 1)
    addSegment({{curve[0].first, curve[0].second}, {curve[0].first, curve[0].second}});
}

// Every run under each cell its extent reaches, the cells' lists one after the other: counted,
// then filled.  Each run's cells are worked out once, for both passes.
void LabelSpace::index() const {
  struct CellSpan {
    int firstColumn, lastColumn, firstRow, lastRow;
  };
  cellStart_.assign(static_cast<std::size_t>(columns) * rows + 1, 0);
  anywhere_.clear();
  runs_.clear();
  const std::size_t n = segments_.size();
  runs_.reserve((n + runLength - 1) / runLength);
  for (std::size_t first = 0; first < n; first += runLength) {
    const std::size_t last = std::min(n, first + runLength);
    SheetBox e{segments_[first].first.x, segments_[first].first.y, segments_[first].first.x,
               segments_[first].first.y};
    // x - x is 0 for every finite x and NaN for an infinite one or NaN, which the sum keeps.
    double offPlane = 0;
    for (std::size_t i = first; i < last; ++i)
      for (const Point& p : {segments_[i].first, segments_[i].second}) {
        e.left = std::min(e.left, p.x);
        e.top = std::min(e.top, p.y);
        e.right = std::max(e.right, p.x);
        e.bottom = std::max(e.bottom, p.y);
        offPlane += (p.x - p.x) + (p.y - p.y);
      }
    double slack = 0;
    if (offPlane != 0) {
      // Lost to min and max, a NaN end: such a run is tested against every box, its segments
      // one by one, as is one with an end off the sheet's plane.
      e = {-INFINITY, -INFINITY, INFINITY, INFINITY};
      anywhere_.push_back(static_cast<int>(runs_.size()));
    } else {
      // The exact test's quotients are off by a few parts in 10^16 at most: a segment ending
      // short of a box's edge by a billionth of its coordinates' size is found clear of it by
      // the exact test as well.
      slack = 1e-9 * (1 + std::max({std::fabs(e.left), std::fabs(e.top), std::fabs(e.right),
                                    std::fabs(e.bottom)}));
      e = grown(e, slack);
    }
    runs_.push_back({e, slack, first, last});
  }
  std::vector<CellSpan> spans(runs_.size());
  auto eachCell = [](const CellSpan& span, auto&& visit) {
    for (int r = span.firstRow; r <= span.lastRow; ++r)
      for (int c = span.firstColumn; c <= span.lastColumn; ++c)
        visit(static_cast<std::size_t>(r) * columns + c);
  };
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const SheetBox& e = runs_[i].extent;
    if (!isFinite(e)) {
      spans[i] = {0, -1, 0, -1};
      continue;
    }
    spans[i] = {cellOf(e.left, cellSize, columns), cellOf(e.right, cellSize, columns),
                cellOf(e.top, cellSize, rows), cellOf(e.bottom, cellSize, rows)};
    eachCell(spans[i], [&](std::size_t k) { ++cellStart_[k + 1]; });
  }
  for (std::size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
  cellRuns_.resize(static_cast<std::size_t>(cellStart_.back()));
  std::vector<int> filled(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < runs_.size(); ++i)
    eachCell(spans[i], [&](std::size_t k) { cellRuns_[filled[k]++] = static_cast<int>(i); });
  indexed_ = n;
}

// The points are written into a block on the stack, with room for the longest pair, and the
// block appended whenever it is nearly full: hundreds of points a curve.
void appendPoints(std::string& svg, const Curve& points) {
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

void drawCurve(std::string& svg, const Curve& points, std::string_view role,
               std::string_view colour, bool closed) {
  svg.append(closed ? "<polygon class='" : "<polyline class='")
      .append(role)
      .append("' fill='none' stroke='")
      .append(colour)
      .append("' stroke-width='2' stroke-linejoin='round' points='");
  appendPoints(svg, points);
  svg += "'/>\n";
}

void writeLabel(std::string& svg, const SheetLabel& label, double size) {
  svg.append("<text class='").append(label.role).append("' x='");
  sheet_text::appendFixed(svg, label.x, 1);
  svg.append("' y='");
  sheet_text::appendFixed(svg, label.y, 1);
  svg.append("' text-anchor='").append(label.anchor).append("'");
  if (size != fontSize) {
    svg.append(" font-size='");
    sheet_text::appendFixed(svg, size, 0);
    svg.append("'");
  }
  if (!label.attributes.empty()) svg.append(" ").append(label.attributes);
  svg.append(">").append(label.text).append("</text>\n");
}

std::vector<std::string> wrapped(const std::vector<std::string>& pieces, std::string_view separator,
                                 double width, double size) {
  std::vector<std::string> lines;
  const std::string_view atBreak = separator.substr(0, separator.find_last_not_of(' ') + 1);
  for (const std::string& piece : pieces) {
    if (!lines.empty()) {
      std::string longer = lines.back();
      longer.append(separator).append(piece);
      if (textWidth(longer, size) <= width) {
        lines.back() = std::move(longer);
        continue;
      }
      lines.back().append(atBreak);
    }
    lines.push_back(piece);
  }
  return lines;
}

void openSheet(std::string& svg, std::string_view width, std::string_view height) {
  svg.append("<?xml version='1.0' encoding='UTF-8'?>\n<svg xmlns='http://www.w3.org/2000/svg' ")
      .append("width='")
      .append(width)
      .append("' height='")
      .append(height)
      .append("' viewBox='0 0 ")
      .append(width)
      .append(" ")
      .append(height)
      .append("' font-family='DejaVu Sans, Arial, sans-serif' font-size='13'>\n")
      .append("<rect width='")
      .append(width)
      .append("' height='")
      .append(height)
      .append("' fill='white'/>\n");
}

void closeSheet(std::string& svg, const std::vector<SheetLabel>& labels) {
  for (const SheetLabel& label : labels) writeLabel(svg, label);
  svg += "</svg>\n";
}

void titleLine(std::string& svg, double x, double y, std::string_view escaped) {
  svg.append("<text class='title' x='")
      .append(fixed(x, 0))
      .append("' y='")
      .append(fixed(y, 0))
      .append("' text-anchor='middle' font-size='18' font-weight='bold'>")
      .append(escaped)
      .append("</text>\n");
}

void figuresLine(std::string& svg, std::string_view cssClass, double x, double y,
                 std::string_view colour, std::string_view escaped) {
  svg.append("<text ");
  if (!cssClass.empty()) svg.append("class='").append(cssClass).append("' ");
  svg.append("x='")
      .append(fixed(x, 0))
      .append("' y='")
      .append(fixed(y, 0))
      .append("' text-anchor='middle' fill='")
      .append(colour)
      .append("'>")
      .append(escaped)
      .append("</text>\n");
}

void Plot::frame(std::string& svg, std::vector<SheetLabel>& labels, std::string_view title,
                 std::string_view xLabel, std::string_view yLabel) const {
  // Some four dozen lines of a few numbers each: the numbers go straight into the sheet.
  const auto number = [&svg](double value) { sheet_text::appendFixed(svg, value, 1); };
  const auto line = [&](double x1, double y1, double x2, double y2, std::string_view stroke) {
    svg.append("<line x1='");
    number(x1);
    svg.append("' y1='");
    number(y1);
    svg.append("' x2='");
    number(x2);
    svg.append("' y2='");
    number(y2);
    svg.append("' stroke='").append(stroke).append("'/>\n");
  };
  svg.append("<rect x='");
  number(left_);
  svg.append("' y='");
  number(top_);
  svg.append("' width='");
  number(width_);
  svg.append("' height='");
  number(height_);
  svg.append("' fill='none' stroke='#444' stroke-width='1'/>\n");
  const Ticks xTicks = x_.ticks(), yTicks = y_.ticks();
  labels.reserve(labels.size() + xTicks.size() + yTicks.size() + 3);
  for (const double x : xTicks) {
    const double at = px(x);
    line(at, top_ + height_, at, top_ + height_ + 5, "#444");
    line(at, top_, at, top_ + height_, "#ddd");
    labels.push_back(makeLabel(x_.text(x), at, top_ + height_ + 20, "middle", "tick"));
  }
  for (const double y : yTicks) {
    const double at = py(y);
    line(left_ - 5, at, left_, at, "#444");
    line(left_, at, left_ + width_, at, "#ddd");
    labels.push_back(makeLabel(y_.text(y), left_ - 8, at + 4, "end", "tick"));
  }
  labels.push_back(makeLabel(std::string(title), left_ + width_ / 2, top_ - 10, "middle",
                             "plot-title", "font-weight='bold'"));
  labels.push_back(
      makeLabel(std::string(xLabel), left_ + width_ / 2, top_ + height_ + 42, "middle", "axis"));
  // The y axis's label reads upwards; its box stands on end.
  const double middle = top_ + height_ / 2;
  const double side = left_ - 62;
  SheetLabel y =
      makeLabel(std::string(yLabel), side, middle, "middle", "axis",
                "transform='rotate(-90 " + fixed(side, 1) + " " + fixed(middle, 1) + ")'");
  const double half = (y.box.right - y.box.left) / 2;
  y.box = {side - ascent * fontSize, middle - half, side + descent * fontSize, middle + half};
  labels.push_back(std::move(y));
}

void Plot::level(std::string& svg, double y, const char* role, const char* colour) const {
  const std::string at = fixed(py(y), 1);
  svg += "<line class='" + std::string(role) + "' x1='" + fixed(left_, 1) + "' y1='" + at +
         "' x2='" + fixed(left_ + width_, 1) + "' y2='" + at + "' stroke='" + colour +
         "' stroke-width='1.5' stroke-dasharray='8 5'/>\n";
}

void Plot::zeroLine(std::string& svg) const {
  const std::string at = fixed(py(0), 1);
  svg += "<line class='zero' x1='" + fixed(left_, 1) + "' y1='" + at + "' x2='" +
         fixed(left_ + width_, 1) + "' y2='" + at + "' stroke='#444' stroke-width='1'/>\n";
}

template <class Candidates>
SheetLabel Plot::placeInside(std::string text, Candidates&& candidates, const char* anchor,
                             const char* role, const LabelSpace& space,
                             std::string attributes) const {
  const SheetBox frame = grown(inside(), -2);
  const double width = textWidth(text);
  bool any = false, inFrame = false;
  double x = 0, y = 0;  // the very first candidate, then the first inside the frame
  candidates([&](double cx, double cy) {
    if (!any) {
      any = true;
      x = cx;
      y = cy;
    }
    const SheetBox b = boxOfText(cx, cy, width, anchor);
    if (b.left < frame.left || b.right > frame.right || b.top < frame.top ||
        b.bottom > frame.bottom)
      return true;
    const bool clear = space.clear(b);
    if (clear || !inFrame) {
      inFrame = true;
      x = cx;
      y = cy;
    }
    return !clear;
  });
  SheetLabel label = makeLabel(std::move(text), x, y, anchor, role, std::move(attributes));
  label.inPlot = true;
  return label;
}

SheetLabel Plot::levelLabel(double y, std::string text, const LabelSpace& space,
                            const char* colour) const {
  const double at = py(y);
  // Right at the line first, then a line of text or more away from it when the curves leave
  // no room there.
  const auto candidates = [&](auto&& offer) {
    for (const double away : {0.0, 16.0, 32.0, 48.0, 64.0})
      for (const double baseline : {at - 5 - away, at + 5 + ascent * fontSize + away})
        for (double right = left_ + width_ - 4; right > left_; right -= 8)
          if (!offer(right, baseline)) return;
  };
  return placeInside(std::move(text), candidates, "end", "level", space,
                     std::string("fill='") + colour + "'");
}

SheetLabel Plot::markerLabel(Point marker, std::string text, const LabelSpace& space,
                             const char* role, const char* colour) const {
  const double width = static_cast<double>(text.size()) * characterWidth * fontSize;
  constexpr int directions = 32;
  // The directions' cosines and sines, worked out on the first ring, the nearest, and only as
  // far round it as the search goes.
  std::array<double, directions> cosine, sine;
  int known = 0;
  const std::array distances = {10.0, 15.0, 20.0, 25.0, 30.0,  35.0,  40.0,  50.0,
                                60.0, 70.0, 80.0, 95.0, 110.0, 130.0, 150.0, 175.0};
  const auto candidates = [&](auto&& offer) {
    for (const double distance : distances)
      for (int k = 0; k < directions; ++k) {
        if (k == known) {
          const double angle = k * 2 * M_PI / directions;
          cosine[k] = std::cos(angle);
          sine[k] = std::sin(angle);
          ++known;
        }
        // The box's middle at the given distance and direction from the marker.
        const double cx = marker.x + cosine[k] * (distance + width / 2);
        const double cy = marker.y - sine[k] * (distance + fontSize / 2);
        if (!offer(cx - width / 2, cy + (ascent - descent) * fontSize / 2)) return;
      }
  };
  return placeInside(std::move(text), candidates, "start", role, space,
                     std::string("fill='") + colour + "'");
}

std::array<std::size_t, 4> travelSamples(const Curve& curve) {
  const std::size_t n = curve.size();
  if (n == 0) return {0, 0, 0, 0};
  std::size_t lowest = 0, highest = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (curve[i].first < curve[lowest].first) lowest = i;
    if (curve[i].first > curve[highest].first) highest = i;
  }
  const double low = curve[lowest].first;
  const double span = curve[highest].first - low;
  // The first sample after `start` whose x has passed the given share of the travel.
  auto passing = [&](std::size_t start, double share, bool up) {
    const double mark = low + share * span;
    std::size_t i = start;
    for (std::size_t away = 1; away < n; ++away) {
      i = i + 1 == n ? 0 : i + 1;  // start + away, round the curve
      const double x = curve[i].first;
      if (up ? x >= mark : x <= mark) return i;
    }
    return start;
  };
  return {passing(lowest, 1.0 / 3, true), passing(lowest, 2.0 / 3, true),
          passing(highest, 3.0 / 4, false), passing(highest, 1.0 / 4, false)};
}

void drawArrows(std::string& svg, const Curve& curve, std::vector<SheetBox>& drawn,
                LabelSpace& space, const char* colour) {
  const std::size_t n = curve.size();
  if (n < 8) return;
  constexpr double length = 14, halfWidth = 6;
  // The direction of travel over a degree's four either side on a card of a sample a degree.
  const std::size_t reach = std::max<std::size_t>(1, (n + 45) / 90);
  for (const std::size_t sample : travelSamples(curve)) {
    const auto [x, y] = curve[sample];
    const auto [xb, yb] = curve[(sample + n - reach) % n];
    const auto [xa, ya] = curve[(sample + reach) % n];
    const double dx = xa - xb, dy = ya - yb, norm = std::hypot(dx, dy);
    if (!(norm > 1e-9)) continue;
    const double ux = dx / norm, uy = dy / norm;
    const Point tip{x + ux * length / 2, y + uy * length / 2};
    const Point left{x - ux * length / 2 - uy * halfWidth, y - uy * length / 2 + ux * halfWidth};
    const Point right{x - ux * length / 2 + uy * halfWidth, y - uy * length / 2 - ux * halfWidth};
    svg += "<polygon class='arrow' fill='" + std::string(colour) + "' points='" + fixed(tip.x, 1) +
           "," + fixed(tip.y, 1) + " " + fixed(left.x, 1) + "," + fixed(left.y, 1) + " " +
           fixed(right.x, 1) + "," + fixed(right.y, 1) + "'/>\n";
    const SheetBox box{std::min({tip.x, left.x, right.x}), std::min({tip.y, left.y, right.y}),
                       std::max({tip.x, left.x, right.x}), std::max({tip.y, left.y, right.y})};
    drawn.push_back(box);
    space.boxes.push_back(box);
  }
}

void drawMarker(std::string& svg, Point at, std::string_view role, std::vector<SheetBox>& drawn,
                LabelSpace& space, const char* colour) {
  svg.append("<circle class='").append(role).append("' cx='");
  svg += fixed(at.x, 1) + "' cy='" + fixed(at.y, 1) + "' r='5' fill='white' stroke='" + colour +
         "' stroke-width='2.5'/>\n";
  const SheetBox marker{at.x - 6, at.y - 6, at.x + 6, at.y + 6};
  drawn.push_back(marker);
  space.boxes.push_back(marker);
}

}  // namespace plot
}  // namespace rodpump
