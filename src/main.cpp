#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "batch/batch_run.h"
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

constexpr std::string_view usageText =
    "Usage: rodpump [--help] [--version]\n"
    "       rodpump --batch [--mode rp11l|extended] [FILE]\n"
    "\n"
    "Design calculator for sucker-rod pumping wells by the API RP 11L method.\n"
    "Run without arguments for the interactive program on an 80x25 terminal.\n"
    "When standard input or output is not a terminal, the screens are written\n"
    "to standard output as plain text and each line of standard input answers\n"
    "one question (an empty line is Enter).\n"
    "\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "  --batch          calculate the cases of a CSV file (standard input when\n"
    "                   FILE is missing or \"-\"), one CSV row of results per case\n"
    "                   on standard output\n"
    "  --mode rp11l     accept the RP 11L charts up to Fo/Skr = 0.5 (the default)\n"
    "  --mode extended  accept cases up to Fo/Skr = 0.6\n"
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
    "  tensile_strength    psi; needed for S, ignored (may be empty) otherwise\n"
    "  tubing              anchored, or the size in inches 1.9, 2.375, 2.875, 3.5,\n"
    "                      4.0, 4.5\n"
    "  id                  optional, written first in the output\n"
    "Each row is a case of its own.  Empty lines are skipped and not counted.\n"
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
    "  have no unit.\n"
    "Figures are those of the results screen, after the range test and the\n"
    "front-lever step, each the shortest decimal that reads back to the same\n"
    "float.  A row that cannot be calculated has the reason in its error column\n"
    "and every result column empty.  The man page says what each warning means.\n"
    "Exit status: 0 every row calculated, 1 some row has an error, 2 a usage\n"
    "error, a header that does not fit, an unreadable input, unwritable output\n"
    "or a lack of memory (the rows before it are written).\n";

enum class Action { interactive, help, version, batch, usageError };

struct CommandLine {
  Action action = Action::interactive;
  std::string problem;  // what is wrong with a usage error
  std::string batchFile = "-";
  float foSkrLimit = strictFoSkrLimit;
};

CommandLine usageError(std::string problem) {
  CommandLine command;
  command.action = Action::usageError;
  command.problem = std::move(problem);
  return command;
}

CommandLine unrecognised(std::string_view argument) {
  return usageError("unrecognised argument \"" + std::string(argument) + "\"");
}

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine command;
  bool modeGiven = false;
  bool fileGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--mode") {
      if (modeGiven) return unrecognised(argument);
      if (i + 1 == argc) return usageError("--mode needs a value: rp11l or extended");
      const std::string_view mode = argv[++i];
      if (mode == "rp11l") {
        command.foSkrLimit = strictFoSkrLimit;
      } else if (mode == "extended") {
        command.foSkrLimit = extendedFoSkrLimit;
      } else {
        return usageError("unknown mode \"" + std::string(mode) + "\" (rp11l or extended)");
      }
      modeGiven = true;
      continue;
    }
    if (argument == "-" || !argument.starts_with('-')) {  // the batch input file
      if (fileGiven) return unrecognised(argument);
      command.batchFile = argument;
      fileGiven = true;
      continue;
    }
    Action action;
    if (argument == "--help") {
      action = Action::help;
    } else if (argument == "--version") {
      action = Action::version;
    } else if (argument == "--batch") {
      action = Action::batch;
    } else {
      return unrecognised(argument);
    }
    // One request per run: a second option, even a valid one, is a mistake.
    if (command.action != Action::interactive) return unrecognised(argument);
    command.action = action;
  }
  if (command.action != Action::batch) {
    if (fileGiven) return unrecognised(command.batchFile);
    if (modeGiven) return usageError("--mode goes with --batch only");
  }
  return command;
}

[[noreturn]] void onTerminate() {
  restoreTerminalNow();
  std::fputs("rodpump: fatal error: the program stopped unexpectedly\n", stderr);
  std::abort();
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
  } catch (const std::exception& e) {
    // The terminal was handed back while the stack unwound.
    std::cout.flush();
    std::cerr << "rodpump: fatal error: " << e.what() << '\n';
    return fatalErrorStatus;
  }
}

}  // namespace

int runCommandLine(int argc, char** argv) {
  CommandLine command = parseCommandLine(argc, argv);
  switch (command.action) {
    case Action::help:
      std::cout << usageText;
      return 0;
    case Action::version:
      std::cout << "rodpump " << RODPUMP_VERSION << '\n';
      return 0;
    case Action::batch:
      return runBatchOnFile(command.batchFile, std::cout, std::cerr, command.foSkrLimit);
    case Action::usageError:
      std::cerr << "rodpump: " << command.problem << '\n' << usageText;
      return usageErrorStatus;
    case Action::interactive:
      break;
  }
  return runInteractive();
}

}  // namespace rodpump

int main(int argc, char** argv) { return rodpump::runCommandLine(argc, argv); }
