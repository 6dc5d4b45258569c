#include "plot/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xml_document.h"

namespace rodpump::plot {
namespace {

// The number a tick's text stands for: its digits without the thousands' commas.
double readBack(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ',') digits += c;
  return std::stod(digits);
}

// Ranges of every kind an axis is asked for: ordinary loads and strokes, a range through zero,
// one below it, one the wrong way round, all readings equal (at zero, above and below it),
// spans a double can barely step through, tiny and huge magnitudes, and ends that are not
// finite.  Each axis must cover its range on whole steps of 1, 2 or 5 times a power of ten,
// about six of them, every tick's text a different number that reads back as the tick.
TEST(NiceAxis, CoversEveryRangeOnFewNiceTicks) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double low, high;
    // What the axis must hold: the range as asked for, or what is left of it.
    double coverLow, coverHigh;
  };
  const Case cases[] = {
      {"a surface card's loads", 4314, 15735, 4314, 15735},
      {"a stroke from zero", 0, 64, 0, 64},
      {"a pump card through zero", -87, 3652, -87, 3652},
      {"below zero", -3650, -120, -3650, -120},
      {"the wrong way round", 15735, 4314, 4314, 15735},
      {"all zero", 0, 0, 0, 0},
      {"all equal", 5000, 5000, 5000, 5000},
      {"all equal below zero", -2.5, -2.5, -2.5, -2.5},
      {"a hair's span on a large value", 1e6, 1e6 + 1e-7, 1e6, 1e6 + 1e-7},
      {"a span of a few ulps", 1, 1 + 4e-16, 1, 1 + 4e-16},
      {"tiny values", 1.2e-9, 3.4e-9, 1.2e-9, 3.4e-9},
      {"huge values", -2e300, 7e300, -2e300, 7e300},
      // Whole steps beyond are not doubles: the axis reaches as far as 10^307.
      {"the largest doubles", -1.7e308, 1.7e308, -1e307, 1e307},
      {"a low end that is not a number", nan, 40, 40, 40},
      {"an infinite high end", 3, inf, 3, 3},
      {"no finite end", -inf, nan, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Axis axis = niceAxis(c.low, c.high);
    ASSERT_TRUE(std::isfinite(axis.low) && std::isfinite(axis.high) && std::isfinite(axis.step));
    ASSERT_GT(axis.step, 0);
    // 1, 2 or 5 times a power of ten.
    const double mantissa = axis.step / std::pow(10.0, std::floor(std::log10(axis.step)));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 ||
                std::fabs(mantissa - 5) < 1e-9 || std::fabs(mantissa - 10) < 1e-9)
        << "step " << axis.step;
    EXPECT_LE(axis.low, c.coverLow);
    EXPECT_GE(axis.high, c.coverHigh);
    EXPECT_GT(axis.high, axis.low);
    const Ticks ticks = axis.ticks();
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_LE(ticks.size(), 14u);
    EXPECT_EQ(ticks.front(), axis.low);
    EXPECT_NEAR(ticks.back(), axis.high, axis.step * 1e-6);
    std::set<std::string> texts;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(ticks[i], ticks[i - 1]);
      }
      const std::string text = axis.text(ticks[i]);
      EXPECT_LE(text.size(), 24u) << text;
      texts.insert(text);
      EXPECT_NEAR(readBack(text), ticks[i], axis.step * 0.01 + std::fabs(ticks[i]) * 1e-15) << text;
    }
    EXPECT_EQ(texts.size(), ticks.size()) << "every tick its own number";
    // Not much wider than what it covers, a range's span and two steps of rounding, or than
    // the narrowest span a double steps through (a billionth of the numbers).
    const double largest = std::max(std::fabs(c.coverLow), std::fabs(c.coverHigh));
    if (c.coverHigh > c.coverLow) {
      EXPECT_LE(axis.high - axis.low,
                2.5 * std::max(c.coverHigh - c.coverLow, 1e-9 * largest) + 2 * axis.step);
    }
  }
}

// Tick numbers as a reader expects them: whole numbers grouped by thousands, decimals as many
// as the step has, a minus sign only where the number is below zero.
TEST(NiceAxis, WritesTicksAsAReaderExpects) {
  struct Case {
    double low, high;
    std::vector<std::string> ticks;
  };
  const Case cases[] = {
      {0, 64, {"0", "10", "20", "30", "40", "50", "60", "70"}},
      {4314, 15735, {"4,000", "6,000", "8,000", "10,000", "12,000", "14,000", "16,000"}},
      {-0.3, 0.25, {"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}},
      {-1200, 0, {"-1,200", "-1,000", "-800", "-600", "-400", "-200", "0"}},
  };
  for (const Case& c : cases) {
    const Axis axis = niceAxis(c.low, c.high);
    std::vector<std::string> texts;
    for (const double tick : axis.ticks()) texts.push_back(axis.text(tick));
    EXPECT_EQ(texts, c.ticks) << c.low << " to " << c.high;
  }
}

// Whether a box meets a segment, found by walking along the segment in steps of a tenth of a
// pixel: the exact test's answer, to within the step.
bool walkedInto(const Segment& s, const SheetBox& b) {
  const double length = std::hypot(s.second.x - s.first.x, s.second.y - s.first.y);
  const int steps = std::max(1, static_cast<int>(length * 10));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = s.first.x + (s.second.x - s.first.x) * t;
    const double y = s.first.y + (s.second.y - s.first.y) * t;
    if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) return true;
  }
  return false;
}

// The label space's answer against every segment and box tested one by one, on random boxes
// over random segments of every length, some reaching beyond the sheet's grid, some with an end
// far off it or not a number, and over curves of short steps, as a card's are, whose segments
// are kept in runs: the grid must never lose a segment, nor one added after a box was tested.
TEST(LabelSpace, ClearIsTheExactTestOfEverySegmentAndBox) {
  std::mt19937 random(29);
  std::uniform_real_distribution<double> across(-200, 1500), step(-300, 300), size(1, 120),
      stride(-12, 12);
  for (int trial = 0; trial < 80; ++trial) {
    LabelSpace space;
    std::vector<Segment> segments;
    const auto addScattered = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const Point a{across(random), across(random)};
        const Point b = i % 10 == 9    ? Point{a.x + 1e9, a.y - 1e9}
                        : i % 17 == 16 ? Point{NAN, a.y}
                                       : Point{a.x + step(random), a.y + step(random)};
        segments.push_back({a, b});
        space.addSegment(segments.back());
      }
    };
    // A curve of short steps, of a length that leaves a short run at its end.
    const auto addWalk = [&](std::size_t count, bool closed) {
      Curve walk{{across(random), across(random)}};
      while (walk.size() < count)
        walk.emplace_back(walk.back().first + stride(random), walk.back().second + stride(random));
      for (std::size_t i = 0; i + 1 < walk.size(); ++i)
        segments.push_back(
            {{walk[i].first, walk[i].second}, {walk[i + 1].first, walk[i + 1].second}});
      if (closed)
        segments.push_back(
            {{walk.back().first, walk.back().second}, {walk[0].first, walk[0].second}});
      if (closed)
        space.addClosedCurve(walk);
      else
        space.addOpenCurve(walk);
    };
    if (trial % 2 == 0) {
      addScattered(30);
    } else {
      addWalk(static_cast<std::size_t>(150 + trial), trial % 4 == 1);
      addScattered(trial % 3);
    }
    for (int i = 0; i < 3; ++i) {
      const double x = across(random), y = across(random);
      space.boxes.push_back({x, y, x + size(random), y + size(random)});
    }
    for (int k = 0; k < 400; ++k) {
      // Halfway, more segments come after boxes were tested.
      if (k == 200) {
        if (trial % 2 == 0)
          addScattered(7);
        else
          addWalk(45, false);
      }
      // Boxes over the walks' neighbourhood as often as anywhere.
      const bool nearLast = k % 2 == 1 && !segments.empty();
      const Point& near = segments.back().first;
      const double x = nearLast ? near.x + step(random) / 4 : across(random);
      const double y = nearLast ? near.y + step(random) / 4 : across(random);
      const SheetBox box{x, y, x + size(random), y + size(random) / 4};
      const SheetBox room = grown(box, LabelSpace::margin);
      bool free = true;
      for (const Segment& s : segments) free = free && !crosses(s, room);
      for (const SheetBox& b : space.boxes) free = free && !overlaps(b, room);
      ASSERT_EQ(space.clear(box), free) << "trial " << trial << ", box " << k;
    }
  }
  // The exact test itself, against a walk along each segment.
  std::uniform_real_distribution<double> near(0, 100);
  for (int k = 0; k < 2000; ++k) {
    const Segment s{{near(random), near(random)}, {near(random), near(random)}};
    const double x = near(random), y = near(random);
    const SheetBox box{x, y, x + near(random) / 3, y + near(random) / 3};
    const SheetBox inner = grown(box, -0.2), outer = grown(box, 0.2);
    if (walkedInto(s, inner)) {
      EXPECT_TRUE(crosses(s, box)) << k;
    }
    if (!walkedInto(s, outer)) {
      EXPECT_FALSE(crosses(s, box)) << k;
    }
  }
}

// A plot crowded by a zigzag that leaves one clear lane, and a dashed level through it: its
// label and a marker's label are put in the free space, never on the zigzag, the level, the
// marker or each other, although the spots tried first are on them.
TEST(Plot, LabelsGoWhereTheCurvesLeaveRoom) {
  const Plot plot("test", 100, 100, 400, 300, niceAxis(0, 100), niceAxis(0, 100));
  struct Case {
    const char* what;
    double laneLow, laneHigh;  // the free lane, in the plot's units of y
    double level;              // a dashed level, in the lane or not
  };
  const Case cases[] = {
      {"a lane at the top", 80, 100, 90},
      {"a lane in the middle", 40, 62, 50},
      {"a lane at the bottom, the level above it", 0, 22, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zigzags over everything but the lane, a stroke every 2 units of x.
    Curve lower, upper;
    for (double x = 0; x <= 100; x += 2) {
      const bool up = static_cast<int>(x / 2) % 2 == 0;
      lower.emplace_back(plot.px(x), plot.py(up ? 0 : c.laneLow));
      upper.emplace_back(plot.px(x), plot.py(up ? c.laneHigh : 100));
    }
    LabelSpace space;
    std::vector<Segment> everything;
    for (const Curve* curve : {&lower, &upper}) {
      if (curve == &lower && c.laneLow <= 0) continue;
      if (curve == &upper && c.laneHigh >= 100) continue;
      space.addOpenCurve(*curve);
      for (std::size_t i = 0; i + 1 < curve->size(); ++i)
        everything.push_back({{(*curve)[i].first, (*curve)[i].second},
                              {(*curve)[i + 1].first, (*curve)[i + 1].second}});
    }
    space.addSegment(plot.levelSegment(c.level));
    everything.push_back(plot.levelSegment(c.level));
    std::string svg;
    std::vector<SheetBox> drawn;
    const Point marker{plot.px(50), plot.py((c.laneLow + c.laneHigh) / 2)};
    drawMarker(svg, marker, "m", drawn, space);

    const SheetLabel level = plot.levelLabel(c.level, "a level of 1,234 lb", space);
    space.boxes.push_back(level.box);
    const SheetLabel mark = plot.markerLabel(marker, "the marker", space);
    for (const SheetLabel* label : {&level, &mark}) {
      SCOPED_TRACE(label->text);
      EXPECT_TRUE(label->inPlot);
      const SheetBox frame = plot.inside();
      EXPECT_GE(label->box.left, frame.left);
      EXPECT_LE(label->box.right, frame.right);
      EXPECT_GE(label->box.top, frame.top);
      EXPECT_LE(label->box.bottom, frame.bottom);
      for (const Segment& s : everything) EXPECT_FALSE(walkedInto(s, label->box));
      EXPECT_FALSE(overlaps(label->box, drawn[0]));
    }
    EXPECT_FALSE(overlaps(level.box, mark.box));
    // Each stays next to what it labels: the level's within a few lines of its line, the
    // marker's within the ring of spots it is given.
    EXPECT_LT(std::fabs(level.y - plot.py(c.level)), 90);
    EXPECT_LT(std::hypot(mark.box.left - marker.x, mark.y - marker.y), 260);
  }
}

// Closed curves travelled either way round and of different shapes and sample counts: each
// arrowhead lies on the curve and points the way it is travelled there, two going right and
// then two going left, as a card's upstroke and downstroke.
TEST(Arrows, PointAlongTheCurveInItsDirectionOfTravel) {
  struct Case {
    const char* what;
    std::size_t samples;
    bool clockwise;  // on the sheet, y growing downwards
    double squash;   // the curve's height over its width
  };
  const Case cases[] = {
      {"a circle, a sample a degree", 360, true, 1},
      {"the other way round", 360, false, 1},
      {"a flat ellipse of 90 samples", 90, true, 0.1},
      {"a tall ellipse of 1440 samples", 1440, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Curve curve;
    for (std::size_t i = 0; i < c.samples; ++i) {
      // From the leftmost point, as a card from the bottom of its stroke.
      const double a = std::numbers::pi + 2 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(c.samples) *
                                              (c.clockwise ? -1 : 1);
      curve.emplace_back(300 + 100 * std::cos(a), 300 + 100 * c.squash * std::sin(a));
    }
    std::string svg = "<g>";
    std::vector<SheetBox> drawn;
    LabelSpace space;
    drawArrows(svg, curve, drawn, space);
    svg += "</g>";
    std::string problem;
    const auto root = XmlReader(svg).read(problem);
    ASSERT_TRUE(root) << problem;
    ASSERT_EQ(root->children.size(), 4u);
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(space.boxes.size(), 4u) << "each arrowhead is kept clear of labels";
    for (std::size_t k = 0; k < 4; ++k) {
      SCOPED_TRACE("arrow " + std::to_string(k));
      const auto points = pointsOf(*root->children[k]);
      ASSERT_EQ(points.size(), 3u);
      const double baseX = (points[1].first + points[2].first) / 2;
      const double baseY = (points[1].second + points[2].second) / 2;
      const double dx = points[0].first - baseX, dy = points[0].second - baseY;
      // The nearest sample to the arrowhead's middle, and the way the curve goes there.
      const double mx = (points[0].first + baseX) / 2, my = (points[0].second + baseY) / 2;
      std::size_t nearest = 0;
      for (std::size_t i = 0; i < curve.size(); ++i)
        if (std::hypot(curve[i].first - mx, curve[i].second - my) <
            std::hypot(curve[nearest].first - mx, curve[nearest].second - my))
          nearest = i;
      EXPECT_LT(std::hypot(curve[nearest].first - mx, curve[nearest].second - my), 1.0)
          << "on the curve";
      const auto& ahead = curve[(nearest + 1) % curve.size()];
      const auto& behind = curve[(nearest + curve.size() - 1) % curve.size()];
      const double tx = ahead.first - behind.first, ty = ahead.second - behind.second;
      EXPECT_GT((dx * tx + dy * ty) / std::hypot(dx, dy) / std::hypot(tx, ty), 0.95)
          << "along the travel";
      if (k < 2)
        EXPECT_GT(dx, 0) << "the first two go right";
      else
        EXPECT_LT(dx, 0) << "the last two go left";
    }
  }
  // Too few samples to tell a direction by: no arrows.
  std::string svg;
  std::vector<SheetBox> drawn;
  LabelSpace space;
  drawArrows(svg, {{0, 0}, {1, 1}, {2, 0}}, drawn, space);
  EXPECT_TRUE(svg.empty());
}

// A frame of a plot, as a reader finds it: ticks on both axes at the axis's numbers with a grid
// line each, the title and both axes named; the sheet around it well-formed, outside text in
// labels escaped.
TEST(Plot, FrameHasTicksGridAndNamedAxesOnAWellFormedSheet) {
  const Axis x = niceAxis(0, 64), y = niceAxis(-87, 3652);
  const Plot plot("p", 110, 140, 440, 360, x, y);
  std::string svg;
  openSheet(svg, "1200", "600");
  titleLine(svg, 600, 30, xmlText("Well <A&B>"));
  figuresLine(svg, "figures", 600, 56, curveColour, xmlText("\"quoted\" & 'single'"));
  std::vector<SheetLabel> labels;
  plot.frame(svg, labels, "Pump card", "Plunger position (in)", "Pump load (lb)");
  closeSheet(svg, labels);
  std::string problem;
  const auto root = XmlReader(svg).read(problem);
  ASSERT_TRUE(root) << problem;
  std::vector<const XmlElement*> titles, ticks;
  root->findAll("class", "title", titles);
  root->findAll("class", "tick", ticks);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0]->text, "Well <A&B>");
  EXPECT_EQ(ticks.size(), x.ticks().size() + y.ticks().size());
  std::size_t grid = 0;
  for (const auto& child : root->children)
    if (child->name == "line" && child->attribute("stroke") == "#ddd") ++grid;
  EXPECT_EQ(grid, ticks.size()) << "a grid line a tick";
  std::set<std::string> texts;
  for (const XmlElement* tick : ticks) texts.insert(tick->text);
  for (const char* expected : {"0", "60", "-500", "3,500"})
    EXPECT_TRUE(texts.count(expected)) << expected;
  // The ticks of the y axis stand at the heights of their numbers.
  for (const XmlElement* tick : ticks) {
    if (tick->attribute("text-anchor") != "end") continue;
    const double value = readBack(tick->text);
    EXPECT_NEAR(std::stod(tick->attribute("y")) - 4, plot.py(value), 0.06) << tick->text;
  }
  std::vector<const XmlElement*> axes;
  root->findAll("class", "axis", axes);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(axes[0]->text, "Plunger position (in)");
  EXPECT_EQ(axes[1]->text, "Pump load (lb)");
  EXPECT_NE(axes[1]->attribute("transform").find("rotate(-90"), std::string::npos);
}

// Lines of a caption: pieces joined while they fit, the separator's mark kept at a break, no
// piece ever split, and a line wider than the width only where one piece alone is.
TEST(Wrapped, JoinsPiecesIntoLinesThatFit) {
  const double em = characterWidth * fontSize;  // a character's width
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    double characters;  // the width, in characters
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"all on one line",
       {"depth 5000 ft", "plunger 1.5 in"},
       40,
       {"depth 5000 ft; plunger 1.5 in"}},
      {"a break",
       {"depth 5000 ft", "plunger 1.5 in", "rods 76"},
       29,
       {"depth 5000 ft; plunger 1.5 in;", "rods 76"}},
      {"exactly the width", {"abcd", "efgh"}, 10, {"abcd; efgh"}},
      {"a character over", {"abcd", "efghi"}, 10, {"abcd;", "efghi"}},
      {"a piece wider than the width",
       {"ab", "a very long piece indeed", "cd"},
       10,
       {"ab;", "a very long piece indeed;", "cd"}},
      {"entities count as one character", {"a&amp;b", "c&lt;d"}, 8, {"a&amp;b; c&lt;d"}},
      {"nothing", {}, 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = wrapped(c.pieces, "; ", c.characters * em);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace rodpump::plot
