#include "rows/survey_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temporary_directory.h"

namespace rodpump {
namespace {

// Surveys as directional companies and spreadsheets hand them over read to the same stations.
TEST(SurveyFile, ReadsTheWaysASurveyIsKept) {
  struct Row {
    const char* name;
    const char* text;
  };
  const Row rows[] = {
      {"plain", "0,0,0\n1000,2.5,45\n2000,10,50\n"},
      {"a header", "MD (ft),Inc (deg),Azi (deg)\n0,0,0\n1000,2.5,45\n2000,10,50\n"},
      {"CR LF and blank lines", "md,inc,azi\r\n\r\n0,0,0\r\n1000,2.5,45\r\n\r\n2000,10,50\r\n"},
      {"quoted, padded, more columns",
       "\"md\",\"inc\",\"azi\",\"tvd\"\n\"0\", 0 ,0,0\n"
       "1000,+2.5,45,999.7\n 2000 ,10,50,1990\n"},
      {"no last line end", "0,0,0\n1000,2.5,45\n2000,10,50"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<SurveyStation> stations;
    std::string error;
    ASSERT_TRUE(parseSurvey(row.text, stations, error)) << error;
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[1].measuredDepth, 1000);
    EXPECT_EQ(stations[1].inclination, 2.5);
    EXPECT_EQ(stations[2].azimuth, 50);
  }
}

TEST(SurveyFile, RefusesAStationNamingItsLineAndColumn) {
  struct Row {
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"", "no stations"},
      {"md,inc,azi\n", "no stations"},
      {"0,0,0\n1000,5\n",
       "line 2: a station is measured_depth, inclination and azimuth; this "
       "line has 2 fields"},
      {"md,inc,azi\n0,0,0\nfeet,5,0\n", "line 3: measured_depth is not a number: \"feet\""},
      {"0,0,0\n1000,5,north\n", "line 2: azimuth is not a number: \"north\""},
      {"-10,0,0\n", "line 1: measured_depth must be 0 or more ft"},
      {"0,0,0\n1000,5,0\n1000,6,0\n", "line 3: measured_depth does not rise above the station"},
      {"0,0,0\n1000,-1,0\n", "line 2: inclination must be within 0 to 180 degrees"},
      {"0,0,0\n1000,181,0\n", "line 2: inclination must be within 0 to 180 degrees"},
      {"0,0,0\n1000,5,361\n", "line 2: azimuth must be within 0 to 360 degrees"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<SurveyStation> stations;
    std::string error;
    EXPECT_FALSE(parseSurvey(row.text, stations, error));
    EXPECT_NE(error.find(row.error), std::string::npos) << error;
  }
}

TEST(SurveyFile, AFileIsReadBesideTheListAndNamedInItsMessages) {
  TemporaryDirectory dir;
  writeFile(dir.path() / "s.csv", "\xEF\xBB\xBFmd,inc,azi\n0,0,0\n3000,20,10\n");
  writeFile(dir.path() / "bad.csv", "0,0,0\n3000,200,10\n");
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::vector<SurveyStation> stations;
  std::string error;
  EXPECT_TRUE(readSurveyFile(folder, "s.csv", stations, error)) << error;
  EXPECT_EQ(stations.size(), 2u);
  EXPECT_FALSE(readSurveyFile(folder, "bad.csv", stations, error));
  EXPECT_EQ(error, "survey_file \"bad.csv\": line 2: inclination must be within 0 to 180 degrees");
  EXPECT_FALSE(readSurveyFile(folder, "none.csv", stations, error));
  EXPECT_EQ(error.rfind("survey_file \"none.csv\": cannot open it: ", 0), 0u) << error;
  EXPECT_FALSE(readSurveyFile(folder, ".", stations, error));
  EXPECT_EQ(error, "survey_file \".\": not a regular file");
  ::close(folder);
}

}  // namespace
}  // namespace rodpump
