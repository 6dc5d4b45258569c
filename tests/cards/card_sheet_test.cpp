#include "cards/card_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifdef RODPUMP_HAVE_PNG
#include <png.h>
#endif

#include "design/case_calculation.h"
#include "worked_example.h"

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
  s.caption = cardCaptionOf(c);
  s.wave = waveCaseOf(c, damping, fillage);
  const WaveOutcome out = solveWave(s.wave, s.rp11l.counterbalanceEffect);
  EXPECT_TRUE(out.solved());
  if (out.solved()) s.result = out.result();
  return s;
}

Sheet workedExampleSheet() { return sheetOf(workedExampleCase(15)); }

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CardCsv, HasTheHeaderAndARowPerWholeDegreeThatReadsBack) {
  const Sheet s = workedExampleSheet();
  const std::vector<CardPoint> points = cardAtWholeDegrees(s.result.card);
  ASSERT_EQ(points.size(), 360u);
  std::istringstream csv(composeCardCsv(s.result));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load");
  std::size_t row = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(row, points.size());
    const CardPoint& p = points[row];
    float values[5];
    ASSERT_EQ(std::sscanf(line.c_str(), "%f,%f,%f,%f,%f", &values[0], &values[1], &values[2],
                          &values[3], &values[4]),
              5)
        << line;
    EXPECT_EQ(values[0], static_cast<float>(row));
    EXPECT_EQ(line.substr(0, line.find(',')), std::to_string(row)) << "a whole number of degrees";
    EXPECT_EQ(values[1], p.polishedRodPosition);
    EXPECT_EQ(values[2], p.polishedRodLoad);
    EXPECT_EQ(values[3], p.plungerPosition);
    EXPECT_EQ(values[4], p.pumpLoad);
    ++row;
  }
  EXPECT_EQ(row, 360u);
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
      c.push_back({a, 2 * a, 1000 + 3 * a, a / 2, 500 - a});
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
  const std::vector<CardPoint> one = cardAtWholeDegrees({{90, 1, 2, 3, 4}});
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
// Shares of the sheet's left and right halves that are not white, from a PNG.
std::pair<double, double> inkedShares(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) return {-1, -1};
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {-1, -1};
  std::size_t left = 0, right = 0;
  for (png_uint_32 y = 0; y < image.height; ++y)
    for (png_uint_32 x = 0; x < image.width; ++x)
      if (pixels[y * image.width + x] < 200) (x < image.width / 2 ? left : right)++;
  const double half = image.width / 2.0 * image.height;
  return {left / half, right / half};
}
#endif

// The sheet of the worked example rendered as a picture is a drawing on both halves.
TEST(CardSheet, RendersToAPictureWithInkOnBothCards) {
#ifndef RODPUMP_HAVE_PNG
  GTEST_SKIP() << "built without libpng: cannot read a rendered sheet";
#else
  if (std::system("command -v rsvg-convert > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
  const Sheet s = workedExampleSheet();
  const auto folder =
      std::filesystem::temp_directory_path() / ("rodpump-card-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string stem = (folder / safeFileName("worked example")).string();
  std::ofstream(stem + ".svg") << composeCardSheet("worked example", s.caption, s.wave, s.result,
                                                   s.rp11l);
  const std::string command = "rsvg-convert -b white -o '" + stem + ".png' '" + stem + ".svg' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto [left, right] = inkedShares(stem + ".png");
  if (const char* keep = std::getenv("RODPUMP_KEEP_CARD_PNG"))
    std::filesystem::copy_file(stem + ".png", keep,
                               std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(folder);
  EXPECT_GT(left, 0.02) << "surface card";
  EXPECT_GT(right, 0.02) << "pump card";
  EXPECT_LT(left, 0.5);
  EXPECT_LT(right, 0.5);
#endif
}

}  // namespace
}  // namespace rodpump
