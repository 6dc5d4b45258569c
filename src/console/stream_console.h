#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.h"

namespace rodpump {

// The console on plain streams, for when standard input or output is not a
// terminal (a pipe, a file, a test harness).  Each input line answers one
// question: a typed line is the whole line, a key is its first character and
// an empty line is Enter.  The screen is written as plain text, and only when
// the program is about to read or pauses on a screen (the title), so a script
// of answers gives one copy of each screen rather than every intermediate
// state.
//
// A screen that cannot be written (a full disk, a closed stream, a pipe whose
// reader has gone while SIGPIPE is ignored) stops the session: nobody can
// follow it, so it is not worth reading more answers or calculating on.
class StreamConsole : public ConsoleBackend {
 public:
  StreamConsole(std::istream& input, std::ostream& output);

  void present(const TextScreen& screen) override;
  std::optional<std::string> readKey(bool wait) override;
  std::optional<std::string> readWholeLine() override;
  void bell() override {}
  // The screen the program pauses on is written; nobody watches a stream, so
  // there is nothing to wait for.
  void pause(std::chrono::milliseconds) override { writeScreenIfChanged(); }

  // Writes the screen if it changed since it was last written; called before
  // every read, at a pause and once more when the program ends.  Throws
  // OutputFailed when the output stream fails.
  void writeScreenIfChanged();

 private:
  // The next input line without its line end; throws InputEnded at the end
  // and InputFailed when the input cannot be read.
  std::string nextLine();

  std::istream& input_;
  std::ostream& output_;
  TextScreen current_;
  bool changed_ = false;
};

// Raised when the output stream of a StreamConsole fails; what() is the
// reason, in the system's words ("No space left on device").
class OutputFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when the input stream of a StreamConsole cannot be read (a closed
// descriptor, a folder given as standard input, a device's read error);
// what() is the reason in the system's words ("Is a directory").  No answer
// can come, so the session cannot go on; unlike InputEnded the input did
// not end, it failed.
class InputFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a screen is written to a stream: its rows without trailing blanks,
// trailing empty rows left out, then a line of 80 '-'.
std::string plainScreenText(const TextScreen& screen);

// Input lines longer than this are cut; the rest of such a line is read and
// dropped, so no input can make the program hold an unbounded line.
inline constexpr std::size_t longestKeptInputLine = 4096;

}  // namespace rodpump
