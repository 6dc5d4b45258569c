#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "dialogue/console.h"
#include "dialogue/program_flow.h"
#include "dialogue/session.h"
#include "dialogue/stream_console.h"
#include "dialogue/terminal_console.h"

namespace {

constexpr int usageErrorStatus = 2;
constexpr int inputEndedStatus = 1;
constexpr int fatalErrorStatus = 70;

constexpr std::string_view usageText =
    "Usage: rodpump [--help] [--version]\n"
    "\n"
    "Design calculator for sucker-rod pumping wells by the API RP 11L method.\n"
    "Run without arguments for the interactive program on an 80x25 terminal.\n"
    "When standard input or output is not a terminal, the screens are written\n"
    "to standard output as plain text and each line of standard input answers\n"
    "one question (an empty line is Enter).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

enum class Action { interactive, help, version, usageError };

struct CommandLine {
  Action action = Action::interactive;
  std::string badArgument;
};

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine command;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    Action action;
    if (argument == "--help") {
      action = Action::help;
    } else if (argument == "--version") {
      action = Action::version;
    } else {
      return {Action::usageError, std::string(argument)};
    }
    // One request per run: a second option, even a valid one, is a mistake.
    if (command.action != Action::interactive) return {Action::usageError, std::string(argument)};
    command.action = action;
  }
  return command;
}

[[noreturn]] void onTerminate() {
  restoreTerminalNow();
  std::fputs("rodpump: fatal error: the program stopped unexpectedly\n", stderr);
  std::abort();
}

int runInTerminal() {
  TerminalConsole terminal;
  Console console(terminal);
  Session session(console);
  return runProgram(session);
}

int runOnStreams() {
  std::ios::sync_with_stdio(false);
  StreamConsole streams(std::cin, std::cout);
  Console console(streams);
  Session session(console);
  int status = runProgram(session);
  streams.writeScreenIfChanged();
  return status;
}

int runInteractive() {
  std::set_terminate(onTerminate);
  try {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      try {
        return runInTerminal();
      } catch (const TerminalUnavailable& e) {
        std::cerr << "rodpump: " << e.what() << "; using plain text on the standard streams\n";
      }
    }
    return runOnStreams();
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

int main(int argc, char** argv) {
  CommandLine command = parseCommandLine(argc, argv);
  switch (command.action) {
    case Action::help:
      std::cout << usageText;
      return 0;
    case Action::version:
      std::cout << "rodpump " << RODPUMP_VERSION << '\n';
      return 0;
    case Action::usageError:
      std::cerr << "rodpump: unrecognised argument \"" << command.badArgument << "\"\n"
                << usageText;
      return usageErrorStatus;
    case Action::interactive:
      break;
  }
  return runInteractive();
}
