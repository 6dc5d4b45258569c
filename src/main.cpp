#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/run_command_line.h"
#include "console/console.h"
#include "console/stream_console.h"
#include "console/terminal_console.h"
#include "dialogue/program_flow.h"
#include "dialogue/session.h"
#include "printing/page_delivery.h"

// The program: the command line chooses the mode; the interactive program is
// built here, on a real terminal when there is one, else on the plain streams.
namespace rodpump {
namespace {

constexpr int inputEndedStatus = 1;
constexpr int fatalErrorStatus = 70;
// Standard input could not be read (closed, or a folder); as in batch mode.
constexpr int inputFailedStatus = 2;

// Address space set aside for each thread, beyond what it holds.  The CSV
// modes start up to 32 calculating threads; with glibc's defaults each gets a
// malloc arena of its own (64 MiB of address space reserved per arena) and a
// stack as large as the stack limit (8 MiB as a rule), so under an address
// space limit (ulimit -v, prlimit --as) the reservations, not the rows, ran
// out: a design run holding 130 MB of designs failed at 1 GB.  One arena for
// all threads makes the address space follow the data; the calculations
// hardly allocate, so sharing it costs no measurable time.  An arena count
// the user set in the environment is left as it is.
constexpr int mallocArenas = 1;
// The deepest calculation (the design search, the wave solve, the diagnosis)
// runs on a 64 KiB stack; 1 MiB leaves room for the sanitizer builds' larger
// frames.
constexpr std::size_t threadStackBytes = std::size_t{1} << 20;

void boundThreadReservations() {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr &&
      (tunables == nullptr || std::strstr(tunables, "arena_max") == nullptr)) {
    mallopt(M_ARENA_MAX, mallocArenas);
  }
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  std::size_t stack = 0;
  if (pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > threadStackBytes &&
      pthread_attr_setstacksize(&attributes, threadStackBytes) == 0) {
    pthread_setattr_default_np(&attributes);
  }
  pthread_attr_destroy(&attributes);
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
  } catch (const InputFailed& e) {
    std::cout.flush();
    std::cerr << "rodpump: cannot read standard input: " << e.what() << '\n';
    return inputFailedStatus;
  } catch (const OutputFailed& e) {
    // Nobody can see the screens, so the session ended at the first one lost.
    return reportOutputFailure(std::cerr, e.what());
  } catch (const std::exception& e) {
    // The terminal was handed back while the stack unwound.
    std::cout.flush();
    std::cerr << "rodpump: fatal error: " << e.what() << '\n';
    return fatalErrorStatus;
  }
}

}  // namespace
}  // namespace rodpump

int main(int argc, char** argv) {
  rodpump::boundThreadReservations();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return rodpump::runCommandLine(arguments, std::cout, std::cerr, rodpump::runInteractive);
}
