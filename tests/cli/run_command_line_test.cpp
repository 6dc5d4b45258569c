#include "cli/run_command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/help_text.h"
#include "temporary_directory.h"

namespace rodpump {
namespace {

// A run of the command line with its two streams held as text, and a stand-in
// for the interactive program that counts its calls.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
  int interactiveRuns = 0;
};

CliRun runWith(std::vector<std::string_view> arguments, std::ostream* out = nullptr) {
  CliRun run;
  std::ostringstream text;
  std::ostringstream diagnostics;
  run.status = runCommandLine(arguments, out != nullptr ? *out : text, diagnostics, [&] {
    ++run.interactiveRuns;
    return 37;
  });
  run.out = text.str();
  run.err = diagnostics.str();
  return run;
}

TEST(RunCommandLine, AnswersHelpAndVersionOnStandardOutput) {
  for (std::string_view option : {"--help", "-h"}) {
    const CliRun run = runWith({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, helpText());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.interactiveRuns, 0);
  }
  EXPECT_TRUE(helpText().starts_with("Usage: rodpump [-h|--help] [-V|--version]\n"));
  for (std::string_view option : {"--version", "-V"}) {
    const CliRun run = runWith({option});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "rodpump " RODPUMP_TEST_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(RunCommandLine, WithoutAModeRunsTheInteractiveProgramAlone) {
  const CliRun run = runWith({});
  EXPECT_EQ(run.interactiveRuns, 1);
  EXPECT_EQ(run.status, 37);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(RunCommandLine, AUsageErrorRunsNothing) {
  const CliRun run = runWith({"--batch", "--mode", "fast"});
  EXPECT_EQ(run.status, usageErrorStatus);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "rodpump: unknown mode \"fast\" (rp11l or extended); see rodpump --help\n");
  EXPECT_EQ(run.interactiveRuns, 0);
}

// Refuses every byte, setting errno as a full disk would, or leaving it alone.
class RefusingBuffer : public std::streambuf {
 public:
  explicit RefusingBuffer(int error) : error_(error) {}

 protected:
  int_type overflow(int_type) override {
    if (error_ != 0) errno = error_;
    return traits_type::eof();
  }

 private:
  int error_;
};

TEST(RunCommandLine, AnswerThatCannotBeWrittenIsReported) {
  const struct {
    int error;
    std::string_view line;
  } cases[] = {
      {ENOSPC, "rodpump: cannot write to standard output: No space left on device\n"},
      {0, "rodpump: cannot write to standard output: write error\n"},
  };
  for (const auto& expected : cases) {
    for (std::string_view option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(option) + " " + std::string(expected.line));
      RefusingBuffer refusing(expected.error);
      std::ostream out(&refusing);
      const CliRun run = runWith({option}, &out);
      EXPECT_EQ(run.status, outputFailedStatus);
      EXPECT_EQ(run.err, expected.line);
    }
  }
}

// The settings reach the CSV modes: a case beyond Fo/Skr = 0.5 but within 0.6
// gets the Mills method only in the RP 11L mode, the wave model adds its
// columns, and the design search answers with ranked designs.
TEST(RunCommandLine, RunsTheCsvModesOnTheirFile) {
  TemporaryDirectory folder;
  const std::string wells = folder / "wells.csv";
  writeFile(wells,
            "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
            "strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing\n"
            "m,1,6000,5000,2.5,88,10,1,76,D,,anchored\n");
  const std::string row = "m,1,6000,5000,2.5,88,10,1,76,D,,anchored,,";
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view inHeader;
    std::string rowStart;
  } cases[] = {
      {{"--batch", wells},
       ",stressWarning\n",
       row + "mills;rod_stress_over_allowable,false,Mills,"},
      {{"--mode=extended", "--batch", wells},
       ",stressWarning\n",
       row + "rod_stress_over_allowable,true,RP11L,"},
      {{"--batch", "--wave", wells}, ",stressWarning,wave_peakLoad,", row},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.rowStart);
    const CliRun run = runWith(expected.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::size_t headerEnd = run.out.find('\n');
    ASSERT_NE(headerEnd, std::string::npos);
    EXPECT_NE(run.out.substr(0, headerEnd + 1).find(expected.inHeader), std::string::npos);
    EXPECT_TRUE(run.out.substr(headerEnd + 1).starts_with(expected.rowStart)) << run.out;
  }

  const std::string targets = folder / "targets.csv";
  writeFile(targets,
            "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,"
            "target_production\nT150,1,5000,4500,1,anchored,D,150\n");
  const CliRun design = runWith({"--design", targets});
  EXPECT_EQ(design.status, 0) << design.err;
  EXPECT_TRUE(design.out.starts_with("id,rank,unit_type,pump_depth,fluid_level,plunger_diameter,"));
  EXPECT_NE(design.out.find("\nT150,1,"), std::string::npos);
  EXPECT_EQ(design.interactiveRuns, 0);

  // The card the wave model predicts, diagnosed from a file that names it beside itself: the
  // card is found in the wells' folder, not the current one.
  const CliRun predicted = runWith({"--batch", "--wave", "--cards", folder.path().string(), wells});
  ASSERT_EQ(predicted.status, 0) << predicted.err;
  const std::string measured = folder / "measured.csv";
  writeFile(measured,
            "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,"
            "strokes_per_minute,specific_gravity,rod_number,rod_type,tensile_strength,tubing,"
            "card_file\nm,1,6000,5000,2.5,88,10,1,76,D,,anchored,m.csv\n");
  const CliRun diagnosed = runWith({"--diagnose", measured});
  EXPECT_EQ(diagnosed.status, 0) << diagnosed.err << diagnosed.out;
  EXPECT_NE(diagnosed.out.find(",card_file,error,diag_fluidLoad,"), std::string::npos);
  EXPECT_NE(diagnosed.out.find("\nm,1,6000,5000,2.5,88,10,1,76,D,,anchored,m.csv,,"),
            std::string::npos)
      << diagnosed.out;
  EXPECT_NE(diagnosed.out.find(",full,"), std::string::npos) << diagnosed.out;
}

TEST(RunCommandLine, AMissingFileEndsTheCsvModesWithStatus2) {
  TemporaryDirectory folder;
  const std::string missing = folder / "missing.csv";
  for (std::string_view mode : {"--batch", "--design", "--diagnose"}) {
    const CliRun run = runWith({mode, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rodpump: cannot read " + missing + ": No such file or directory\n");
  }
}

}  // namespace
}  // namespace rodpump
