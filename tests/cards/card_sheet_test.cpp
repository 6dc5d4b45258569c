#include "cards/card_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef RODPUMP_HAVE_PNG
#include <png.h>
#endif

#include "design/case_calculation.h"
#include "design/well_inputs.h"
#include "units/unit_catalog.h"
#include "worked_example.h"
#include "xml_document.h"

namespace rodpump {
namespace {

struct Sheet {
  CardCaption caption;
  WaveCase wave;
  WaveResult result;
  DesignResults rp11l;
};

Sheet sheetOf(const WellCase& c, float damping = 0.1f, float fillage = 1) {
  Sheet s;
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, 0.6f);
  s.rp11l = records.results;
  s.wave = waveCaseOf(c, damping, fillage);
  s.caption = cardCaptionOf(c, s.wave);
  const WaveOutcome out = solveWave(s.wave);
  EXPECT_TRUE(out.solved());
  if (out.solved()) s.result = out.result();
  return s;
}

Sheet workedExampleSheet() { return sheetOf(workedExampleCase(15)); }

// A case driven by a catalog unit on one of its crank holes, its stroke the unit's for the RP 11L
// design too; in balance unless a counterbalance moment is given.
Sheet unitSheetOf(WellCase c, const char* designation, int hole,
                  Rotation rotation = Rotation::clockwise,
                  std::optional<double> counterbalanceMoment = std::nullopt, float fillage = 1) {
  const UnitsOutcome<SurfaceUnit> unit = surfaceUnitOf(designation, hole, rotation);
  EXPECT_TRUE(unit.ok()) << designation;
  Sheet s;
  if (!unit.ok()) return s;
  c.strokeLength = static_cast<float>(unit.value().kinematics.stroke());
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, 0.6f);
  s.rp11l = records.results;
  s.wave = waveCaseOf(c, 0.1f, fillage);
  s.wave.surfaceUnit = unit.value();
  s.wave.counterbalanceMoment = counterbalanceMoment;
  s.caption = cardCaptionOf(c, s.wave);
  const WaveOutcome out = solveWave(s.wave);
  EXPECT_TRUE(out.solved()) << (out.solved() ? "" : out.error().message);
  if (out.solved()) s.result = out.result();
  return s;
}

// The worked example on a conventional unit of 114,000 in-lb and 54 in.
Sheet unitSheet() { return unitSheetOf(workedExampleCase(12), "C-114D-133-54", 1); }

std::string oneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CardCsv, HasTheHeaderAndARowPerWholeDegreeThatReadsBack) {
  struct Case {
    const char* what;
    Sheet sheet;
  };
  const Case cases[] = {{"simple harmonic motion", workedExampleSheet()},
                        {"a conventional unit", unitSheet()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CardPoint> points = cardAtWholeDegrees(c.sheet.result.card);
    ASSERT_EQ(points.size(), 360u);
    std::istringstream csv(composeCardCsv(c.sheet.result));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line,
              "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load,"
              "torque_factor,net_torque");
    std::size_t row = 0;
    while (std::getline(csv, line)) {
      ASSERT_LT(row, points.size());
      const CardPoint& p = points[row];
      float values[7];
      char rest = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%f,%f,%f,%f,%f,%f,%f%c", &values[0], &values[1],
                            &values[2], &values[3], &values[4], &values[5], &values[6], &rest),
                7)
          << line;
      EXPECT_EQ(values[0], static_cast<float>(row));
      EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(row)) << "a whole number of degrees";
      EXPECT_EQ(values[1], p.polishedRodPosition);
      EXPECT_EQ(values[2], p.polishedRodLoad);
      EXPECT_EQ(values[3], p.plungerPosition);
      EXPECT_EQ(values[4], p.pumpLoad);
      EXPECT_EQ(values[5], p.torqueFactor);
      EXPECT_EQ(values[6], p.netTorque);
      ++row;
    }
    EXPECT_EQ(row, 360u);
  }
}

// Figures of every length a float's shortest text takes, the longest ("-1.17549435e-38") among
// them, whole degrees held by a card of two points: each field of each row is the figure's
// shortest text as the standard library writes it, and nothing runs into the next field.
TEST(CardSheet, PointsFileHoldsTheLongestFigures) {
  WaveResult r;
  r.card = {{0, -1.17549435e-38f, -3.40282347e+38f, 1.5e-7f, 123456792, -0.0f, 1e-45f},
            {180, 99999.99f, 3.40282347e+38f, -2.3456789e-5f, -98765.43f, 0.1f, -1e-45f}};
  const std::vector<CardPoint> points = cardAtWholeDegrees(r.card);
  ASSERT_EQ(points.size(), 360u);
  std::istringstream csv(composeCardCsv(r));
  std::string line;
  std::getline(csv, line);
  std::size_t row = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(row, points.size());
    const CardPoint& p = points[row++];
    std::string expected;
    for (const float figure : {p.crankAngle, p.polishedRodPosition, p.polishedRodLoad,
                               p.plungerPosition, p.pumpLoad, p.torqueFactor, p.netTorque}) {
      char text[64];
      expected.append(text, std::to_chars(text, text + sizeof text, figure).ptr);
      expected += ',';
    }
    expected.pop_back();
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(row, 360u);
}

// The same with the tapers beside the card, more of them than the card has rows: each taper's
// fields are its place, its figures' shortest texts, its material and its loading (empty where
// it is not rated), and the rows past the card's have its seven fields empty.
TEST(CardSheet, TapersFileHoldsTheLongestFiguresBesideAndBelowTheCard) {
  WaveResult r;
  r.card = {{0, -1.17549435e-38f, -3.40282347e+38f, 1.5e-7f, 123456792, -0.0f, 1e-45f},
            {180, 99999.99f, 3.40282347e+38f, -2.3456789e-5f, -98765.43f, 0.1f, -1e-45f}};
  constexpr RodKind kinds[] = {RodKind::steel, RodKind::sinkerBar, RodKind::fiberglass};
  for (int i = 0; i < 400; ++i)
    r.tapers.push_back({7 + i % 9, -1.17549435e-38f * static_cast<float>(i + 1),
                        -3.40282347e+38f / static_cast<float>(i + 1), -2.3456789e-5f,
                        i % 2 == 0 ? -1.17549435e-38f : 123456792.0f, kinds[i % 3],
                        i % 4 == 0 ? std::optional<float>() : -1.23456789e-30f});
  const std::vector<CardPoint> points = cardAtWholeDegrees(r.card);
  auto text = [](float figure) {
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, figure).ptr);
  };
  std::istringstream csv(composeCardCsvWithTapers(r));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line,
            "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load,"
            "torque_factor,net_torque,taper,taper_top_depth,taper_length,taper_diameter,"
            "taper_material,taper_maximum_stress,taper_minimum_stress,taper_loading");
  std::size_t row = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(row, r.tapers.size());
    std::string expected = ",,,,,,";
    if (row < points.size()) {
      const CardPoint& p = points[row];
      expected = text(p.crankAngle);
      for (const float figure : {p.polishedRodPosition, p.polishedRodLoad, p.plungerPosition,
                                 p.pumpLoad, p.torqueFactor, p.netTorque})
        expected += "," + text(figure);
    }
    const TaperStress& t = r.tapers[row];
    expected += "," + std::to_string(row + 1) + "," + text(t.topDepth) + "," + text(t.length) +
                "," + text(static_cast<float>(t.sizeEighths / 8.0)) + "," +
                (t.kind == RodKind::steel       ? "steel"
                 : t.kind == RodKind::sinkerBar ? "sinker"
                                                : "fiberglass") +
                "," + text(t.maximumStress) + "," + text(t.minimumStress) + "," +
                (t.loading ? text(*t.loading) : "");
    EXPECT_EQ(line, expected) << "row " << row;
    ++row;
  }
  EXPECT_EQ(row, r.tapers.size());
}

// The torque columns are what the gearbox sees: each row's net torque is its torque factor times
// its load less the structural unbalance, less the counterbalance's torque at that crank angle,
// the torque factor is the unit's at the row's angle, and the largest net torque over the rows
// is the result's peak.
TEST(CardCsv, TorqueColumnsAreTheNetGearboxTorqueOfTheUnit) {
  struct Case {
    const char* what;
    Sheet sheet;
  };
  const Case cases[] = {
      {"simple harmonic motion", workedExampleSheet()},
      {"a conventional unit in balance", unitSheet()},
      {"a conventional unit turning counterclockwise, a given moment",
       unitSheetOf(workedExampleCase(12), "C-114D-133-54", 1, Rotation::counterclockwise, 400000)},
      {"a small unit on its shortest stroke", unitSheetOf(workedExampleCase(15), "C-40D-76-48", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WaveCase& wave = c.sheet.wave;
    const WaveResult& r = c.sheet.result;
    const UnitKinematics kinematics = wave.surfaceUnit
                                          ? wave.surfaceUnit->kinematics
                                          : UnitKinematics::harmonic(wave.strokeLength).value();
    std::istringstream csv(composeCardCsv(r));
    std::string line;
    std::getline(csv, line);
    double peakFactor = 0, peakTorque = 0;
    std::vector<std::array<double, 7>> rows;
    while (std::getline(csv, line)) {
      std::array<double, 7> v{};
      ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6]),
                7);
      rows.push_back(v);
      peakFactor = std::max(peakFactor, std::fabs(v[5]));
      peakTorque = std::max(peakTorque, std::fabs(v[6]));
    }
    ASSERT_EQ(rows.size(), 360u);
    ASSERT_GT(peakFactor, 0);
    for (const auto& v : rows) {
      SCOPED_TRACE("degree " + std::to_string(static_cast<int>(v[0])));
      const double theta = (v[0] + r.bottomCrankAngle) * M_PI / 180;
      EXPECT_NEAR(v[5], kinematics.torqueFactor(theta), 2e-3 * peakFactor);
      const double net = v[5] * (v[2] - kinematics.structuralUnbalance()) -
                         r.counterbalanceMoment * std::sin(theta + kinematics.crankOffset());
      EXPECT_NEAR(v[6], net, 5e-3 * r.peakTorque);
    }
    EXPECT_LE(peakTorque, r.peakTorque * 1.0001);
    EXPECT_GE(peakTorque, r.peakTorque * 0.98) << "the rows reach the peak within 2 %";
    if (wave.counterbalanceMoment) {
      EXPECT_EQ(r.counterbalanceMoment, *wave.counterbalanceMoment);
    }
  }
}

// Each whole degree of the worked example's card lies between the two solver points around it.
TEST(CardAtWholeDegrees, EveryValueLiesBetweenTheSolversNeighbouringPoints) {
  const Sheet s = workedExampleSheet();
  const std::vector<CardPoint>& card = s.result.card;
  ASSERT_GE(card.size(), 2u);
  EXPECT_GT(card[1].crankAngle - card[0].crankAngle, 0.0f);
  const std::vector<CardPoint> points = cardAtWholeDegrees(card);
  ASSERT_EQ(points.size(), 360u);
  std::size_t next = 0;
  for (int degree = 0; degree < 360; ++degree) {
    while (next < card.size() && card[next].crankAngle <= degree) ++next;
    const CardPoint& below = card[(next + card.size() - 1) % card.size()];
    const CardPoint& above = card[next % card.size()];
    const auto between = [](float v, float a, float b) {
      return v >= std::min(a, b) - 1e-3f * std::fabs(a) &&
             v <= std::max(a, b) + 1e-3f * std::fabs(b);
    };
    const CardPoint& p = points[static_cast<std::size_t>(degree)];
    SCOPED_TRACE("degree " + std::to_string(degree));
    EXPECT_TRUE(
        between(p.polishedRodPosition, below.polishedRodPosition, above.polishedRodPosition));
    EXPECT_TRUE(between(p.polishedRodLoad, below.polishedRodLoad, above.polishedRodLoad));
    EXPECT_TRUE(between(p.plungerPosition, below.plungerPosition, above.plungerPosition));
    EXPECT_TRUE(between(p.pumpLoad, below.pumpLoad, above.pumpLoad));
  }
}

// Cards of chosen points: linear between neighbours, and across the end of the stroke the last
// point runs on to the first one 360 degrees later.
TEST(CardAtWholeDegrees, InterpolatesLinearlyAndWrapsAroundTheStroke) {
  // Points every `step` degrees from `first`, the position twice the angle, the pump load 500
  // less the angle: a line within the stroke, a jump back from its end to its start.
  auto card = [](double first, double step) {
    std::vector<CardPoint> c;
    for (int k = 0; first + k * step < 360 - 1e-9; ++k) {
      const auto a = static_cast<float>(first + k * step);
      c.push_back({a, 2 * a, 1000 + 3 * a, a / 2, 500 - a, a / 90, 40 * a});
    }
    return c;
  };
  struct Case {
    const char* what;
    double first, step;
    int degree;
    double position, pumpLoad;
  };
  const Case cases[] = {
      {"points on whole degrees are kept", 0, 1, 17, 34, 483},
      {"time steps of 0.91 degrees", 0, 360.0 / 395, 100, 200, 400},
      {"time steps of 0.91 degrees, the last degree", 0, 360.0 / 395, 359, 718, 141},
      // 356.4 (712.8, 143.6) and 360 (0, 500), 1.6 of 3.6 degrees on.
      {"between the last point and the first again", 0, 3.6, 358, 712.8 * 2 / 3.6,
       143.6 + 356.4 * 1.6 / 3.6},
      // -0.5 (the last point, 719, 140.5) and 0.5 (1, 499.5), half-way.
      {"before the first point, from the last one", 0.5, 1, 0, 360, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CardPoint> points = cardAtWholeDegrees(card(c.first, c.step));
    ASSERT_EQ(points.size(), 360u);
    const CardPoint& p = points[static_cast<std::size_t>(c.degree)];
    EXPECT_EQ(p.crankAngle, static_cast<float>(c.degree));
    EXPECT_NEAR(p.polishedRodPosition, c.position, 2e-3);
    EXPECT_NEAR(p.pumpLoad, c.pumpLoad, 2e-3);
  }
  EXPECT_TRUE(cardAtWholeDegrees({}).empty());
  const std::vector<CardPoint> one = cardAtWholeDegrees({{90, 1, 2, 3, 4, 5, 6}});
  ASSERT_EQ(one.size(), 360u);
  EXPECT_EQ(one[0].polishedRodLoad, 2);
  EXPECT_EQ(one[359].pumpLoad, 4);
}

TEST(CardSheet, DrawsBothCardsTheRp11lLevelsAndAnEscapedTitle) {
  const Sheet s = workedExampleSheet();
  const std::string svg =
      composeCardSheet("A&B <well> \"7\"", s.caption, s.wave, s.result, s.rp11l);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(count(svg, "<svg"), 1u);
  EXPECT_EQ(count(svg, "</svg>"), 1u);
  EXPECT_EQ(count(svg, "<polygon class='card'"), 2u);
  EXPECT_EQ(count(svg, "stroke-dasharray"), 2u);
  EXPECT_NE(svg.find("A&amp;B &lt;well&gt; &quot;7&quot;"), std::string::npos);
  EXPECT_EQ(svg.find("<well>"), std::string::npos);
  for (const char* label :
       {"Polished-rod position (in)", "Polished-rod load (lb)", "Plunger position (in)",
        "Pump load (lb)", "RP 11L peak", "Wave equation"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
}

// A well in a surveyed hole has a fourth panel: its side load along the string against measured
// depth, a point a node, and the hole's inclination beside it on its own scale; the sheet grows
// to hold it and the caption moves below it, every label on the sheet.
TEST(CardSheet, ASurveyedWellHasItsSideLoadPanel) {
  Sheet s = workedExampleSheet();
  const std::string vertical = composeCardSheet("7", s.caption, s.wave, s.result, s.rp11l);
  EXPECT_NE(vertical.find("height='980'"), std::string::npos);
  EXPECT_EQ(vertical.find("side-load"), std::string::npos);
  s.wave.hole = Hole({{0, 0, 0}, {1500, 0, 0}, {2100, 30, 60}, {3300, 30, 60}, {5200, 30, 60}});
  const WaveOutcome out = solveWave(s.wave);
  ASSERT_TRUE(out.solved());
  s.result = out.result();
  const std::string svg = composeCardSheet("7", s.caption, s.wave, s.result, s.rp11l);
  EXPECT_NE(svg.find("height='1300' viewBox='0 0 1200 1300'"), std::string::npos);
  EXPECT_NE(svg.find("Side load on the tubing"), std::string::npos);
  EXPECT_NE(svg.find("Measured depth (ft)"), std::string::npos);
  EXPECT_NE(svg.find("30\u00b0"), std::string::npos);
  for (const char* curve : {"<polyline class='side-load'", "<polyline class='inclination'"}) {
    const std::size_t at = svg.find(curve);
    ASSERT_NE(at, std::string::npos) << curve;
    const std::size_t begin = svg.find("points='", at) + 8;
    const std::string points = svg.substr(begin, svg.find('\'', begin) - begin);
    EXPECT_EQ(count(points, ","), s.result.sideLoads.size()) << curve;
  }
  const CardSheetLayout layout = layoutCardSheet("7", s.caption, s.wave, s.result, s.rp11l);
  for (const SheetLabel& label : layout.labels) {
    EXPECT_GE(label.box.left, 0) << label.text;
    EXPECT_LE(label.box.right, 1200) << label.text;
    EXPECT_LE(label.box.bottom, 1300) << label.text;
  }
  std::string problem;
  EXPECT_NE(XmlReader(svg).read(problem), nullptr) << problem;
}

// RP 11L gives the polished-rod horsepower whole from 1 hp up and to hundredths below: the
// title's RP 11L line shows that figure as it is, not padded to two decimals as the wave model's
// unrounded one is.
TEST(CardSheet, Rp11lLineShowsItsHorsepowerAsRp11lGivesIt) {
  WellCase slow = workedExampleCase(5);
  slow.pumpDepth = 1500;
  slow.fluidLevel = 1400;
  slow.plungerDiameter = 1.25f;
  slow.strokeLength = 30;
  slow.rodNumber = 54;
  slow.rodType = "C";
  struct Case {
    const char* what;
    Sheet sheet;
    const char* rp11l;
  };
  const Case cases[] = {
      {"the worked example, 10 hp", workedExampleSheet(), "PRHP 10 hp, plunger stroke"},
      {"a shallow slow well, below 1 hp", sheetOf(slow), "PRHP 0.22 hp, plunger stroke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string svg =
        composeCardSheet("W", c.sheet.caption, c.sheet.wave, c.sheet.result, c.sheet.rp11l);
    const std::size_t line = svg.find(">RP 11L: peak ");
    ASSERT_NE(line, std::string::npos);
    const std::string text = svg.substr(line, svg.find('<', line) - line);
    EXPECT_NE(text.find(c.rp11l), std::string::npos) << text;
  }
}

bool hasXmllint() { return std::system("command -v xmllint > /dev/null 2>&1") == 0; }

// Whether xmllint takes the document as well-formed XML; the reason on failure.
bool xmllintAccepts(const std::string& svg, std::string& why) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("rodpump-sheet-" + std::to_string(::getpid()) + ".svg");
  std::ofstream(file, std::ios::binary) << svg;
  const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    std::filesystem::remove(file);
    why = output;
    return status == 0;
  }
  std::filesystem::remove(file);
  why = "cannot run xmllint";
  return false;
}

// Ids as spreadsheets and other programs hand them over: each sheet is well-formed XML in
// valid UTF-8, and its title shows the id as the program's messages show outside text.
TEST(CardSheet, IsWellFormedXmlWhateverBytesTheIdAndGradeHold) {
  const Sheet s = workedExampleSheet();
  struct Case {
    std::string id;
    std::string shown;  // the title's text, read back
  };
  const Case cases[] = {
      {"Pozo A\xf1"
       "elo",
       "Pozo A\\xf1"
       "elo"},  // Latin-1, as a spreadsheet saves it
      {"Pozo A\xc3\xb1"
       "elo",
       "Pozo A\xc3\xb1"
       "elo"},
      {"clear \x1b[2J bell \x07", "clear \\x1b[2J bell \\x07"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"tab\tand\nline", "tab\\x09and\\x0aline"},
      {"a<b>&c \"d\" 'e'", "a<b>&c \"d\" 'e'"},
      {"end ]]> of CDATA", "end ]]> of CDATA"},
      {"&amp; &#0; &#x1b;", "&amp; &#0; &#x1b;"},
      {"not chars \xef\xbf\xbe \xef\xbf\xbf", "not chars \\xef\\xbf\\xbe \\xef\\xbf\\xbf"},
      {"lone \x80 overlong \xc0\xaf cut \xe2\x82", "lone \\x80 overlong \\xc0\\xaf cut \\xe2\\x82"},
      {"C1 \xc2\x9b and line separator \xe2\x80\xa8",
       "C1 \\xc2\\x9b and line separator \\xe2\\x80\\xa8"},
      {"DEL \x7f", "DEL \\x7f"},
  };
  const bool lint = hasXmllint();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    CardCaption caption = s.caption;
    caption.rodGrade = c.id;
    caption.pumpingUnit = c.id;
    const std::string svg = composeCardSheet(c.id, caption, s.wave, s.result, s.rp11l);
    const auto root = parsed(svg);
    ASSERT_TRUE(root);
    const auto titles = withClass(*root, "title");
    ASSERT_EQ(titles.size(), 1u);
    // The wave model's cards, not measured ones: the diagnosis sheet is the measured card's.
    EXPECT_EQ(titles[0]->text, "Well " + c.shown + ": predicted dynamometer cards");
    const auto lines = withClass(*root, "caption");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0]->text.find("pumping unit " + c.shown + ";"), std::string::npos)
        << lines[0]->text;
    EXPECT_NE(lines[1]->text.find("grade " + c.shown + ";"), std::string::npos) << lines[1]->text;
    std::string why;
    if (lint) {
      EXPECT_TRUE(xmllintAccepts(svg, why)) << why;
    }
  }
  if (!lint) GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
}

TEST(XmlText, EscapesMarkupAndShowsWhatXmlCannotHold) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
      {"\xf1", "\\xf1"},
      {std::string("\0", 1), "\\x00"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFD is a character; its neighbours are not
      {"\xef\xbf\xbe\xef\xbf\xbf", "\\xef\\xbf\\xbe\\xef\\xbf\\xbf"},
      {"\xf0\x9f\x9b\xa2", "\xf0\x9f\x9b\xa2"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(xmlText(text), expected) << expected;
}

// What the sheet tells about the case, as a reader finds it in the document: the caption,
// arrows along each card in its direction of travel and the marker where the upstroke starts.
TEST(CardSheet, ShowsTheCaseTheDirectionOfTravelAndTheStartOfTheUpstroke) {
  WellCase sRods = workedExampleCase(12);
  sRods.rodType = "S";
  sRods.tensileStrength = 125000;
  sRods.tubingConstant = *tubingConstantOfSize("2.375");
  const Sheet unit = unitSheet();
  const Sheet small =
      unitSheetOf(workedExampleCase(12), "C-40D-76-48", 3, Rotation::counterclockwise);
  struct Case {
    const char* what;
    Sheet sheet;
    std::string unit;
    std::string firstLine, secondLine;
  };
  const Case cases[] = {
      {"the worked example", workedExampleSheet(), "",
       "Case: polished rod in simple harmonic motion; pump depth 5000 ft, fluid level 4500 ft; "
       "plunger 1.5 in; stroke 64 in at 15 strokes/min",
       "Rods 76, grade D; tubing anchored; specific gravity 1; damping 0.1; pump fillage 1"},
      {"grade S rods on unanchored tubing, a part-filled barrel", sheetOf(sRods, 0.2f, 0.6f),
       "C-228D-200-74",
       "Case: pumping unit C-228D-200-74; pump depth 5000 ft, fluid level 4500 ft; plunger 1.5 "
       "in; stroke 64 in at 12 strokes/min",
       "Rods 76, grade S (tensile strength 125000 psi); tubing 2.375 in, not anchored; specific "
       "gravity 1; damping 0.2; pump fillage 0.6"},
      // A unit's stroke is its linkage's, to a tenth of an inch.
      {"a conventional unit", unit, "",
       "Case: pumping unit C-114D-133-54, crank hole 1; pump depth 5000 ft, fluid level 4500 ft; "
       "plunger 1.5 in; stroke " +
           oneDecimal(unit.result.strokeLength) + " in at 12 strokes/min",
       "Rods 76, grade D; tubing anchored; specific gravity 1; damping 0.1; pump fillage 1"},
      {"a small unit turning counterclockwise", small, "",
       "Case: pumping unit C-40D-76-48, crank hole 3, counterclockwise; pump depth 5000 ft, "
       "fluid level 4500 ft; plunger 1.5 in; stroke " +
           oneDecimal(small.result.strokeLength) + " in at 12 strokes/min",
       "Rods 76, grade D; tubing anchored; specific gravity 1; damping 0.1; pump fillage 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CardCaption caption = c.sheet.caption;
    if (!c.unit.empty()) caption.pumpingUnit = c.unit;
    const auto root =
        parsed(composeCardSheet("W", caption, c.sheet.wave, c.sheet.result, c.sheet.rp11l));
    ASSERT_TRUE(root);
    const auto lines = withClass(*root, "caption");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text, c.firstLine);
    EXPECT_EQ(lines[1]->text, c.secondLine);

    const std::vector<CardPoint> card = cardAtWholeDegrees(c.sheet.result.card);
    for (const char* plot : {"surface-card", "pump-card"}) {
      SCOPED_TRACE(plot);
      const auto groups = withClass(*root, plot);
      ASSERT_EQ(groups.size(), 1u);
      const auto arrows = withClass(*groups[0], "arrow");
      ASSERT_EQ(arrows.size(), 4u);
      // Up the stroke first, then down: the tip of each arrowhead is ahead of its base in the
      // direction the rod (or plunger) moves, to the right on the upstroke and to the left on
      // the downstroke.
      for (std::size_t i = 0; i < arrows.size(); ++i) {
        const auto points = pointsOf(*arrows[i]);
        ASSERT_EQ(points.size(), 3u);
        const double base = (points[1].first + points[2].first) / 2;
        if (i < 2)
          EXPECT_GT(points[0].first, base + 1) << "arrow " << i << " on the upstroke";
        else
          EXPECT_LT(points[0].first, base - 1) << "arrow " << i << " on the downstroke";
      }
      const auto markers = withClass(*groups[0], "upstroke-start");
      ASSERT_EQ(markers.size(), 1u);
      // The marker sits on the card's first point, the bottom of the stroke, where the
      // drawn polygon starts too.
      const auto cards = withClass(*groups[0], "card");
      ASSERT_EQ(cards.size(), 1u);
      const auto drawn = pointsOf(*cards[0]);
      ASSERT_FALSE(drawn.empty());
      EXPECT_NEAR(std::stod(markers[0]->attribute("cx")), drawn[0].first, 0.11);
      EXPECT_NEAR(std::stod(markers[0]->attribute("cy")), drawn[0].second, 0.11);
    }
    EXPECT_EQ(withClass(*root, "marker").size(), 2u) << "each marker is labelled";
  }
}

// The torque panel as a reader finds it in the document: the net torque over the whole turn of
// the crank, a zero line, the gearbox rating dashed where the unit has one (and below zero too
// where the gearbox is driven back past it), the peak marked and labelled, on axes with units.
// Where the lines lie is checked against the curve's own scale: the curve's highest and lowest
// points are the card's largest and smallest net torques.
TEST(CardSheet, DrawsTheNetTorqueAgainstCrankAngleWithTheUnitsRating) {
  Sheet unrated = unitSheet();
  unrated.wave.surfaceUnit->gearboxRating.reset();
  const WaveOutcome resolved = solveWave(unrated.wave);
  ASSERT_TRUE(resolved.solved());
  unrated.result = resolved.result();
  struct Case {
    const char* what;
    Sheet sheet;
    std::size_t ratings;
    const char* ratingText = "";
  };
  const Case cases[] = {
      {"simple harmonic motion, no unit", workedExampleSheet(), 0},
      {"a conventional unit rated 114,000 in-lb", unitSheet(), 1, "114,000"},
      {"a layout without a gearbox rating", unrated, 0},
      {"an overbalanced unit driven back past its rating",
       unitSheetOf(workedExampleCase(12), "C-40D-76-48", 1, Rotation::clockwise, 600000), 2,
       "40,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WaveResult& r = c.sheet.result;
    const std::string svg = composeCardSheet("W", c.sheet.caption, c.sheet.wave, r, c.sheet.rp11l);
    const auto root = parsed(svg);
    ASSERT_TRUE(root);
    const auto groups = withClass(*root, "torque-curve");
    ASSERT_EQ(groups.size(), 1u);
    const auto curves = withClass(*groups[0], "torque");
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->name, "polyline") << "an open curve from 0 to 360 degrees";
    const auto drawn = pointsOf(*curves[0]);
    ASSERT_GE(drawn.size(), 361u);
    for (std::size_t i = 1; i < drawn.size(); ++i)
      ASSERT_GT(drawn[i].first, drawn[i - 1].first) << "crank angle increases, point " << i;
    EXPECT_NEAR(drawn.front().second, drawn.back().second, 0.051) << "the stroke ends as it began";

    // The scale: pixels per in-lb from the curve's extremes.
    float highest = r.card[0].netTorque, lowest = r.card[0].netTorque;
    std::size_t peakPoint = 0;
    for (std::size_t i = 0; i < r.card.size(); ++i) {
      highest = std::max(highest, r.card[i].netTorque);
      lowest = std::min(lowest, r.card[i].netTorque);
      if (std::fabs(r.card[i].netTorque) > std::fabs(r.card[peakPoint].netTorque)) peakPoint = i;
    }
    double top = drawn[0].second, bottom = drawn[0].second;
    for (const auto& [x, y] : drawn) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GT(bottom - top, 50) << "the curve fills a good part of the panel";
    const double perInLb = (bottom - top) / (highest - lowest);
    const auto yOf = [&](double torque) { return top + (highest - torque) * perInLb; };
    const double left = drawn.front().first, right = drawn.back().first;

    const auto zero = withClass(*root, "zero");
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(std::stod(zero[0]->attribute("y1")), yOf(0), 0.3);
    const auto ratings = withClass(*root, "rating");
    ASSERT_EQ(ratings.size(), c.ratings);
    for (std::size_t i = 0; i < ratings.size(); ++i) {
      const double rating = *c.sheet.wave.surfaceUnit->gearboxRating * (i == 0 ? 1 : -1);
      EXPECT_NEAR(std::stod(ratings[i]->attribute("y1")), yOf(rating), 0.3);
      EXPECT_EQ(ratings[i]->attribute("y1"), ratings[i]->attribute("y2"));
      EXPECT_NEAR(std::stod(ratings[i]->attribute("x1")), left, 0.051);
      EXPECT_NEAR(std::stod(ratings[i]->attribute("x2")), right, 0.051);
      EXPECT_FALSE(ratings[i]->attribute("stroke-dasharray").empty()) << "dashed";
    }
    std::size_t ratingLabels = 0;
    for (const XmlElement* label : withClass(*root, "level"))
      if (label->text.rfind("gearbox rating ", 0) == 0) ++ratingLabels;
    EXPECT_EQ(ratingLabels, c.ratings);
    if (c.ratings > 0) {
      EXPECT_NE(svg.find(">gearbox rating " + std::string(c.ratingText) + " in-lb<"),
                std::string::npos);
    }
    EXPECT_EQ(count(svg, "stroke-dasharray"), 2 + c.ratings) << "the RP 11L levels and ratings";

    // The peak: marked on the curve where the card's net torque is largest in magnitude, at its
    // crank angle, and labelled with the result's peak.
    const auto peaks = withClass(*groups[0], "peak-torque");
    ASSERT_EQ(peaks.size(), 1u);
    const double cx = std::stod(peaks[0]->attribute("cx")),
                 cy = std::stod(peaks[0]->attribute("cy"));
    EXPECT_NEAR(cy, yOf(r.card[peakPoint].netTorque), 0.3);
    EXPECT_NEAR((cx - left) / (right - left) * 360, r.card[peakPoint].crankAngle, 0.1);
    EXPECT_NEAR(std::fabs(r.card[peakPoint].netTorque), r.peakTorque, 0.02 * r.peakTorque);
    const auto peakLabels = withClass(*root, "peak");
    ASSERT_EQ(peakLabels.size(), 1u);
    EXPECT_EQ(peakLabels[0]->text.rfind("peak ", 0), 0u);
    EXPECT_NE(peakLabels[0]->text.find(" in-lb"), std::string::npos);

    // The frame: its title, both axes named with their units, the crank angle's ticks.
    std::set<std::string> texts;
    for (const char* role : {"plot-title", "axis", "tick"})
      for (const XmlElement* e : withClass(*root, role)) texts.insert(e->text);
    for (const char* text :
         {"Net gearbox torque", "Crank angle from the bottom of the stroke (degrees)",
          "Net torque (thousand in-lb)", "0", "90", "180", "270", "360"})
      EXPECT_TRUE(texts.count(text)) << text;
  }
}

// The caption's name of a unit: its designation, the crank hole its linkage's radius is, and a
// rotation against the clock; a layout the catalog does not hold, or simple harmonic motion
// under a designation, has no hole to name.
TEST(PumpingUnitText, NamesTheDesignationTheCrankHoleAndTheRotation) {
  const CatalogUnit& listed = *findUnit("C-114D-133-54").value();
  UnitGeometry between = geometryOf(listed, 1).value();
  between.R = (listed.crankHoles[0] + listed.crankHoles[1]) / 2;
  struct Case {
    SurfaceUnit unit;
    std::string text;
  };
  const Case cases[] = {
      {surfaceUnitOf("C-114D-133-54", 1).value(), "C-114D-133-54, crank hole 1"},
      {surfaceUnitOf("c-114d-133-54", 2).value(), "C-114D-133-54, crank hole 2"},
      {surfaceUnitOf("C-40D-76-48", 3, Rotation::counterclockwise).value(),
       "C-40D-76-48, crank hole 3, counterclockwise"},
      {{"C-114D-133-54", UnitKinematics::linkage(between).value(), {}, {}}, "C-114D-133-54"},
      {{"C-114D-133-54", UnitKinematics::harmonic(54).value(), {}, {}}, "C-114D-133-54"},
      {{"field layout 7", UnitKinematics::linkage(geometryOf(listed, 2).value()).value(), {}, {}},
       "field layout 7"},
  };
  for (const Case& c : cases) EXPECT_EQ(pumpingUnitText(c.unit), c.text);

  const Sheet s = unitSheet();
  EXPECT_EQ(s.caption.pumpingUnit, "C-114D-133-54, crank hole 1") << "cardCaptionOf names it";
  EXPECT_EQ(workedExampleSheet().caption.pumpingUnit, "") << "no unit: simple harmonic motion";
}

// The title's counterbalance line: the moment as found or given, its effect at the polished rod
// and the loadings the case has.
TEST(CardSheet, TitleTellsTheCounterbalanceAndTheLoadings) {
  const auto balanceOf = [](const Sheet& s) {
    const auto root = parsed(composeCardSheet("W", s.caption, s.wave, s.result, s.rp11l));
    const auto lines = withClass(*root, "balance");
    return lines.size() == 1 ? lines[0]->text : std::string("(not one line)");
  };
  const auto percent = [](float value) { return std::to_string(std::lround(value)) + " %"; };
  const Sheet harmonic = workedExampleSheet();
  const Sheet unit = unitSheet();
  const Sheet given =
      unitSheetOf(workedExampleCase(12), "C-114D-133-54", 1, Rotation::clockwise, 250000);
  ASSERT_TRUE(harmonic.result.rodLoading && unit.result.gearboxLoading &&
              unit.result.structureLoading && unit.result.rodLoading);
  const std::string h = balanceOf(harmonic);
  EXPECT_EQ(h.rfind("Counterbalance in balance: moment ", 0), 0u) << h;
  EXPECT_NE(h.find(" in-lb, effect "), std::string::npos) << h;
  EXPECT_NE(h.find("; loading: rods " + percent(*harmonic.result.rodLoading)), std::string::npos)
      << h;
  EXPECT_EQ(h.find("gearbox"), std::string::npos) << "no unit, no ratings: " << h;
  const std::string u = balanceOf(unit);
  EXPECT_NE(
      u.find("; loading: gearbox " + percent(*unit.result.gearboxLoading) + ", structure " +
             percent(*unit.result.structureLoading) + ", rods " + percent(*unit.result.rodLoading)),
      std::string::npos)
      << u;
  const std::string g = balanceOf(given);
  EXPECT_EQ(g.rfind("Counterbalance as given: moment 250,000 in-lb, effect ", 0), 0u) << g;
}

// Whether a box meets a drawn segment, found by walking along the segment in steps of a
// quarter pixel, a line of the drawn width (2 px) wide.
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

bool overlap(const SheetBox& a, const SheetBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Cards of many shapes, on simple harmonic motion and on units: no label sits on either card or
// on the torque curve, nor on an arrow, a marker or another label inside the plots.
TEST(CardSheet, EveryLabelIsClearOfTheCurves) {
  WellCase deep = workedExampleCase(9);
  deep.pumpDepth = 9000;
  deep.fluidLevel = 8000;
  deep.plungerDiameter = 2.75f;
  deep.strokeLength = 144;
  deep.rodNumber = 87;
  deep.rodType = "K";
  WellCase shallow = workedExampleCase(18);
  shallow.pumpDepth = 2000;
  shallow.fluidLevel = 1900;
  shallow.rodNumber = 66;
  shallow.plungerDiameter = 1.25f;
  WellCase tubing = workedExampleCase(15);
  tubing.tubingConstant = *tubingConstantOfSize("1.9");
  struct Case {
    const char* what;
    Sheet sheet;
    std::size_t ratings = 0;  // gearbox rating lines, labelled too
  };
  const Case cases[] = {
      {"the worked example", workedExampleSheet()},
      {"25 strokes/min", sheetOf(workedExampleCase(25))},
      {"a barrel 60 % full", sheetOf(workedExampleCase(15), 0.1f, 0.6f)},
      {"a barrel 30 % full", sheetOf(workedExampleCase(10), 0.3f, 0.3f)},
      {"light damping", sheetOf(workedExampleCase(15), 0.05f)},
      {"heavy damping", sheetOf(workedExampleCase(15), 0.6f)},
      {"a deep well", sheetOf(deep)},
      {"a shallow fast well", sheetOf(shallow)},
      {"unanchored tubing", sheetOf(tubing)},
      {"a conventional unit", unitSheet(), 1},
      {"a conventional unit at 18 strokes/min, a barrel half full",
       unitSheetOf(workedExampleCase(18), "C-114D-133-54", 1, Rotation::clockwise, std::nullopt,
                   0.5f),
       1},
      {"a small unit on its short stroke, counterclockwise",
       unitSheetOf(workedExampleCase(12), "C-40D-76-48", 3, Rotation::counterclockwise), 1},
      // Far more counterbalance than the rods need drives the gearbox backwards past its rating.
      {"an overbalanced small unit",
       unitSheetOf(workedExampleCase(12), "C-40D-76-48", 1, Rotation::clockwise, 600000), 2},
      {"a shallow well on the smallest unit", unitSheetOf(shallow, "C-25D-53-30", 1), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheet& s = c.sheet;
    const CardSheetLayout layout = layoutCardSheet("W", s.caption, s.wave, s.result, s.rp11l);
    ASSERT_FALSE(layout.surfaceCurve.empty());
    std::vector<const SheetLabel*> inPlots;
    std::size_t levels = 0;
    for (const SheetLabel& label : layout.labels) {
      SCOPED_TRACE(label.text);
      for (const auto* curve : {&layout.surfaceCurve, &layout.pumpCurve})
        for (std::size_t i = 0; i < curve->size(); ++i)
          ASSERT_FALSE(meets(label.box, (*curve)[i], (*curve)[(i + 1) % curve->size()]))
              << "at the card's point " << i;
      for (std::size_t i = 0; i + 1 < layout.torqueCurve.size(); ++i)
        ASSERT_FALSE(meets(label.box, layout.torqueCurve[i], layout.torqueCurve[i + 1]))
            << "at the torque curve's point " << i;
      if (!label.inPlot) continue;
      for (const SheetBox& arrow : layout.arrows) EXPECT_FALSE(overlap(label.box, arrow));
      for (const SheetLabel* other : inPlots) EXPECT_FALSE(overlap(label.box, other->box));
      inPlots.push_back(&label);
      if (std::string_view(label.role) == "level") ++levels;
    }
    EXPECT_GE(layout.torqueCurve.size(), 361u) << "a point a degree and the stroke's end";
    EXPECT_EQ(inPlots.size(), 5u + c.ratings)
        << "two levels, two markers, the peak torque and the ratings labelled inside the plots";
    EXPECT_EQ(levels, 2u + c.ratings);
  }
}

// Each card's "upstroke starts" stands next to its ring, at the nearest spot the card leaves
// room for and never far off even where the card crowds the ring, and still clear of the card:
// the worked example, and wells of a sweep whose label used to be placed some 135 px off.
TEST(CardSheet, UpstrokeLabelStaysNextToItsRing) {
  struct Well {
    const char* what;
    float pumpDepth, fluidLevel, plungerDiameter, strokeLength, strokesPerMinute, rodNumber;
    const char* rodType;
    float tubingConstant, fillage;
  };
  const Well wells[] = {
      {"the worked example", 5000, 4500, 1.5f, 64, 15, 76, "D", 0, 1},
      {"S rods 97, a short stroke", 5500, 4700, 2.25f, 36, 16, 97, "S", 3.07e-7f, 1},
      {"rods 76, a long slow stroke", 4000, 3500, 1.5f, 144, 12, 76, "D", 0, 1},
      {"K rods 86, a long stroke, part-filled", 4500, 3900, 1.75f, 144, 16, 86, "K", 2.21e-7f,
       0.6f},
      {"S rods 97, a long fast stroke", 5500, 4700, 2.25f, 144, 20, 97, "S", 3.07e-7f, 1},
  };
  for (const Well& w : wells) {
    SCOPED_TRACE(w.what);
    WellCase c = workedExampleCase(w.strokesPerMinute);
    c.pumpDepth = w.pumpDepth;
    c.fluidLevel = w.fluidLevel;
    c.plungerDiameter = w.plungerDiameter;
    c.strokeLength = w.strokeLength;
    c.rodNumber = w.rodNumber;
    c.rodType = w.rodType;
    c.tensileStrength = std::string_view(w.rodType) == "S" ? 105000 : 0;
    c.tubingConstant = w.tubingConstant;
    const Sheet s = sheetOf(c, 0.1f, w.fillage);
    const CardSheetLayout layout = layoutCardSheet("W", s.caption, s.wave, s.result, s.rp11l);
    std::vector<const SheetLabel*> upstroke;
    for (const SheetLabel& label : layout.labels)
      if (label.text == "upstroke starts") upstroke.push_back(&label);
    ASSERT_EQ(upstroke.size(), 2u);
    // Surface card first, then the pump card; each ring sits on its card's first point.
    const std::vector<std::pair<double, double>>* curves[] = {&layout.surfaceCurve,
                                                              &layout.pumpCurve};
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "surface card" : "pump card");
      const auto [x, y] = curves[i]->front();
      const SheetBox& box = upstroke[i]->box;
      const double dx = std::max({box.left - x, 0.0, x - box.right});
      const double dy = std::max({box.top - y, 0.0, y - box.bottom});
      const double ringRadius = 6;
      // Some nine lines of text at most, where the card leaves no room nearer.
      EXPECT_LE(std::hypot(dx, dy) - ringRadius, 120);
      for (std::size_t k = 0; k < curves[i]->size(); ++k)
        ASSERT_FALSE(meets(box, (*curves[i])[k], (*curves[i])[(k + 1) % curves[i]->size()]))
            << "at the card's point " << k;
    }
  }
}

TEST(SafeFileName, KeepsSafeIdsAndNeverLeavesTheFolder) {
  EXPECT_EQ(safeFileName("N15"), "N15");
  EXPECT_EQ(safeFileName("well-7_b.2"), "well-7_b.2");
  const std::vector<std::string> ids = {"",
                                        ".",
                                        "..",
                                        "../../etc/passwd",
                                        "/abs/path",
                                        "a/b",
                                        "a_b",
                                        "a\\b",
                                        "a b",
                                        ".hidden",
                                        "caf\xc3\xa9",
                                        std::string(200, 'x'),
                                        std::string(200, 'x') + "y",
                                        "a_b-0123456789abcdef",
                                        "x\n",
                                        "con",
                                        "a:b",
                                        "a*b",
                                        "a?b",
                                        "a_b-00000000000000"};
  std::set<std::string> names;
  for (const std::string& id : ids) {
    const std::string name = safeFileName(id);
    SCOPED_TRACE("id \"" + id + "\" gave \"" + name + "\"");
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 64u);
    EXPECT_NE(name.front(), '.');
    for (char c : name)
      EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-');
    EXPECT_EQ(safeFileName(id), name) << "the same id always gives the same name";
    names.insert(name);
  }
  EXPECT_EQ(names.size(), ids.size()) << "different ids, different names";
}

#ifdef RODPUMP_HAVE_PNG
// Shares of the rendered sheet that are not white: its upper left and upper right, where the
// cards are, and its lower part from `lower` (a share of the height) down, the torque panel's.
struct Ink {
  double left = -1, right = -1, lower = -1;
};
Ink inkedShares(const std::string& png, double lowerFrom) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return {};
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  const auto split = static_cast<png_uint_32>(image.height * lowerFrom);
  std::size_t left = 0, right = 0, lower = 0;
  for (png_uint_32 y = 0; y < image.height; ++y)
    for (png_uint_32 x = 0; x < image.width; ++x)
      if (pixels[y * image.width + x] < 200)
        (y >= split ? lower : x < image.width / 2 ? left : right)++;
  const double half = image.width / 2.0 * split;
  return {left / half, right / half,
          lower / (static_cast<double>(image.width) * (image.height - split))};
}
#endif

// Sheets rendered as pictures are drawings on both cards and the torque panel below them.
// RODPUMP_KEEP_CARD_PNG=FILE keeps the picture of the unit-driven sheet to look at.
TEST(CardSheet, RendersToAPictureWithInkOnBothCardsAndTheTorquePanel) {
#ifndef RODPUMP_HAVE_PNG
  GTEST_SKIP() << "built without libpng: cannot read a rendered sheet";
#else
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
  struct Case {
    const char* id;
    Sheet sheet;
  };
  const Case cases[] = {{"worked example", workedExampleSheet()},
                        {"on a C-114D-133-54", unitSheet()}};
  const auto folder =
      std::filesystem::temp_directory_path() / ("rodpump-card-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Sheet& s = c.sheet;
    const std::string stem = (folder / safeFileName(c.id)).string();
    const std::string svg = composeCardSheet(c.id, s.caption, s.wave, s.result, s.rp11l);
    std::ofstream(stem + ".svg") << svg;
    const std::string command =
        "rsvg-convert -b white -o '" + stem + ".png' '" + stem + ".svg' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The torque panel's frame starts below the cards' axis labels.
    const auto root = parsed(svg);
    ASSERT_TRUE(root);
    const double height = std::stod(root->attribute("height"));
    const Ink ink = inkedShares(stem + ".png", 570 / height);
    if (const char* keep = std::getenv("RODPUMP_KEEP_CARD_PNG"); keep && s.wave.surfaceUnit)
      std::filesystem::copy_file(stem + ".png", keep,
                                 std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(ink.left, 0.02) << "surface card";
    EXPECT_GT(ink.right, 0.02) << "pump card";
    EXPECT_GT(ink.lower, 0.02) << "torque panel";
    EXPECT_LT(ink.left, 0.5);
    EXPECT_LT(ink.right, 0.5);
    EXPECT_LT(ink.lower, 0.5);
  }
  std::filesystem::remove_all(folder);
#endif
}

}  // namespace
}  // namespace rodpump
