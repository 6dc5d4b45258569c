#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rodpump {

// A rectangle on the sheet, in its pixels (y grows downwards).
struct SheetBox {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A text on the sheet and the box it takes (its size estimated from the font).
struct SheetLabel {
  std::string text;  // as written into the sheet, escaped
  SheetBox box;
  double x = 0, y = 0;      // where the text is anchored (its baseline)
  const char* anchor = "";  // SVG text-anchor
  const char* role = "";    // its class on the sheet: "tick", "level", "marker", "caption" ...
  std::string attributes;   // its other SVG attributes (colour, weight, rotation)
  bool inPlot = false;      // inside a plot's frame, among the curves
};

// Text from outside made fit for an XML document: each byte that is not part of well-formed
// UTF-8, and each control or other character XML does not allow (most C0 controls even as a
// character reference), as \xNN, the way the program's messages show outside bytes; then the
// markup characters as entities.
std::string xmlText(std::string_view text);

namespace plot {

// A curve in sheet pixels, its points in the order they are drawn.
using Curve = std::vector<std::pair<double, double>>;

struct Point {
  double x, y;
};
using Segment = std::pair<Point, Point>;

// The sheet's font, DejaVu Sans or the like: a character is at most about 0.62 em wide on
// average over a label, and a line reaches 0.76 em above its baseline and 0.24 em below.
constexpr double characterWidth = 0.62;
constexpr double ascent = 0.76;
constexpr double descent = 0.24;
constexpr double fontSize = 13;

// The colours of a sheet: its curves, arrows and markers, and its dashed reference lines.
constexpr const char* curveColour = "#1f4e9c";
constexpr const char* referenceColour = "#c0392b";

// The number of characters a reader sees in escaped UTF-8 text: an entity is one, a multibyte
// sequence is one.
std::size_t shownLength(std::string_view escaped);
double textWidth(std::string_view escaped, double size = fontSize);
// The box of a text `width` wide anchored at (x, y) ("start", "middle" or "end").
SheetBox boxOfText(double x, double y, double width, const char* anchor, double size = fontSize);
SheetLabel makeLabel(std::string escaped, double x, double y, const char* anchor, const char* role,
                     std::string attributes = {}, double size = fontSize);

bool overlaps(const SheetBox& a, const SheetBox& b);
// Whether a segment passes through a box, its edges included.
bool crosses(const Segment& s, const SheetBox& b);
SheetBox grown(const SheetBox& b, double by);

// A whole number with thousands separated by commas.
std::string grouped(double value);

// The ticks of an axis, kept without the heap: a sheet is composed for every card.
class Ticks {
 public:
  static constexpr std::size_t most = 40;  // some dozen an axis at the most
  void push(double x) {
    if (size_ < most) at_[size_++] = x;
  }
  const double* begin() const { return at_.data(); }
  const double* end() const { return at_.data() + size_; }
  std::size_t size() const { return size_; }
  double operator[](std::size_t i) const { return at_[i]; }
  double front() const { return at_[0]; }
  double back() const { return at_[size_ - 1]; }

 private:
  std::array<double, most> at_{};
  std::size_t size_ = 0;
};

// An axis from `low` to `high` in steps of 1, 2 or 5 times a power of ten, about six of them,
// its ends on whole steps, so that it covers the range it was made for.
struct Axis {
  double low, high, step;
  // low, low + step, ... up to high: at least two, at most some dozen.
  Ticks ticks() const;
  // A tick's number: whole and grouped, with as many decimals as a step below one asks for, or
  // in powers of ten for steps and ends beyond what fixed point writes in a few characters.
  std::string text(double value) const;
};
// A range that is empty (both ends equal) gets a step of its own around the value; one that is
// too narrow for a double to step through, the narrowest that is not; ends that are not finite
// give the axis 0 to 1; numbers beyond +-10^307 are taken as +-10^307.
Axis niceAxis(double low, double high);

// What a label inside a plot must keep clear of: segments (curves, dashed lines) and boxes
// (arrows, markers and the labels already placed).  A plot's curves are hundreds of short
// segments, and a label tries hundreds of spots before one is clear, so the segments are also
// kept in runs of a few consecutive ones, each run by the cells of a coarse grid over the sheet
// that its extent reaches: a segment that passes through a box shares a point with it, and that
// point's cell holds the box and the segment's run, so only the runs of the cells the box
// reaches, and of those only the runs whose extent meets the box, need the exact test.  A
// curve's consecutive segments lie close together: a run of them reaches hardly more cells
// than one, and the grid holds a fraction of the entries it would for each segment.
class LabelSpace {
 public:
  std::vector<SheetBox> boxes;  // arrows, markers and the labels already placed

  // A little room beyond the box for the width of the drawn lines.
  static constexpr double margin = 3;

  // Whether the box, with the margin round it, meets no segment and no box.
  bool clear(const SheetBox& box) const;
  void addSegment(const Segment& s) { segments_.push_back(s); }
  void addClosedCurve(const Curve& curve);
  void addOpenCurve(const Curve& curve);

 private:
  // Cells of 40 px over a sheet of 1200 x 1000; anything beyond its edges falls in the edge
  // cells.
  static constexpr double cellSize = 40;
  static constexpr int columns = 30, rows = 25;
  // Segments to a run: a curve's 8 consecutive segments span some 30 px.
  static constexpr std::size_t runLength = 8;
  struct Run {
    // Of all its segments' ends, grown by the slack: a segment whose extent misses a box by
    // more than a rounding's worth can never be found crossing it, and the exact test, which
    // divides, is spared it; one that misses by less is left to the exact test.
    SheetBox extent;
    double slack;
    std::size_t first, last;
  };
  void index() const;
  // Whether a segment of the run passes through the box.
  bool runCrosses(const Run& run, const SheetBox& box) const;

  std::vector<Segment> segments_;
  // The index, built when a box is first tested after segments were added.
  mutable std::size_t indexed_ = 0;
  mutable std::vector<Run> runs_;
  mutable std::vector<int> cellStart_, cellRuns_;
  mutable std::vector<int> anywhere_;  // runs with an end not on the sheet's plane
};

// Points of a curve as SVG writes them, "x,y " each, one decimal.
void appendPoints(std::string& svg, const Curve& points);
// A curve drawn as an SVG polygon (closed) or polyline (open) of class `role`: unfilled, in
// `colour`, 2 px wide with round joins.
void drawCurve(std::string& svg, const Curve& points, std::string_view role,
               std::string_view colour, bool closed);

// A label as an SVG text element; a size other than the sheet's font's is written with it.
void writeLabel(std::string& svg, const SheetLabel& label, double size = fontSize);

// Escaped pieces of text joined by `separator` into lines no wider than `width` px in the
// sheet's font, a piece never split (one wider than the width alone takes a line of its own);
// at a break the separator's trailing blanks are left out.  No lines for no pieces.
std::vector<std::string> wrapped(const std::vector<std::string>& pieces, std::string_view separator,
                                 double width, double size = fontSize);

// The start of a sheet `width` x `height` px on white, in the sheet's font, and its end with
// the labels drawn last, over everything else.
void openSheet(std::string& svg, std::string_view width, std::string_view height);
void closeSheet(std::string& svg, const std::vector<SheetLabel>& labels);
// A line of a sheet's title, centred on x: the title itself (class 'title', large and bold)
// or a line of figures below it in a colour, with a class when it is given.
void titleLine(std::string& svg, double x, double y, std::string_view escaped);
void figuresLine(std::string& svg, std::string_view cssClass, double x, double y,
                 std::string_view colour, std::string_view escaped);

// One plot: a frame, ticks, grid lines and labels on both axes, and what is drawn in it.
// Shapes go straight into the sheet; labels into a list, drawn last.
class Plot {
 public:
  Plot(const char* role, double left, double top, double width, double height, Axis x, Axis y)
      : role_(role), left_(left), top_(top), width_(width), height_(height), x_(x), y_(y) {}

  double px(double x) const { return left_ + (x - x_.low) / (x_.high - x_.low) * width_; }
  double py(double y) const { return top_ + height_ - (y - y_.low) / (y_.high - y_.low) * height_; }
  SheetBox inside() const { return {left_, top_, left_ + width_, top_ + height_}; }
  const Axis& xAxis() const { return x_; }
  const Axis& yAxis() const { return y_; }

  // The frame, the ticks with their numbers and grid lines, the plot's title above it and
  // each axis's name (with its unit) beside it; the y axis's name reads upwards.
  void frame(std::string& svg, std::vector<SheetLabel>& labels, std::string_view title,
             std::string_view xLabel, std::string_view yLabel) const;

  // A dashed line across the plot at `y`, in the class `role`.
  void level(std::string& svg, double y, const char* role = "level",
             const char* colour = referenceColour) const;
  // A solid line across the plot where the value is zero, darker than the grid.
  void zeroLine(std::string& svg) const;
  Segment levelSegment(double y) const { return {{left_, py(y)}, {left_ + width_, py(y)}}; }

  // The label of a dashed level: just above or below its line, as far right as the curves
  // leave room for.
  SheetLabel levelLabel(double y, std::string text, const LabelSpace& space,
                        const char* colour = referenceColour) const;

  // A marker's label: next to the marker, at the nearest of a ring of spots around it that
  // the curves leave room for; never farther off than a few of its own lines, where it would
  // read as belonging to something else.
  SheetLabel markerLabel(Point marker, std::string text, const LabelSpace& space,
                         const char* role = "marker", const char* colour = curveColour) const;

  const char* role_;

 private:
  // The first candidate whose box is inside the frame and clear of everything; the first one
  // inside the frame when none is, or the very first.  The candidates are made one at a time,
  // in the order they are tried: `candidates(offer)` calls `offer(x, y)` with each anchor and
  // stops as soon as it returns false, so that the spots after the one taken cost nothing.
  template <class Candidates>
  SheetLabel placeInside(std::string text, Candidates&& candidates, const char* anchor,
                         const char* role, const LabelSpace& space, std::string attributes) const;

  double left_, top_, width_, height_;
  Axis x_, y_;
};

// The samples where the arrows of a closed curve go, drawn in its order of travel: a third
// and two thirds of the way along its x axis from its leftmost point to its rightmost, and
// three quarters and a quarter of the way back, so that where both ways run along the same
// line the arrows stay apart.  Fixed shares of the samples will not do: a card's plunger
// stands still while the rods stretch, and that pause can take most of each half of a turn.
std::array<std::size_t, 4> travelSamples(const Curve& curve);

// Arrowheads along a closed curve of evenly spaced samples (at least eight) in its direction
// of travel, at its travelSamples; each arrowhead's box goes to `drawn` and to the label space.
void drawArrows(std::string& svg, const Curve& curve, std::vector<SheetBox>& drawn,
                LabelSpace& space, const char* colour = curveColour);

// A ring on a curve's point, in the class `role`; its box goes to `drawn` and to the label
// space.
void drawMarker(std::string& svg, Point at, std::string_view role, std::vector<SheetBox>& drawn,
                LabelSpace& space, const char* colour = curveColour);

}  // namespace plot
}  // namespace rodpump
