#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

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

constexpr std::string_view usageText =
    "Usage: rodpump [--help] [--version]\n"
    "       rodpump --batch [--mode rp11l|extended] [FILE]\n"
    "       rodpump --design [--mode rp11l|extended] [FILE]\n"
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
    "  --design         find the designs that meet each well's production target\n"
    "                   (the CSV input and output are described below)\n"
    "  --mode rp11l     accept the RP 11L charts up to Fo/Skr = 0.5 (the default)\n"
    "  --mode extended  accept cases up to Fo/Skr = 0.6\n"
    "\n"
    "Batch input: a header line, then one case per line.  Names in any order and\n"
    "any case; quoted fields, CRLF or LF and a UTF-8 byte order mark are read.\n"
    "  unit_type           1 conventional, 2 front lever\n"
    "  pump_depth          ft\n"
    "  fluid_level         ft\n"
    "  plunger_diameter    in\n"
    "  stroke_length       in\n"
    "  strokes_per_minute\n"
    "  specific_gravity\n"
    "  rod_number          API rod number: 44, 54, 55, ... 109, 1010\n"
    "  rod_type            K, C, D or S\n"
    "  tensile_strength    psi; needed for S, ignored (may be empty) otherwise\n"
    "  tubing              anchored, or the size 1.9, 2.375, 2.875, 3.5, 4.0, 4.5\n"
    "  id                  optional, echoed in the output\n"
    "Each row is a case of its own.  Empty lines are skipped and not counted.\n"
    "\n"
    "Batch output: id (else the row number, from 1), error, in_range (true or\n"
    "false), method (RP11L or Mills), Wr, Er, Fc, topRodArea, fo, oneOverKr, skr,\n"
    "foOverSkr, nOverNo, nPrimeOverNoPrime, torqueAdjustmentPerTenth, spOverS,\n"
    "f1OverSkr, twoTOverS2kr, f2OverSkr, f3OverSkr, rodWeightInAir,\n"
    "buoyantRodWeight, wrfOverSkr, torqueAdjustmentFactor, peakLoad, minimumLoad,\n"
    "peakTorque, polishedRodHorsepower, counterbalanceEffect, maximumStress,\n"
    "minimumStress, plungerStroke, pumpDisplacement, motorHpNemaC, motorHpNemaD,\n"
    "millsFactor (empty unless Mills), allowableStress, production80,\n"
    "footage_10_8, footage_9_8, ... footage_4_8, stressWarning (true or false).\n"
    "Figures are those of the results screen, after the range test and the\n"
    "front-lever step, each the shortest decimal that reads back to the same\n"
    "float.  A row that cannot be calculated has the reason in its error column\n"
    "and every other column empty.\n"
    "Exit status: 0 every row calculated, 1 some row has an error, 2 a usage\n"
    "error, a header that does not fit, an unreadable input or unwritable output.\n"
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
    "Design output: id, rank, plunger_diameter, rod_number, stroke_length,\n"
    "strokes_per_minute, then the batch output columns after id, one row per\n"
    "design.  A well without a design, or with bad data, gets one row with the\n"
    "reason in error (for no design: the limit that cut the most candidates).\n"
    "Exit status: 0 every well has designs, 1 some well has an error row, 2 as\n"
    "in batch mode.\n";

enum class Action { interactive, help, version, batch, design, usageError };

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
    } else if (argument == "--design") {
      action = Action::design;
    } else {
      return unrecognised(argument);
    }
    // One request per run: a second option, even a valid one, is a mistake.
    if (command.action != Action::interactive) return unrecognised(argument);
    command.action = action;
  }
  if (command.action != Action::batch && command.action != Action::design) {
    if (fileGiven) return unrecognised(command.batchFile);
    if (modeGiven) return usageError("--mode goes with --batch or --design only");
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
    case Action::design:
      return runDesignSearchOnFile(command.batchFile, std::cout, std::cerr, command.foSkrLimit);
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
