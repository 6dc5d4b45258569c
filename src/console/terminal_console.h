#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.h"

struct screen;  // the curses screen, kept out of this header

namespace rodpump {

// The user's own terminal, driven through curses.  The virtual 80x25 screen is
// drawn at the top left after every change; keys are decoded into the key
// texts of a PC keyboard.  The terminal is put back as it was found when the
// object is destroyed, and also when the program is ended by a signal: any
// signal whose default action ends a program (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, SIGUSR1, SIGALRM, SIGXFSZ, a crash, ...) restores the terminal and
// then ends it with that signal's status.  A signal ignored when the program
// started stays ignored.

inline constexpr int minimumTerminalColumns = screenColumns;
inline constexpr int minimumTerminalLines = screenRows;

// The key text of a curses key code (a character or a KEY_* code), or nothing
// for keys that have no PC equivalent.  Mouse, resize and other curses events
// give nothing.
std::optional<std::string> keyTextOfCursesKey(int code);

// Whether a terminal of this size can show the whole virtual screen.
bool terminalIsLargeEnough(int columns, int lines);

// The words shown instead of the screen while the terminal is too small.
std::string terminalTooSmallNotice(int columns, int lines);

// Raised when the terminal cannot be driven: an unknown TERM, or a type that
// cannot place its cursor.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalConsole : public ConsoleBackend {
 public:
  // Takes over the terminal on standard input and output.  Only one may exist
  // at a time.  Throws TerminalUnavailable when curses cannot drive it.
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void present(const TextScreen& screen) override;
  std::optional<std::string> readKey(bool wait) override;
  void bell() override;
  void pause(std::chrono::milliseconds duration) override;
  void noteForExit(std::string_view note) override;

 private:
  // Re-reads the terminal size (at the start and after a resize) and shows
  // the screen, or the notice while the terminal is too small.
  void checkSize();
  void draw();
  void drawNotice();
  int nextCursesKey(bool wait);

  ::screen* terminal_ = nullptr;
  TextScreen shown_;
  bool tooSmall_ = false;
};

// Puts the terminal back into the state it was in before a TerminalConsole
// took it over, if one is active.  For use on a fatal path (std::terminate);
// the destructor does the same on every ordinary way out.
void restoreTerminalNow();

}  // namespace rodpump
