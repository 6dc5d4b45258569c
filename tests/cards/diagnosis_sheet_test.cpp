#include "cards/diagnosis_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "units/unit_catalog.h"
#include "worked_example.h"
#include "xml_document.h"

namespace rodpump {
namespace {

// A uniform number in [0, 1) from the generator's raw output, the same on every library.
double uniform(std::mt19937& g) { return g() / 4294967296.0; }

double cardAt(const std::vector<CardPoint>& card, double at, float CardPoint::*field) {
  std::size_t i = 0;
  while (i + 1 < card.size() && card[i + 1].crankAngle <= at) ++i;
  const CardPoint& a = card[i];
  const CardPoint& b = i + 1 < card.size() ? card[i + 1] : card[0];
  const double span = (i + 1 < card.size() ? b.crankAngle : b.crankAngle + 360.0) - a.crankAngle;
  const double t = span > 0 ? (at - a.crankAngle) / span : 0;
  return a.*field + (b.*field - a.*field) * t;
}

// A card the wave model made, as the dynamometer reads it: every point, or 150 readings at
// uneven angles with 3 % noise on the loads.
MeasuredCard measuredOf(const WaveResult& r, bool noisy) {
  MeasuredCard m;
  if (!noisy) {
    for (const CardPoint& p : r.card) {
      m.crankAngle.push_back(p.crankAngle);
      m.position.push_back(p.polishedRodPosition);
      m.load.push_back(p.polishedRodLoad);
    }
    return m;
  }
  std::mt19937 g(29);
  std::vector<double> at;
  for (int i = 0; i < 150; ++i) at.push_back(359 * uniform(g));
  std::sort(at.begin(), at.end());
  for (const double a : at) {
    const double u1 = 1 - uniform(g), u2 = uniform(g);
    const double noise = std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    m.crankAngle.push_back(a);
    m.position.push_back(cardAt(r.card, a, &CardPoint::polishedRodPosition));
    m.load.push_back(cardAt(r.card, a, &CardPoint::polishedRodLoad) * (1 + 0.03 * noise));
  }
  return m;
}

struct Diagnosed {
  std::string what;
  WaveCase well;
  CardCaption caption;
  MeasuredCard measured;
  Diagnosis diagnosis;
  std::vector<std::string> cardWarnings;
};

// The worked example's well (rod 76 at 5000 ft, 1.5 in, 12 strokes/min) with the pump as given,
// its card made by the wave model and diagnosed against the whole well.
Diagnosed diagnosed(const std::string& what, float fillage, bool pound, bool noisy,
                    float partedAt = 0, std::vector<std::string> cardWarnings = {}) {
  Diagnosed c;
  c.what = what;
  const WellCase well = workedExampleCase(12);
  c.well = waveCaseOf(well, 0.1f, 1);
  c.caption = cardCaptionOf(well, c.well);
  WaveCase made = waveCaseOf(well, 0.1f, fillage);
  if (pound) made.pumpIntakePressure = 0.0f;
  if (partedAt > 0) {
    // The rods above the part, lifting nothing.
    WellCase above = well;
    above.pumpDepth = partedAt;
    above.fluidLevel = 1;
    made = waveCaseOf(above, 0.1f, 1);
  }
  const WaveOutcome solved = solveWave(made);
  EXPECT_TRUE(solved.solved()) << what;
  if (!solved.solved()) return c;
  c.measured = measuredOf(solved.result(), noisy);
  const DiagnosisOutcome out = diagnosePump(c.well, c.measured);
  EXPECT_TRUE(out.solved()) << what << ": " << (out.solved() ? "" : out.error().message);
  if (out.solved()) c.diagnosis = out.result();
  c.cardWarnings = std::move(cardWarnings);
  return c;
}

std::vector<Diagnosed> tableOfCards() {
  std::vector<Diagnosed> cards;
  cards.push_back(diagnosed("full", 1, false, false));
  cards.push_back(diagnosed("fluid pound 0.6", 0.6f, true, false));
  cards.push_back(diagnosed("gas interference 0.6", 0.6f, false, false));
  cards.push_back(diagnosed("parted at 3000 ft", 1, false, false, 3000));
  cards.push_back(
      diagnosed("pound 0.7, noisy and reversed", 0.7f, true, true, 0, {"card_reversed"}));
  // Everything a caption and the warnings can hold: their lines wrap within the sheet.
  Diagnosed wordy = diagnosed("a unit, both heads and every warning", 0.7f, true, false, 0,
                              {"card_reversed", "speed_differs (card 14.52 strokes/min)"});
  wordy.caption.pumpingUnit = "C-114D-133-54, crank hole 2, counterclockwise";
  wordy.caption.rodGrade = "S (tensile strength 125000 psi)";
  wordy.well.tubingPressure = 150;
  wordy.well.casingPressure = 45;
  wordy.diagnosis.warnings = {"stroke_differs_from_unit (card 64.03 in, unit 53.95 in)",
                              "load_offset_suspected (about +2,012 lb)"};
  cards.push_back(std::move(wordy));
  return cards;
}

bool overlap(const SheetBox& a, const SheetBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether a box meets a drawn segment, found by walking along it in quarter pixels.
bool meets(const SheetBox& box, std::pair<double, double> a, std::pair<double, double> b) {
  const double length = std::hypot(b.first - a.first, b.second - a.second);
  const int steps = std::max(1, static_cast<int>(length * 4));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = a.first + (b.first - a.first) * t, y = a.second + (b.second - a.second) * t;
    if (x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1)
      return true;
  }
  return false;
}

std::string grouped(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", std::fabs(value));
  std::string digits = text, out = value < 0 && digits != "0" ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Cards of every kind the diagnosis names: every label of the sheet stays on it and clear of
// every other, those inside a plot within its frame and off both cards, their arrows and
// markers, even where the pump card is a thin band near zero (parted rods) or ragged (noise).
TEST(DiagnosisSheet, EveryLabelStaysOnTheSheetClearOfTheCardsAndOfEachOther) {
  for (const Diagnosed& c : tableOfCards()) {
    SCOPED_TRACE(c.what);
    const CardSheetLayout layout =
        layoutDiagnosisSheet("W", c.caption, c.well, c.measured, c.diagnosis, c.cardWarnings);
    const auto root = parsed(
        composeDiagnosisSheet("W", c.caption, c.well, c.measured, c.diagnosis, c.cardWarnings));
    ASSERT_TRUE(root);
    const double width = std::stod(root->attribute("width"));
    const double height = std::stod(root->attribute("height"));
    // The plots' frames: the rectangles drawn without fill.
    std::vector<SheetBox> frames;
    for (const auto& child : root->children)
      if (child->name == "rect" && child->attribute("fill") == "none") {
        const double x = std::stod(child->attribute("x")), y = std::stod(child->attribute("y"));
        frames.push_back({x, y, x + std::stod(child->attribute("width")),
                          y + std::stod(child->attribute("height"))});
      }
    ASSERT_EQ(frames.size(), 2u);
    ASSERT_EQ(layout.surfaceCurve.size(), 360u);
    ASSERT_EQ(layout.pumpCurve.size(), 360u);
    std::size_t inPlots = 0;
    for (std::size_t i = 0; i < layout.labels.size(); ++i) {
      const SheetLabel& label = layout.labels[i];
      SCOPED_TRACE(label.text);
      EXPECT_GE(label.box.left, 0);
      EXPECT_LE(label.box.right, width);
      EXPECT_GE(label.box.top, 0);
      EXPECT_LE(label.box.bottom, height);
      for (std::size_t k = 0; k < i; ++k)
        EXPECT_FALSE(overlap(label.box, layout.labels[k].box)) << "and " << layout.labels[k].text;
      if (!label.inPlot) continue;
      ++inPlots;
      bool inFrame = false;
      for (const SheetBox& f : frames)
        inFrame = inFrame || (label.box.left >= f.left && label.box.right <= f.right &&
                              label.box.top >= f.top && label.box.bottom <= f.bottom);
      EXPECT_TRUE(inFrame);
      for (const auto* curve : {&layout.surfaceCurve, &layout.pumpCurve})
        for (std::size_t k = 0; k < curve->size(); ++k)
          ASSERT_FALSE(meets(label.box, (*curve)[k], (*curve)[(k + 1) % curve->size()]))
              << "at the card's point " << k;
      for (const SheetBox& mark : layout.arrows) EXPECT_FALSE(overlap(label.box, mark));
    }
    // The two load lines, the valve events and the surface card's upstroke.
    EXPECT_GE(inPlots, 5u);
  }
}

// What the sheet tells of each card: its condition(s) in the title with the well's id, the
// warnings below it, the well and what was read of it in the caption; the load lines dashed and
// labelled with their loads; the valve events marked on the pump card where the valves act (a
// full pump's travelling valve opens at the top, a pound's well below it, where the diagnosis
// read it); arrows along both cards in the direction of travel; ticks with units on all axes.
TEST(DiagnosisSheet, ShowsTheConditionTheLoadLinesTheValvesAndTheWell) {
  for (const Diagnosed& c : tableOfCards()) {
    SCOPED_TRACE(c.what);
    const Diagnosis& d = c.diagnosis;
    const auto root =
        parsed(composeDiagnosisSheet("W-7", c.caption, c.well, c.measured, d, c.cardWarnings));
    ASSERT_TRUE(root);

    std::string conditions = conditionName(d.condition);
    for (const std::string& more : d.moreConditions) conditions += ", " + more;
    const auto titles = withClass(*root, "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, "Well W-7: diagnosed pump card, " + conditions);
    std::string warnings;
    for (const XmlElement* line : withClass(*root, "warnings")) warnings += line->text + "\n";
    std::vector<std::string> all = c.cardWarnings;
    all.insert(all.end(), d.warnings.begin(), d.warnings.end());
    if (all.empty()) {
      EXPECT_EQ(warnings, "No warnings\n");
    } else {
      EXPECT_EQ(warnings.rfind("Warnings: " + all[0], 0), 0u) << warnings;
    }
    for (const std::string& w : all) EXPECT_NE(warnings.find(w), std::string::npos) << warnings;

    std::string caption;
    for (const XmlElement* line : withClass(*root, "caption")) caption += line->text + "\n";
    char fillage[64];
    std::snprintf(fillage, sizeof fillage, "fillage %.2f, liquid fillage %.2f", d.fillage,
                  d.liquidFillage);
    for (const std::string& part :
         {std::string("pump depth 5000 ft"), std::string("plunger 1.5 in"),
          "rods 76, grade " + c.caption.rodGrade, std::string("tubing anchored"),
          std::string("at 12 strokes/min"), "fluid load " + grouped(d.fluidLoad) + " lb",
          std::string(fillage), "pump intake pressure " + grouped(d.pumpIntakePressure) + " psi",
          "fluid over the pump " + grouped(d.fluidOverPump) + " ft"})
      EXPECT_NE(caption.find(part), std::string::npos) << part << " in " << caption;

    const auto pumpGroups = withClass(*root, "pump-card");
    ASSERT_EQ(pumpGroups.size(), 1u);
    const auto cards = withClass(*pumpGroups[0], "card");
    ASSERT_EQ(cards.size(), 1u);
    const auto pumpCurve = pointsOf(*cards[0]);
    ASSERT_EQ(pumpCurve.size(), d.pumpCard.size());
    // Pixels of the pump card against its loads and plunger positions, from two readings far
    // apart on each axis.
    std::size_t bottom = 0, top = 0, light = 0, heavy = 0;
    for (std::size_t i = 0; i < d.pumpCard.size(); ++i) {
      if (d.pumpCard[i].plungerPosition < d.pumpCard[bottom].plungerPosition) bottom = i;
      if (d.pumpCard[i].plungerPosition > d.pumpCard[top].plungerPosition) top = i;
      if (d.pumpCard[i].load < d.pumpCard[light].load) light = i;
      if (d.pumpCard[i].load > d.pumpCard[heavy].load) heavy = i;
    }
    const double perLb = (pumpCurve[light].second - pumpCurve[heavy].second) /
                         (d.pumpCard[heavy].load - d.pumpCard[light].load);
    const auto yOf = [&](double load) {
      return pumpCurve[light].second - (load - d.pumpCard[light].load) * perLb;
    };
    const double perInch = (pumpCurve[top].first - pumpCurve[bottom].first) /
                           (d.pumpCard[top].plungerPosition - d.pumpCard[bottom].plungerPosition);
    const auto inchesAt = [&](double x) {
      return d.pumpCard[bottom].plungerPosition + (x - pumpCurve[bottom].first) / perInch;
    };

    const auto levels = withClass(*root, "level");
    std::vector<const XmlElement*> lines, labels;
    for (const XmlElement* e : levels) (e->name == "line" ? lines : labels).push_back(e);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(labels.size(), 2u);
    const double loadsOfLines[] = {d.upperLoad, d.lowerLoad};
    const char* names[] = {"upper load line ", "lower load line "};
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FALSE(lines[i]->attribute("stroke-dasharray").empty()) << "dashed";
      EXPECT_NEAR(std::stod(lines[i]->attribute("y1")), yOf(loadsOfLines[i]), 0.3);
      EXPECT_EQ(labels[i]->text, names[i] + grouped(loadsOfLines[i]) + " lb");
      // The label sits by its line: its baseline within some lines of text of it.
      EXPECT_LT(std::fabs(std::stod(labels[i]->attribute("y")) - yOf(loadsOfLines[i])), 80);
    }

    const auto events = withClass(*pumpGroups[0], "valve-event");
    const auto eventLabels = withClass(*root, "valve");
    ASSERT_EQ(events.size(), eventLabels.size());
    std::set<std::string> named;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const std::string& what = eventLabels[i]->text;
      named.insert(what);
      const double cx = std::stod(events[i]->attribute("cx"));
      const double cy = std::stod(events[i]->attribute("cy"));
      bool onCard = false;
      for (const auto& [x, y] : pumpCurve) onCard = onCard || std::hypot(x - cx, y - cy) < 0.2;
      EXPECT_TRUE(onCard) << what;
      const double gross = d.grossPlungerStroke;
      if (what == "travelling valve closes") {
        EXPECT_NEAR(inchesAt(cx), 0, 0.01 * gross);
      }
      if (what == "standing valve closes") {
        EXPECT_NEAR(inchesAt(cx), gross, 0.01 * gross);
      }
      if (what == "travelling valve opens") {
        EXPECT_NEAR(inchesAt(cx), d.travellingValveOpens, 0.03 * gross);
        // Its load has left the upper line most of the way to the lower.
        EXPECT_GT(cy, yOf(d.lowerLoad + 0.5 * d.fluidLoad));
      }
      if (what == "standing valve opens") {
        EXPECT_NEAR(inchesAt(cx), d.standingValveOpens, 0.03 * gross);
        EXPECT_LT(cy, yOf(d.lowerLoad + 0.5 * d.fluidLoad));
      }
    }
    EXPECT_TRUE(named.count("travelling valve closes") && named.count("standing valve closes"));
    EXPECT_EQ(named.count("travelling valve opens"), d.travellingValveOpens >= 0 ? 1u : 0u);
    EXPECT_EQ(named.count("standing valve opens"), d.standingValveOpens >= 0 ? 1u : 0u);
    if (d.condition == PumpCondition::full) {
      EXPECT_GT(d.travellingValveOpens, 0.9 * d.grossPlungerStroke);
    }
    if (d.condition == PumpCondition::fluidPound) {
      EXPECT_LT(d.travellingValveOpens, 0.8 * d.grossPlungerStroke);
      EXPECT_EQ(named.size(), 4u);
    }

    for (const char* plot : {"surface-card", "pump-card"}) {
      SCOPED_TRACE(plot);
      const auto groups = withClass(*root, plot);
      ASSERT_EQ(groups.size(), 1u);
      const auto arrows = withClass(*groups[0], "arrow");
      ASSERT_EQ(arrows.size(), 4u);
      for (std::size_t i = 0; i < arrows.size(); ++i) {
        const auto points = pointsOf(*arrows[i]);
        ASSERT_EQ(points.size(), 3u);
        const double base = (points[1].first + points[2].first) / 2;
        if (i < 2)
          EXPECT_GT(points[0].first, base + 1) << "arrow " << i << " on the upstroke";
        else
          EXPECT_LT(points[0].first, base - 1) << "arrow " << i << " on the downstroke";
      }
    }
    std::set<std::string> texts;
    std::size_t ticks = 0;
    for (const char* role : {"plot-title", "axis", "tick"})
      for (const XmlElement* e : withClass(*root, role)) {
        texts.insert(e->text);
        ticks += std::string_view(role) == "tick";
      }
    EXPECT_GE(ticks, 4u * 4);
    for (const char* text : {"Measured surface card", "Pump card", "Polished-rod position (in)",
                             "Polished-rod load (lb)", "Plunger position (in)", "Pump load (lb)"})
      EXPECT_TRUE(texts.count(text)) << text;
  }
}

// Texts from outside (the id, the rod grade, the unit, the card file's warnings) of any bytes:
// the sheet is always well-formed, each shown as the program's messages show outside text.
TEST(DiagnosisSheet, IsWellFormedWhateverBytesItsTextsHold) {
  const Diagnosed full = diagnosed("full", 1, false, false);
  const std::pair<std::string, std::string> cases[] = {
      {"a<b>&c \"d\" 'e'", "a<b>&c \"d\" 'e'"},
      {"Pozo A\xf1"
       "elo",
       "Pozo A\\xf1"
       "elo"},
      {"clear \x1b[2J", "clear \\x1b[2J"},
      {"end ]]> of CDATA", "end ]]> of CDATA"},
      {"not chars \xef\xbf\xbe", "not chars \\xef\\xbf\\xbe"},
  };
  for (const auto& [text, shown] : cases) {
    SCOPED_TRACE(shown);
    CardCaption caption = full.caption;
    caption.rodGrade = text;
    caption.pumpingUnit = text;
    const auto root = parsed(composeDiagnosisSheet(text, caption, full.well, full.measured,
                                                   full.diagnosis, std::vector{text}));
    ASSERT_TRUE(root);
    const auto titles = withClass(*root, "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text.rfind("Well " + shown + ": diagnosed pump card, ", 0), 0u);
    std::string lines;
    for (const XmlElement* line : withClass(*root, "caption")) lines += line->text + "\n";
    EXPECT_NE(lines.find("grade " + shown + ";"), std::string::npos) << lines;
    EXPECT_NE(lines.find("pumping unit " + shown + ";"), std::string::npos) << lines;
    std::string warnings;
    for (const XmlElement* line : withClass(*root, "warnings")) warnings += line->text;
    EXPECT_NE(warnings.find(shown), std::string::npos) << warnings;
  }
  // A diagnosis without a card, and one whose figures are not numbers: still a document.
  Diagnosis broken = full.diagnosis;
  broken.fluidLoad = broken.upperLoad = std::nan("");
  for (PumpCardReading& r : broken.pumpCard) r.load = INFINITY;
  Diagnosis none;
  for (const Diagnosis* d : {&broken, &none}) {
    const auto root =
        parsed(composeDiagnosisSheet("W", full.caption, full.well, full.measured, *d, {}));
    EXPECT_TRUE(root);
  }
}

}  // namespace
}  // namespace rodpump
