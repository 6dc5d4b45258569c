#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "design/range_handling.h"

namespace rodpump {
namespace {

using Arguments = std::vector<std::string_view>;

// What a command line that can be run must come to.
struct Accepted {
  Arguments arguments;
  Mode mode;
  std::string modeOption;
  std::string file;
  float foSkrLimit;
  bool wave;
  std::string cardDirectory;
};

constexpr float strict = strictFoSkrLimit;
constexpr float extended = extendedFoSkrLimit;

// --metric is a setting of every CSV mode; without it the figures are imperial.
TEST(CommandLine, MetricGoesWithEveryCsvMode) {
  const struct {
    std::vector<std::string_view> arguments;
    Mode mode;
    UnitSystem units;
  } cases[] = {
      {{"--batch"}, Mode::batch, UnitSystem::imperial},
      {{"--batch", "--metric"}, Mode::batch, UnitSystem::metric},
      {{"--metric", "--batch", "--wave", "w.csv"}, Mode::batch, UnitSystem::metric},
      {{"--design", "--metric"}, Mode::design, UnitSystem::metric},
      {{"--diagnose", "--cards", "out", "--metric"}, Mode::diagnose, UnitSystem::metric},
      {{"--diagnose"}, Mode::diagnose, UnitSystem::imperial},
  };
  for (const auto& c : cases) {
    const auto read = readCommandLine(c.arguments);
    const auto* command = std::get_if<CommandLine>(&read);
    ASSERT_NE(command, nullptr) << std::get<UsageError>(read).problem;
    EXPECT_EQ(command->mode, c.mode);
    EXPECT_EQ(command->units, c.units) << c.arguments.size() << " arguments";
  }
}

// --unit-file goes with every mode that drives a unit: batch mode with the wave model, the
// design search, the diagnosis and the unit listing.
TEST(CommandLine, UnitFileGoesWithEveryModeThatDrivesAUnit) {
  const struct {
    Arguments arguments;
    Mode mode;
    std::string unitFile;
    std::string file;
  } cases[] = {
      {{"--batch"}, Mode::batch, "", "-"},
      {{"--batch", "--wave", "--unit-file", "mine.csv", "w.csv"}, Mode::batch, "mine.csv", "w.csv"},
      {{"--unit-file=mine.csv", "--wave", "--batch"}, Mode::batch, "mine.csv", "-"},
      {{"--design", "--unit-file", "mine.csv"}, Mode::design, "mine.csv", "-"},
      {{"--diagnose", "w.csv", "--unit-file", "mine.csv"}, Mode::diagnose, "mine.csv", "w.csv"},
      {{"--units", "--unit-file", "mine.csv"}, Mode::units, "mine.csv", "-"},
      // Standard input holds the units when FILE is a file, or when there is no FILE at all.
      {{"--units", "--unit-file", "-"}, Mode::units, "-", "-"},
      {{"--design", "--unit-file", "-", "w.csv"}, Mode::design, "-", "w.csv"},
  };
  for (const auto& c : cases) {
    const auto read = readCommandLine(c.arguments);
    const auto* command = std::get_if<CommandLine>(&read);
    ASSERT_NE(command, nullptr) << std::get<UsageError>(read).problem;
    EXPECT_EQ(command->mode, c.mode);
    EXPECT_EQ(command->unitFile, c.unitFile);
    EXPECT_EQ(command->file, c.file);
  }
}

TEST(CommandLine, ChoosesTheModeAndItsSettings) {
  const Accepted cases[] = {
      {{}, Mode::interactive, "", "-", strict, false, ""},
      {{"--help"}, Mode::help, "--help", "-", strict, false, ""},
      {{"-h"}, Mode::help, "-h", "-", strict, false, ""},
      {{"--version"}, Mode::version, "--version", "-", strict, false, ""},
      {{"-V"}, Mode::version, "-V", "-", strict, false, ""},
      {{"--batch"}, Mode::batch, "--batch", "-", strict, false, ""},
      {{"--batch", "wells.csv"}, Mode::batch, "--batch", "wells.csv", strict, false, ""},
      {{"wells.csv", "--batch"}, Mode::batch, "--batch", "wells.csv", strict, false, ""},
      {{"--batch", "-"}, Mode::batch, "--batch", "-", strict, false, ""},
      {{"--batch", "--mode", "rp11l"}, Mode::batch, "--batch", "-", strict, false, ""},
      {{"--batch", "--mode", "extended"}, Mode::batch, "--batch", "-", extended, false, ""},
      {{"--batch", "--mode=extended"}, Mode::batch, "--batch", "-", extended, false, ""},
      {{"--mode=extended", "--batch", "w.csv"},
       Mode::batch,
       "--batch",
       "w.csv",
       extended,
       false,
       ""},
      {{"--design"}, Mode::design, "--design", "-", strict, false, ""},
      {{"--design", "--mode", "extended", "w.csv"},
       Mode::design,
       "--design",
       "w.csv",
       extended,
       false,
       ""},
      {{"--batch", "--wave"}, Mode::batch, "--batch", "-", strict, true, ""},
      {{"--design", "--wave"}, Mode::design, "--design", "-", strict, true, ""},
      {{"--batch", "--wave", "--cards", "out"}, Mode::batch, "--batch", "-", strict, true, "out"},
      {{"--cards=out", "--wave", "--batch"}, Mode::batch, "--batch", "-", strict, true, "out"},
      {{"--design", "--wave", "--cards", "out", "w.csv"},
       Mode::design,
       "--design",
       "w.csv",
       strict,
       true,
       "out"},
      // A value is the next argument whatever it looks like.
      {{"--batch", "--wave", "--cards", "--help"},
       Mode::batch,
       "--batch",
       "-",
       strict,
       true,
       "--help"},
      {{"--batch", "--wave", "--cards=a=b"}, Mode::batch, "--batch", "-", strict, true, "a=b"},
      // "--" ends the options once; after it even "--" is the FILE.
      {{"--batch", "--", "-wells.csv"}, Mode::batch, "--batch", "-wells.csv", strict, false, ""},
      {{"--batch", "--", "--"}, Mode::batch, "--batch", "--", strict, false, ""},
      {{"--batch", "--mode", "extended", "--"}, Mode::batch, "--batch", "-", extended, false, ""},
      {{"--diagnose"}, Mode::diagnose, "--diagnose", "-", strict, false, ""},
      {{"--diagnose", "wells.csv"}, Mode::diagnose, "--diagnose", "wells.csv", strict, false, ""},
      // A diagnosis draws its own cards: --cards needs no --wave there.
      {{"--diagnose", "--cards", "out", "w.csv"},
       Mode::diagnose,
       "--diagnose",
       "w.csv",
       strict,
       false,
       "out"},
      {{"--cards=out", "--diagnose"}, Mode::diagnose, "--diagnose", "-", strict, false, "out"},
  };
  for (const Accepted& expected : cases) {
    std::string typed;
    for (std::string_view argument : expected.arguments)
      typed += " [" + std::string(argument) + "]";
    SCOPED_TRACE("arguments:" + typed);
    const auto read = readCommandLine(expected.arguments);
    const auto* command = std::get_if<CommandLine>(&read);
    if (command == nullptr) {
      ADD_FAILURE() << "usage error: " << std::get<UsageError>(read).problem;
      continue;
    }
    EXPECT_EQ(command->mode, expected.mode);
    EXPECT_EQ(command->modeOption, expected.modeOption);
    EXPECT_EQ(command->file, expected.file);
    EXPECT_EQ(command->foSkrLimit, expected.foSkrLimit);
    EXPECT_EQ(command->wave.enabled, expected.wave);
    EXPECT_EQ(command->wave.cardDirectory, expected.cardDirectory);
  }
}

struct Refused {
  Arguments arguments;
  std::string_view line;  // the whole line on standard error
};

TEST(CommandLine, NamesTheFirstProblemInOneLine) {
  const Refused cases[] = {
      {{"--bogus"}, "rodpump: unknown option \"--bogus\"; see rodpump --help\n"},
      {{"--bogus=1"}, "rodpump: unknown option \"--bogus\"; see rodpump --help\n"},
      {{"-x"}, "rodpump: unknown option \"-x\"; see rodpump --help\n"},
      {{"-hV"}, "rodpump: unknown option \"-hV\"; see rodpump --help\n"},
      {{"-h=1"}, "rodpump: unknown option \"-h=1\"; see rodpump --help\n"},
      {{"--Help"}, "rodpump: unknown option \"--Help\"; see rodpump --help\n"},
      {{"extra"}, "rodpump: unexpected argument \"extra\"; see rodpump --help\n"},
      {{""}, "rodpump: unexpected argument \"\"; see rodpump --help\n"},
      {{"--version", "x"}, "rodpump: unexpected argument \"x\"; see rodpump --help\n"},
      {{"--", "--help"}, "rodpump: unexpected argument \"--help\"; see rodpump --help\n"},
      {{"--batch", "a.csv", "b.csv"},
       "rodpump: unexpected argument \"b.csv\" (one FILE only); see rodpump --help\n"},
      {{"--help", "--version"},
       "rodpump: options \"--help\" and \"--version\" cannot be combined; see rodpump --help\n"},
      {{"-h", "-V"}, "rodpump: options \"-h\" and \"-V\" cannot be combined; see rodpump --help\n"},
      {{"--batch", "--help"},
       "rodpump: options \"--batch\" and \"--help\" cannot be combined; see rodpump --help\n"},
      {{"--design", "--batch"},
       "rodpump: options \"--design\" and \"--batch\" cannot be combined; see rodpump --help\n"},
      {{"--units", "units.csv"},
       "rodpump: unexpected argument \"units.csv\"; see rodpump --help\n"},
      {{"--units", "--mode", "rp11l"},
       "rodpump: option \"--mode\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--help", "--help"}, "rodpump: option \"--help\" given twice; see rodpump --help\n"},
      {{"--help", "-h"}, "rodpump: option \"-h\" given twice; see rodpump --help\n"},
      {{"--batch", "--mode=rp11l", "--mode", "extended"},
       "rodpump: option \"--mode\" given twice; see rodpump --help\n"},
      {{"--help=yes"}, "rodpump: option \"--help\" takes no value; see rodpump --help\n"},
      {{"--batch", "--mode"},
       "rodpump: option \"--mode\" needs a value: rp11l or extended; see rodpump --help\n"},
      {{"--batch", "--mode", "fast"},
       "rodpump: unknown mode \"fast\" (rp11l or extended); see rodpump --help\n"},
      {{"--batch", "--mode", "--wave"},
       "rodpump: unknown mode \"--wave\" (rp11l or extended); see rodpump --help\n"},
      {{"--batch", "--mode="},
       "rodpump: unknown mode \"\" (rp11l or extended); see rodpump --help\n"},
      {{"--batch", "--mode", "Extended"},
       "rodpump: unknown mode \"Extended\" (rp11l or extended); see rodpump --help\n"},
      {{"--mode", "extended"},
       "rodpump: option \"--mode\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--mode=rp11l", "--version"},
       "rodpump: option \"--mode\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--wave"},
       "rodpump: option \"--wave\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--batch", "--wave=yes"},
       "rodpump: option \"--wave\" takes no value; see rodpump --help\n"},
      {{"--batch", "--wave", "--wave"},
       "rodpump: option \"--wave\" given twice; see rodpump --help\n"},
      {{"--batch", "--cards", "cards"},
       "rodpump: option \"--cards\" needs --wave; see rodpump --help\n"},
      {{"--cards=cards", "--batch", "-"},
       "rodpump: option \"--cards\" needs --wave; see rodpump --help\n"},
      {{"--design", "--cards", "cards"},
       "rodpump: option \"--cards\" needs --wave; see rodpump --help\n"},
      {{"--units", "--cards", "cards"},
       "rodpump: option \"--cards\" goes with --batch, --design or --diagnose only; see rodpump "
       "--help\n"},
      {{"--diagnose", "--wave"},
       "rodpump: option \"--wave\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--units", "--metric"},
       "rodpump: option \"--metric\" goes with --batch, --design or --diagnose only; see rodpump "
       "--help\n"},
      {{"--metric"},
       "rodpump: option \"--metric\" goes with --batch, --design or --diagnose only; see rodpump "
       "--help\n"},
      {{"--batch", "--metric=yes"},
       "rodpump: option \"--metric\" takes no value; see rodpump --help\n"},
      {{"--diagnose", "--mode", "extended"},
       "rodpump: option \"--mode\" goes with --batch or --design only; see rodpump --help\n"},
      {{"--diagnose", "--batch"},
       "rodpump: options \"--diagnose\" and \"--batch\" cannot be combined; see rodpump --help\n"},
      {{"--diagnose", "--cards"},
       "rodpump: option \"--cards\" needs a value: a folder that exists; see rodpump --help\n"},
      {{"--diagnose", "a.csv", "b.csv"},
       "rodpump: unexpected argument \"b.csv\" (one FILE only); see rodpump --help\n"},
      {{"--batch", "--wave", "--cards"},
       "rodpump: option \"--cards\" needs a value: a folder that exists; see rodpump --help\n"},
      {{"--batch", "--wave", "--cards="},
       "rodpump: option \"--cards\" needs a value: a folder that exists; see rodpump --help\n"},
      {{"--batch", "--wave", "--cards", "a", "--cards=b"},
       "rodpump: option \"--cards\" given twice; see rodpump --help\n"},
      {{"--batch", "--unit-file", "mine.csv"},
       "rodpump: option \"--unit-file\" needs --wave; see rodpump --help\n"},
      {{"--unit-file", "mine.csv"},
       "rodpump: option \"--unit-file\" goes with --batch, --design, --units or --diagnose "
       "only; see rodpump --help\n"},
      {{"--units", "--unit-file"},
       "rodpump: option \"--unit-file\" needs a value: a CSV file in the columns of rodpump "
       "--units; see rodpump --help\n"},
      {{"--units", "--unit-file="},
       "rodpump: option \"--unit-file\" needs a value: a CSV file in the columns of rodpump "
       "--units; see rodpump --help\n"},
      {{"--design", "--unit-file", "a.csv", "--unit-file=b.csv"},
       "rodpump: option \"--unit-file\" given twice; see rodpump --help\n"},
      {{"--diagnose", "--unit-file", "-"},
       "rodpump: option \"--unit-file\" reads standard input, which FILE (missing or \"-\") "
       "reads too: name one of them; see rodpump --help\n"},
      {{"--batch", "--wave", "--unit-file", "-", "-"},
       "rodpump: option \"--unit-file\" reads standard input, which FILE (missing or \"-\") "
       "reads too: name one of them; see rodpump --help\n"},
      // The first problem in the order of the arguments wins over later ones.
      {{"--bogus", "--help", "--help"},
       "rodpump: unknown option \"--bogus\"; see rodpump --help\n"},
      {{"--mode", "fast", "--bogus"},
       "rodpump: unknown mode \"fast\" (rp11l or extended); see rodpump --help\n"},
      // A setting's mode is checked once every argument is read.
      {{"--wave", "a.csv", "b.csv"},
       "rodpump: unexpected argument \"b.csv\" (one FILE only); see rodpump --help\n"},
      {{"--mode", "extended", "a.csv"},
       "rodpump: option \"--mode\" goes with --batch or --design only; see rodpump --help\n"},
  };
  for (const Refused& expected : cases) {
    std::string typed;
    for (std::string_view argument : expected.arguments)
      typed += " [" + std::string(argument) + "]";
    SCOPED_TRACE("arguments:" + typed);
    const auto read = readCommandLine(expected.arguments);
    const auto* error = std::get_if<UsageError>(&read);
    if (error == nullptr) {
      ADD_FAILURE() << "accepted";
      continue;
    }
    EXPECT_EQ(usageErrorLine(*error), expected.line);
  }
}

}  // namespace
}  // namespace rodpump
