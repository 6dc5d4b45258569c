#include "cards/card_sheet.h"

#include <gtest/gtest.h>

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
  WaveCase wave;
  WaveResult result;
  DesignResults rp11l;
};

Sheet workedExampleSheet() {
  const WellCase c = workedExampleCase(15);
  Sheet s;
  CaseRecords records{c, {}, 0, {}};
  calculateCase(records, 0.5f);
  s.rp11l = records.results;
  s.wave = waveCaseOf(c);
  const WaveOutcome out = solveWave(s.wave, s.rp11l.counterbalanceEffect);
  EXPECT_TRUE(out.solved());
  if (out.solved()) s.result = out.result();
  return s;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CardCsv, HasTheHeaderAndEveryPointReadsBack) {
  const Sheet s = workedExampleSheet();
  std::istringstream csv(composeCardCsv(s.result));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load");
  std::size_t row = 0;
  while (std::getline(csv, line)) {
    ASSERT_LT(row, s.result.card.size());
    const CardPoint& p = s.result.card[row++];
    float values[5];
    ASSERT_EQ(std::sscanf(line.c_str(), "%f,%f,%f,%f,%f", &values[0], &values[1], &values[2],
                          &values[3], &values[4]),
              5)
        << line;
    EXPECT_EQ(values[0], p.crankAngle);
    EXPECT_EQ(values[1], p.polishedRodPosition);
    EXPECT_EQ(values[2], p.polishedRodLoad);
    EXPECT_EQ(values[3], p.plungerPosition);
    EXPECT_EQ(values[4], p.pumpLoad);
  }
  EXPECT_EQ(row, s.result.card.size());
}

TEST(CardSheet, DrawsBothCardsTheRp11lLevelsAndAnEscapedTitle) {
  const Sheet s = workedExampleSheet();
  const std::string svg = composeCardSheet("A&B <well> \"7\"", s.wave, s.result, s.rp11l);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(count(svg, "<svg"), 1u);
  EXPECT_EQ(count(svg, "</svg>"), 1u);
  EXPECT_EQ(count(svg, "<polygon"), 2u);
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
  std::ofstream(stem + ".svg") << composeCardSheet("worked example", s.wave, s.result, s.rp11l);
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
