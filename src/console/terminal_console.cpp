#include "console/terminal_console.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/terminal_type.h"

namespace rodpump {

// Present only in sanitizer builds: a sanitizer that stops the program on a
// report calls this back first, so the report is not left on a raw terminal.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// What a crash or a terminating signal needs in order to hand the terminal
// back: the modes the shell had, and the bytes that undo what curses did to
// the display.  Both are prepared beforehand so the signal handler only calls
// write and tcsetattr, which are safe there.
struct SavedTerminal {
  termios shellModes{};
  bool haveShellModes = false;
  char restoreBytes[512] = {};
  std::size_t restoreLength = 0;
  // A line for standard error once the terminal is back, set just before a
  // signal is raised on purpose (a page saved while the program is ended).
  char exitNote[512] = {};
  volatile std::sig_atomic_t exitNoteLength = 0;
};

SavedTerminal saved;
volatile std::sig_atomic_t cursesActive = 0;

// Every signal whose default action ends the program hands the terminal back
// first; otherwise a stray kill -USR1, an alarm or a file-size limit reached
// while writing a page would leave the shell on a raw terminal.
//
// Signals that end the program: the terminal is restored and the signal's
// default action then ends it, so the parent sees the signal in the status.
// SIGTRAP and SIGSYS are among them rather than among the crashes because the
// program would run on past the breakpoint or the refused system call if the
// handler returned without raising them again.  The real-time signals, which
// end the program too, come from forEachTerminatingSignal, as their numbers
// are not constants.
constexpr int terminatingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Signals of a crash: the terminal is restored and the signal goes on to
// whatever handled it before (a sanitizer's report, or the default core dump).
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// What each signal did before, by signal number; the crash handler passes on to it.
struct sigaction previousActions[NSIG];

template <class Function>
void forEachTerminatingSignal(Function function) {
  for (int signalNumber : terminatingSignals) function(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    function(signalNumber);
}

void restoreFromSignal() {
  if (!cursesActive) return;
  cursesActive = 0;
  std::size_t done = 0;
  while (done < saved.restoreLength) {
    ssize_t n = write(STDOUT_FILENO, saved.restoreBytes + done, saved.restoreLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (saved.haveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &saved.shellModes);
}

void writeExitNote() {
  std::size_t done = 0;
  const auto length = static_cast<std::size_t>(saved.exitNoteLength);
  while (done < length) {
    ssize_t n = write(STDERR_FILENO, saved.exitNote + done, length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

extern "C" void onTerminatingSignal(int signalNumber) {
  int savedErrno = errno;
  restoreFromSignal();
  writeExitNote();
  // The action was reset to the default on entry; the signal raised again is
  // delivered when this handler returns.
  raise(signalNumber);
  errno = savedErrno;
}

extern "C" void onCrashSignal(int signalNumber, siginfo_t* info, void*) {
  int savedErrno = errno;
  restoreFromSignal();
  sigaction(signalNumber, &previousActions[signalNumber], nullptr);
  // A fault repeats when the faulting instruction runs again on return, now
  // into the previous handler with its true details; a sent signal is sent again.
  if (info == nullptr || info->si_code <= 0) raise(signalNumber);
  errno = savedErrno;
}

void appendCapability(std::string& out, const char* text) {
  if (text != nullptr && text != reinterpret_cast<const char*>(-1)) out += text;
}

// The bytes endwin would send: plain attributes, cursor to the lower left,
// cursor visible, keypad off, leave the alternate screen.  CAN first cancels
// any escape sequence that curses was in the middle of writing.
void prepareRestoreBytes() {
  std::string bytes = "\x18";
  appendCapability(bytes, tigetstr(const_cast<char*>("sgr0")));
  const char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
    appendCapability(bytes, tiparm(cup, std::max(LINES - 1, 0), 0));
  }
  appendCapability(bytes, tigetstr(const_cast<char*>("cnorm")));
  appendCapability(bytes, tigetstr(const_cast<char*>("rmkx")));
  appendCapability(bytes, tigetstr(const_cast<char*>("rmcup")));

  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  saved.restoreLength = std::min(bytes.size(), sizeof saved.restoreBytes);
  std::memcpy(saved.restoreBytes, bytes.data(), saved.restoreLength);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

extern "C" void restoreBeforeSanitizerDeath() { restoreFromSignal(); }

// Installs the handler unless the program was started with the signal
// ignored (under nohup, or after a shell's trap ''): that signal stays ignored.
void handleSignal(int signalNumber, const struct sigaction& handler) {
  struct sigaction& previous = previousActions[signalNumber];
  if (sigaction(signalNumber, nullptr, &previous) != 0) return;
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
  sigaction(signalNumber, &handler, nullptr);
}

void installSignalHandlers() {
  // Every handled signal waits while a handler runs, so a second one cannot
  // end the program halfway through writing the restoring bytes.
  struct sigaction terminating {};
  terminating.sa_handler = onTerminatingSignal;
  sigfillset(&terminating.sa_mask);
  terminating.sa_flags = SA_RESETHAND;
  forEachTerminatingSignal([&](int signalNumber) { handleSignal(signalNumber, terminating); });
  struct sigaction crash {};
  crash.sa_sigaction = onCrashSignal;
  sigfillset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO;
  for (int signalNumber : crashSignals) handleSignal(signalNumber, crash);
}

void removeSignalHandlers() {
  auto restore = [](int signalNumber) {
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
  };
  forEachTerminatingSignal(restore);
  for (int signalNumber : crashSignals) restore(signalNumber);
}

// A byte the terminal can show in one cell.  The program writes plain ASCII;
// control characters and bytes of other code pages become '?' so that every
// character keeps its column.
char displayable(char c) {
  auto code = static_cast<unsigned char>(c);
  return code >= 32 && code < 127 ? c : '?';
}

// Breaks text into lines of at most width characters at blanks.
std::string wrapWords(const std::string& text, int width) {
  if (width < 1) width = 1;
  std::string out;
  std::size_t lineLength = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find(' ', start);
    if (stop == std::string::npos) stop = text.size();
    std::string word = text.substr(start, stop - start);
    start = stop + 1;
    if (word.empty()) continue;
    if (lineLength > 0 && lineLength + 1 + word.size() > static_cast<std::size_t>(width)) {
      out += '\n';
      lineLength = 0;
    }
    if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    out += word;
    lineLength += word.size();
  }
  return out;
}

}  // namespace

std::optional<std::string> keyTextOfCursesKey(int code) {
  if (code == 0) return keys::extended(3);  // Ctrl-@, as a PC keyboard reports it
  if (code == '\n' || code == '\r' || code == KEY_ENTER) return keys::enter;
  if (code == 127 || code == KEY_BACKSPACE) return keys::backspace;
  if (code > 0 && code < 256) return std::string(1, static_cast<char>(code));
  if (code >= KEY_F(1) && code <= KEY_F(10)) return keys::function(code - KEY_F0);
  switch (code) {
    case KEY_UP:
      return keys::up;
    case KEY_DOWN:
      return keys::down;
    case KEY_LEFT:
      return keys::left;
    case KEY_RIGHT:
      return keys::right;
    case KEY_HOME:
    case KEY_A1:
      return keys::home;
    case KEY_END:
    case KEY_C1:
      return keys::end;
    case KEY_PPAGE:
    case KEY_A3:
      return keys::pageUp;
    case KEY_NPAGE:
    case KEY_C3:
      return keys::pageDown;
    case KEY_IC:
      return keys::insert;
    case KEY_DC:
      return keys::del;
    case KEY_BTAB:
      return keys::extended(15);
    case KEY_F(11):
      return keys::extended(133);
    case KEY_F(12):
      return keys::extended(134);
    default:
      return std::nullopt;
  }
}

bool terminalIsLargeEnough(int columns, int lines) {
  return columns >= minimumTerminalColumns && lines >= minimumTerminalLines;
}

std::string terminalTooSmallNotice(int columns, int lines) {
  return "rodpump needs a terminal of at least " + std::to_string(minimumTerminalColumns) +
         " columns by " + std::to_string(minimumTerminalLines) + " lines; this one is " +
         std::to_string(columns) + " columns by " + std::to_string(lines) +
         " lines. Enlarge it to continue.";
}

TerminalConsole::TerminalConsole() {
  if (cursesActive) throw TerminalUnavailable("the terminal is already in use");
  // The size is the terminal's own, also after a resize.  Curses lets LINES
  // and COLUMNS in the environment override it, at the start and at every
  // resize, so a shell that exported them once, or a program run from a
  // window of another size, would pin the screen at that size and could
  // refuse a large enough terminal as too small.  Nothing else here reads
  // them.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  if (std::optional<std::string> problem = terminalTypeProblem()) {
    throw TerminalUnavailable(*problem);
  }
  saved.haveShellModes = tcgetattr(STDIN_FILENO, &saved.shellModes) == 0;
  terminal_ = newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("cannot drive a terminal of type \"") +
                              (term != nullptr ? term : "") + "\"");
  }
  set_term(terminal_);
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  prepareRestoreBytes();
  cursesActive = 1;
  installSignalHandlers();
  if (__sanitizer_set_death_callback != nullptr) {
    __sanitizer_set_death_callback(restoreBeforeSanitizerDeath);
  }
  checkSize();
}

TerminalConsole::~TerminalConsole() {
  if (cursesActive) endwin();
  cursesActive = 0;
  removeSignalHandlers();
  delscreen(terminal_);
}

void restoreTerminalNow() {
  if (!cursesActive) return;
  endwin();
  cursesActive = 0;
}

void TerminalConsole::present(const TextScreen& screen) {
  shown_ = screen;
  if (!tooSmall_) draw();
}

void TerminalConsole::noteForExit(std::string_view note) {
  saved.exitNoteLength = 0;
  const std::size_t length = std::min(note.size(), sizeof saved.exitNote);
  std::memcpy(saved.exitNote, note.data(), length);
  saved.exitNoteLength = static_cast<std::sig_atomic_t>(length);
}

std::optional<std::string> TerminalConsole::readKey(bool wait) {
  for (;;) {
    int code = nextCursesKey(wait);
    if (code == ERR) return std::nullopt;
    if (code == KEY_RESIZE) {
      checkSize();
      continue;
    }
    // While the notice is up the program must not see keys meant for a
    // screen the user cannot read.
    if (tooSmall_) continue;
    if (auto text = keyTextOfCursesKey(code)) return text;
  }
}

int TerminalConsole::nextCursesKey(bool wait) {
  timeout(wait ? -1 : 0);
  for (;;) {
    errno = 0;
    int code = getch();
    if (code != ERR || !wait) return code;
    // A blocking read gives ERR only when it was interrupted or the terminal
    // is gone; in the second case no key can ever come.
    if (errno != EINTR) throw InputEnded();
  }
}

void TerminalConsole::bell() { beep(); }

void TerminalConsole::pause(std::chrono::milliseconds duration) {
  // Keys typed meanwhile stay in the terminal's input queue for the next read.
  std::this_thread::sleep_for(duration);
}

void TerminalConsole::checkSize() {
  int lineCount = 0;
  int columnCount = 0;
  getmaxyx(stdscr, lineCount, columnCount);
  tooSmall_ = !terminalIsLargeEnough(columnCount, lineCount);
  prepareRestoreBytes();
  clear();
  if (tooSmall_) {
    drawNotice();
  } else {
    draw();
  }
}

void TerminalConsole::draw() {
  char row[screenColumns];
  for (int r = 0; r < screenRows; ++r) {
    std::transform(shown_.cells[r].begin(), shown_.cells[r].end(), row, displayable);
    mvaddnstr(r, 0, row, screenColumns);
  }
  int cursorRow = std::clamp(shown_.cursorRow, 0, screenRows - 1);
  int cursorColumn = std::clamp(shown_.cursorColumn, 0, screenColumns - 1);
  move(cursorRow, cursorColumn);
  curs_set(1);
  refresh();
}

void TerminalConsole::drawNotice() {
  int lineCount = 0;
  int columnCount = 0;
  getmaxyx(stdscr, lineCount, columnCount);
  erase();
  curs_set(0);
  std::string text = wrapWords(terminalTooSmallNotice(columnCount, lineCount), columnCount);
  int row = 0;
  std::size_t start = 0;
  while (start <= text.size() && row < lineCount) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    mvaddnstr(row++, 0, text.c_str() + start, static_cast<int>(stop - start));
    start = stop + 1;
  }
  refresh();
}

}  // namespace rodpump
