#include "screens/printed_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "golden_screen.h"
#include "report_session.h"
#include "temporary_directory.h"

namespace rodpump {

namespace {

// Printer lines, each ended by CR LF.  Trailing blanks are part of the page:
// every number is followed by one.
std::string pageOf(const std::vector<std::string>& lines) {
  std::string page;
  for (const std::string& line : lines) page += line + "\r\n";
  return page;
}

// The worked example on paper: its own labels ("Data input:", "Strokes per
// min ", "Min Load", "Bbls. @ 80%", "Rod Footage", ...), columns 9, 20 and
// 55, and the form feed that ejects the page.
const std::string workedExamplePage = pageOf({
    "",
    "",
    "",
    "",
    "",
    "",
    "        Smith, J.                                     12/20/26",
    "",
    "        Well 7",
    "",
    "",
    "        Data input:",
    "        Conventional",
    "",
    "        Pump depth  5000    Fluid level  4500           Plunger size  1.5 ",
    "        Stroke length  64   Strokes per min  15         API rod desg  76 ",
    "        Spec. gravity  1    Anchored                    Rod type D TS 115000 ",
    "",
    "",
    "              Calculated results:                     Rod Footage",
    "",
    "                   Max Stress          24682 ",
    "                   Allowable stress    33371         10/8 =  0 ",
    "                   Peak Load           14834          9/8 =  0 ",
    "                   Min Load            4937           8/8 =  0 ",
    "                   Peak Torque         178358         7/8 =  1689 ",
    "                   Rod HP              10             6/8 =  3310 ",
    "                   Bbls. @ 80%         179            5/8 =  0 ",
    "                   Counterbalance Eq.  10295          4/8 =  0 ",
    "                   M/C or Nema C HP    25 ",
    "                   S/C or Nema D HP    20 ",
    "\f",
});

TEST(PrintedReport, WorkedExamplePageAsBytes) {
  ReportSession s(workedExample());
  s.calculate({"n", "y"});
  EXPECT_EQ(s.scripted.console.printerOutput(), workedExamplePage);
  // The screen is left blank for the settings menu, and the printer does not beep.
  EXPECT_EQ(s.scripted.screenText(), screenOf({}));
  EXPECT_EQ(s.scripted.backend.bellCount(), 0);
}

// The worked example after a change: a rod number that is no row of the
// table (78), a grade S string whose stress is one psi over its allowable
// stress, or both.  A rod string the table does not know is calculated with
// the rod data the worked example left, so the page carries the screen's
// incorrect-entry line under the results, after an empty line and at the
// page's margin (column 9), just before the form feed; the stress warning and
// its bells stay the screen's.
TEST(PrintedReport, IncorrectEntryLineButNoStressWarningOnPaper) {
  struct Case {
    const char* name;
    float rodNumber;
    bool gradeS;
    bool incorrectEntry;
  };
  const std::string incorrectEntry =
      "        Incorrect entry, check tables for correct combinations.";
  for (const Case& c : {Case{"rod 78, grade D", 78, false, true},
                        Case{"rod 76, grade S over its allowable stress", 76, true, false},
                        Case{"rod 78, grade S over its allowable stress", 78, true, true}}) {
    SCOPED_TRACE(c.name);
    ReportSession s(workedExample());
    s.calculate({"n", "n"});
    s.session.records.wellCase.rodNumber = c.rodNumber;
    if (c.gradeS) {
      s.session.records.wellCase.rodType = "S";
      s.session.records.wellCase.tensileStrength = 80240;
    }
    s.calculate({"n", "y"});

    std::string expected = workedExamplePage;
    const auto replace = [&expected](const std::string& from, const std::string& to) {
      const std::size_t at = expected.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      expected.replace(at, from.size(), to);
    };
    if (c.incorrectEntry) {
      replace("API rod desg  76 ", "API rod desg  78 ");
      replace("7/8 =  1689 ", "7/8 =  0 ");
      replace("6/8 =  3310 ", "6/8 =  0 ");
      replace("\f\r\n", "\r\n" + incorrectEntry + "\r\n\f\r\n");
    }
    if (c.gradeS) {
      replace("Rod type D TS 115000 ", "Rod type S TS 80240 ");
      replace("Allowable stress    33371 ", "Allowable stress    24681 ");
    }
    EXPECT_EQ(s.scripted.console.printerOutput(), expected);
    EXPECT_EQ(s.scripted.backend.bellCount(), c.gradeS ? 2 : 0);  // the screen's warning only

    // Word for word the screen's line.
    const std::vector<std::string> rows = splitRows(s.lastScreen());
    EXPECT_EQ(std::count(rows.begin(), rows.end(), incorrectEntry), c.incorrectEntry ? 1 : 0);
  }
}

// Each page ends with its own form feed, so the next one starts on new paper.
TEST(PrintedReport, TwoReportsInARowEachEndWithAFormFeed) {
  // Without an outlet both pages stay on the printer channel, one after the other.
  ReportSession kept(workedExample());
  kept.calculate({"n", "y"});
  kept.calculate({"n", "y"});
  EXPECT_EQ(kept.scripted.console.printerOutput(), workedExamplePage + workedExamplePage);

  // With an outlet each page is handed over on its own and leaves the channel.
  ReportSession sent(workedExample());
  RecordingOutlet outlet;
  sent.session.printer = &outlet;
  sent.calculate({"n", "y"});
  sent.calculate({"n", "y"});
  EXPECT_EQ(outlet.pages, (std::vector<std::string>{workedExamplePage, workedExamplePage}));
  EXPECT_EQ(sent.scripted.console.printerOutput(), "");
  // A delivered page needs no screen of its own: the print question was the
  // last wait of each calculation.
  EXPECT_NE(sent.lastScreen().find("Is print out desired (y/n)"), std::string::npos);
}

// A printer file that cannot be opened: the page is saved in the save
// directory, and a screen says why and where before the settings menu.
TEST(PrintedReport, UndeliveredPageIsSavedAndTheScreenSaysWhere) {
  TemporaryDirectory saves;
  const std::string printerPath = "/nonexistent-rodpump-printer-folder/lpt1";
  SystemPrinter printer(printerPath, {"lp", saves.path().string(), std::chrono::seconds(5)});
  ReportSession s(workedExample());
  s.session.printer = &printer;
  s.calculate({"n", "y", "x"});

  const std::vector<std::filesystem::path> files = filesIn(saves.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fileContent(files[0]), workedExamplePage);
  EXPECT_EQ(s.scripted.backend.pendingKeys(), 0u);

  const std::vector<std::string> expected = {
      "",
      "",
      "",
      "",
      "     The page was not printed:",
      "",
      "     The printer file /nonexistent-rodpump-printer-folder/lpt1 could not be",
      "     opened (No such file or directory).",
      "",
      "     It was saved to the file",
      "     " + files[0].string(),
      "",
      "",
      "",
      "     any key",
  };
  EXPECT_SCREEN(expected, s.lastScreen());
  EXPECT_EQ(s.scripted.screenText(), screenOf({}));
}

// When no file can be written either, the screen says plainly that the page
// is lost.
TEST(PrintedReport, LostPageIsNeverReportedAsSaved) {
  ReportSession s(workedExample());
  RecordingOutlet outlet;
  outlet.answer = {false, "the print spooler \"lp\" refused the page (exit status 1)", ""};
  s.session.printer = &outlet;
  s.calculate({"n", "y", "x"});
  EXPECT_EQ(outlet.pages, std::vector<std::string>{workedExamplePage});
  EXPECT_SCREEN((std::vector<std::string>{
                    "",
                    "",
                    "",
                    "",
                    "     The page was not printed:",
                    "",
                    "     The print spooler \"lp\" refused the page (exit status 1).",
                    "",
                    "     No copy of the page could be kept: the page is lost.",
                    "",
                    "",
                    "",
                    "     any key",
                }),
                s.lastScreen());
}

}  // namespace

}  // namespace rodpump
