#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "batch/design_search_run.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "console/terminal_console.h"
#include "dialogue/program_flow.h"
#include "dialogue/session.h"
#include "printing/page_delivery.h"

namespace rodpump {
namespace {

constexpr int usageErrorStatus = 2;
constexpr int inputEndedStatus = 1;
constexpr int fatalErrorStatus = 70;
// Standard output could not be written; the same status as in batch mode.
constexpr int outputFailedStatus = 2;

constexpr std::string_view usageText =
    "Usage: rodpump [-h|--help] [-V|--version]\n"
    "       rodpump --batch [--mode rp11l|extended] [--wave [--cards DIR]] [FILE]\n"
    "       rodpump --design [--mode rp11l|extended] [FILE]\n"
    "\n"
    "Design calculator for sucker-rod pumping wells by the API RP 11L method.\n"
    "Run without arguments for the interactive program on an 80x25 terminal.\n"
    "When standard input or output is not a terminal, the screens are written\n"
    "to standard output as plain text and each line of standard input answers\n"
    "one question (an empty line is Enter).\n"
    "\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --batch          calculate the cases of a CSV file (standard input when\n"
    "                   FILE is missing or \"-\"), one CSV row of results per case\n"
    "                   on standard output\n"
    "  --design         find the designs that meet each well's production target\n"
    "                   (the CSV input and output are described below)\n"
    "  --mode rp11l     accept the RP 11L charts up to Fo/Skr = 0.5 (the default)\n"
    "  --mode extended  accept cases up to Fo/Skr = 0.6\n"
    "  --wave           with --batch: solve each case with the damped wave\n"
    "                   equation of its rod string too (the predicted\n"
    "                   dynamometer card) and add the wave model's columns\n"
    "  --cards DIR      with --wave: write each solved case's card sheet and card\n"
    "                   points as DIR/ID.svg and DIR/ID.csv (ID: the row's id\n"
    "                   as a safe file name, else its row number); DIR must exist\n"
    "A value may also follow its option after \"=\" (--mode=extended); \"--\" ends\n"
    "the options, so that a FILE after it may begin with \"-\".\n"
    "\n"
    "Batch input: a header line, then one case per line.  Names in any order and\n"
    "any case; quoted fields, LF, CRLF or CR line ends and a UTF-8 byte order mark\n"
    "are read; a row may hold at most 64 KiB.  Numbers as typed in the program:\n"
    "sign, decimals, exponent with E or D (+5000, 1.5e3, 15D2).\n"
    "  unit_type           1 conventional, 2 front lever\n"
    "  pump_depth          ft\n"
    "  fluid_level         ft\n"
    "  plunger_diameter    in\n"
    "  stroke_length       in\n"
    "  strokes_per_minute  strokes/min\n"
    "  specific_gravity    water = 1\n"
    "  rod_number          API rod number: 44, 54, 55, ... 109, 1010\n"
    "  rod_type            K, C, D or S\n"
    "  tensile_strength    psi; needed for S, ignored (may be empty or left out)\n"
    "                      otherwise\n"
    "  tubing              anchored, or the size in inches 1.9, 2.375, 2.875, 3.5,\n"
    "                      4.0, 4.5\n"
    "  id                  optional, written first in the output\n"
    "  damping             with --wave, optional: the wave model's damping factor,\n"
    "                      0 or above (blank: 0.1)\n"
    "  pump_fillage        with --wave, optional: the share of the plunger's stroke\n"
    "                      that fills with liquid, above 0 and up to 1 (blank: 1)\n"
    "Each row is a case of its own.  Empty lines are skipped and not counted.\n"
    "Other columns pass through, echoed in their place, and are listed on\n"
    "standard error; a name within two edits of a column above, or a cut-off\n"
    "start of one (pump_dept, plunger_diam), is an error that names it.\n"
    "\n"
    "Batch output, one row per case (units in brackets):\n"
    "  id (else the row number, from 1), then every other input column as read,\n"
    "  error (why there are no figures), warnings (flags separated by \";\":\n"
    "  mills, outside_charts, rod_stress_over_allowable, negative_minimum_load,\n"
    "  negative_plunger_stroke, negative_production), in_range (true or false),\n"
    "  method (RP11L or Mills), Wr [lb/ft], Er [in/lb-ft], Fc, topRodArea [in^2],\n"
    "  fo [lb], oneOverKr [in/lb], skr [lb], foOverSkr, nOverNo,\n"
    "  nPrimeOverNoPrime, torqueAdjustmentPerTenth, spOverS, f1OverSkr,\n"
    "  twoTOverS2kr, f2OverSkr, f3OverSkr, rodWeightInAir [lb],\n"
    "  buoyantRodWeight [lb], wrfOverSkr, torqueAdjustmentFactor, peakLoad [lb],\n"
    "  minimumLoad [lb], peakTorque [in-lb], polishedRodHorsepower [hp],\n"
    "  counterbalanceEffect [lb], maximumStress [psi], minimumStress [psi],\n"
    "  plungerStroke [in], pumpDisplacement [bbl/day], motorHpNemaC [hp],\n"
    "  motorHpNemaD [hp], millsFactor (empty unless Mills), allowableStress [psi],\n"
    "  production80 [bbl/day], the feet of each rod size: footage_10_8,\n"
    "  footage_9_8, footage_8_8, footage_7_8, footage_6_8, footage_5_8,\n"
    "  footage_4_8 [ft], and stressWarning (true or false).  The other figures\n"
    "  have no unit.  With --wave the wave model's columns follow:\n"
    "  wave_peakLoad [lb], wave_minimumLoad [lb], wave_peakTorque [in-lb],\n"
    "  wave_polishedRodHorsepower [hp], wave_grossPlungerStroke [in],\n"
    "  wave_plungerStroke [in], wave_pumpDisplacement [bbl/day],\n"
    "  wave_maximumStress and wave_minimumStress [psi] (over the tapers' tops).\n"
    "  With --cards, card_file comes last: the name of the row's card files in\n"
    "  DIR without .svg or .csv, empty where none was written.\n"
    "Figures are those of the results screen, after the range test and the\n"
    "front-lever step, each the shortest decimal that reads back to the same\n"
    "float.  A row that cannot be calculated has \"line N: \" (the input line it\n"
    "starts on) and the reason in its error column and every result column\n"
    "empty.  The man page says what each warning means.\n"
    "A row whose RP 11L figures stand but which the wave model cannot solve keeps\n"
    "them, has \"line N: wave model: \" and the reason in error and its wave\n"
    "columns empty, and counts as a row with an error.\n"
    "Exit status: 0 every row calculated, 1 some row has an error, 2 a usage\n"
    "error, a header that does not fit, an unreadable input, unwritable output,\n"
    "a card file not written or a lack of memory (the rows before it are\n"
    "written).\n"
    "\n"
    "Design input: a header line, then one well per line.  Required: unit_type,\n"
    "pump_depth, fluid_level, specific_gravity, rod_type, tubing (all as in\n"
    "batch input) and target_production; optional: id, tensile_strength (for S)\n"
    "and the limits and grid below (a missing column or blank field: default).\n"
    "  target_production   bbl/day at 80 % pump efficiency (production80)\n"
    "  max_peak_torque     in-lb, the gearbox rating (default none)\n"
    "  max_peak_load       lb, the structure rating (default none)\n"
    "  stress_factor       share of the allowable stress that the maximum stress\n"
    "                      may reach (default 1)\n"
    "  stroke_lengths      in, separated by \";\" (default 24;30;36;42;48;54;64;74;\n"
    "                      86;100;120;144;168;192;216;240)\n"
    "  min_spm, max_spm, spm_step  the speeds tried (default 4, 20, 0.5)\n"
    "  allow_mills         true: designs outside the charts may be listed\n"
    "                      (default false)\n"
    "  top                 designs listed per well (default 10)\n"
    "  rank_by             peak_torque (default), polished_rod_horsepower,\n"
    "                      peak_load, maximum_stress or strokes_per_minute\n"
    "Every plunger of the rod string table is tried with every rod number listed\n"
    "for it, every stroke length and every speed.  The designs with production80\n"
    "at or above the target that keep every limit are ranked, smallest first,\n"
    "ties by plunger, rod number, stroke and speed.\n"
    "Design output: id, the columns passed through, rank, plunger_diameter,\n"
    "rod_number, stroke_length, strokes_per_minute, then the batch output\n"
    "columns after id, one row per design.  Other columns pass through and\n"
    "near names are refused as in batch input.  A well without a design, or\n"
    "with bad data, gets one row with \"line N: \" and the reason in error (for\n"
    "no design: the limit that cut the most candidates).\n"
    "Exit status: 0 every well has designs, 1 some well has an error row, 2 as\n"
    "in batch mode.\n";

// What a run does; each is chosen by one option of the table below.
enum class Action { interactive, help, version, batch, design };

// A set of actions, one bit each.
using Actions = unsigned;
constexpr Actions only(Action action) { return 1u << static_cast<unsigned>(action); }

struct CommandLine {
  Action action = Action::interactive;
  std::string_view actionOption;  // the option that chose the action, as it was typed
  std::string_view batchFile = "-";
  float foSkrLimit = strictFoSkrLimit;
  BatchWaveOptions wave;
};

// The problem with an argument, or nothing when it is fine.
using Problem = std::optional<std::string>;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Problem setMode(CommandLine& command, std::string_view mode) {
  if (mode == "rp11l") {
    command.foSkrLimit = strictFoSkrLimit;
  } else if (mode == "extended") {
    command.foSkrLimit = extendedFoSkrLimit;
  } else {
    return "unknown mode " + quoted(mode) + " (rp11l or extended)";
  }
  return std::nullopt;
}

Problem setWave(CommandLine& command, std::string_view) {
  command.wave.enabled = true;
  return std::nullopt;
}

constexpr std::string_view cardsHint = "a folder that exists";

Problem setCards(CommandLine& command, std::string_view folder) {
  if (folder.empty()) return "option \"--cards\" needs a value: " + std::string(cardsHint);
  command.wave.cardDirectory = folder;
  return std::nullopt;
}

// An option either chooses the action of the run (and takes no value) or is
// a setting of the actions it goes with.
struct Option {
  std::string_view name;       // the long form, "--name"
  char letter;                 // the short form "-x"; 0 for none
  Action chooses;              // the action it chooses; interactive for a setting
  std::string_view valueHint;  // a setting's values, for messages; empty when it takes none
  Actions goesWith;            // the actions a setting applies to
  Problem (*set)(CommandLine&, std::string_view value);
  std::string_view needs = {};  // another setting that must be given with this one
};

constexpr Option options[] = {
    {"--help", 'h', Action::help, {}, 0, nullptr},
    {"--version", 'V', Action::version, {}, 0, nullptr},
    {"--batch", 0, Action::batch, {}, 0, nullptr},
    {"--design", 0, Action::design, {}, 0, nullptr},
    {"--mode", 0, Action::interactive, "rp11l or extended",
     only(Action::batch) | only(Action::design), setMode},
    {"--wave", 0, Action::interactive, {}, only(Action::batch), setWave},
    {"--cards", 0, Action::interactive, cardsHint, only(Action::batch), setCards, "--wave"},
};

// The actions that read a FILE named after the options.
constexpr Actions fileGoesWith = only(Action::batch) | only(Action::design);

// "--batch", or "--batch or --other": the options that choose these actions.
std::string optionsChoosing(Actions actions) {
  std::string names;
  for (const Option& option : options) {
    if (option.chooses == Action::interactive || !(actions & only(option.chooses))) continue;
    if (!names.empty()) names += " or ";
    names += option.name;
  }
  return names;
}

const Option* findOption(std::string_view name) {
  for (const Option& option : options) {
    if (name == option.name) return &option;
    if (option.letter != 0 && name.size() == 2 && name[0] == '-' && name[1] == option.letter)
      return &option;
  }
  return nullptr;
}

// An option of the command line and how it was typed ("-h" or "--help").
struct GivenOption {
  const Option* option;
  std::string_view typed;
};

// Reads the arguments into `command`; returns the first problem found.
// Messages name options as they were typed.
Problem readArguments(int argc, char** argv, CommandLine& command) {
  std::vector<GivenOption> given;
  std::optional<std::string_view> file;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      if (file) return "unexpected argument " + quoted(argument) + " (one FILE only)";
      file = argument;
      continue;
    }
    // "--name=value" carries its value; "-x" never does.
    std::string_view name = argument;
    std::optional<std::string_view> value;
    if (const std::size_t equals = argument.find('=');
        argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const Option* option = findOption(name);
    if (option == nullptr) return "unknown option " + quoted(name);
    if (std::any_of(given.begin(), given.end(),
                    [&](const GivenOption& earlier) { return earlier.option == option; }))
      return "option " + quoted(name) + " given twice";
    given.push_back({option, name});
    if (option->valueHint.empty()) {
      if (value) return "option " + quoted(name) + " takes no value";
    } else if (!value) {
      if (i + 1 == argc)
        return "option " + quoted(name) + " needs a value: " + std::string(option->valueHint);
      value = argv[++i];
    }
    if (option->chooses == Action::interactive) {
      if (Problem problem = option->set(command, value.value_or(""))) return problem;
      continue;
    }
    // One request per run: a second one, even a valid one, is a mistake.
    if (command.action != Action::interactive)
      return "options " + quoted(command.actionOption) + " and " + quoted(name) +
             " cannot be combined";
    command.action = option->chooses;
    command.actionOption = name;
  }
  for (const GivenOption& setting : given) {
    const Option& option = *setting.option;
    if (option.chooses == Action::interactive && !(option.goesWith & only(command.action)))
      return "option " + quoted(setting.typed) + " goes with " + optionsChoosing(option.goesWith) +
             " only";
  }
  for (const GivenOption& setting : given) {
    const std::string_view needed = setting.option->needs;
    if (needed.empty()) continue;
    if (std::none_of(given.begin(), given.end(),
                     [&](const GivenOption& other) { return other.option->name == needed; }))
      return "option " + quoted(setting.typed) + " needs " + std::string(needed);
  }
  if (file) {
    if (!(fileGoesWith & only(command.action))) return "unexpected argument " + quoted(*file);
    command.batchFile = *file;
  }
  return std::nullopt;
}

[[noreturn]] void onTerminate() {
  restoreTerminalNow();
  std::fputs("rodpump: fatal error: the program stopped unexpectedly\n", stderr);
  std::abort();
}

int reportOutputFailure(std::string_view reason) {
  std::cerr << "rodpump: cannot write to standard output: " << reason << '\n';
  return outputFailedStatus;
}

// Writes the whole text to standard output; a write that fails is reported.
int writeStandardOutput(std::string_view text) {
  errno = 0;
  std::cout << text;
  std::cout.flush();
  if (std::cout) return 0;
  return reportOutputFailure(errno != 0 ? std::strerror(errno) : "write error");
}

int runInTerminal(PageOutlet& printer) {
  TerminalConsole terminal;
  Console console(terminal);
  Session session(console);
  session.printer = &printer;
  return runProgram(session);
}

int runOnStreams(PageOutlet& printer) {
  std::ios::sync_with_stdio(false);
  StreamConsole streams(std::cin, std::cout);
  Console console(streams);
  Session session(console);
  session.printer = &printer;
  int status = runProgram(session);
  streams.writeScreenIfChanged();
  return status;
}

int runInteractive() {
  std::set_terminate(onTerminate);
  // RODPUMP_PRINTER names a file or device for the printed pages; unset or
  // empty, they go to the print spooler.
  const char* printerSetting = std::getenv("RODPUMP_PRINTER");
  SystemPrinter printer(printerSetting != nullptr ? printerSetting : "");
  try {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      try {
        return runInTerminal(printer);
      } catch (const TerminalUnavailable& e) {
        std::cerr << "rodpump: " << e.what() << "; using plain text on the standard streams\n";
      }
    }
    return runOnStreams(printer);
  } catch (const InputEnded&) {
    std::cout.flush();
    std::cerr << "rodpump: the input ended before the program did\n";
    return inputEndedStatus;
  } catch (const OutputFailed& e) {
    // Nobody can see the screens, so the session ended at the first one lost.
    return reportOutputFailure(e.what());
  } catch (const std::exception& e) {
    // The terminal was handed back while the stack unwound.
    std::cout.flush();
    std::cerr << "rodpump: fatal error: " << e.what() << '\n';
    return fatalErrorStatus;
  }
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  CommandLine command;
  if (Problem problem = readArguments(argc, argv, command)) {
    std::cerr << "rodpump: " << *problem << "; see rodpump --help\n";
    return usageErrorStatus;
  }
  switch (command.action) {
    case Action::help:
      return writeStandardOutput(usageText);
    case Action::version:
      return writeStandardOutput("rodpump " RODPUMP_VERSION "\n");
    case Action::batch:
      return runBatchOnFile(command.batchFile, std::cout, std::cerr, command.foSkrLimit,
                            command.wave);
    case Action::design:
      return runDesignSearchOnFile(command.batchFile, std::cout, std::cerr, command.foSkrLimit);
    case Action::interactive:
      break;
  }
  return runInteractive();
}

}  // namespace rodpump

int main(int argc, char** argv) { return rodpump::runCommandLine(argc, argv); }
