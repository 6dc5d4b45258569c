#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rodpump {

// The text console every screen and the printed page are built on: a virtual
// 80x25 screen and a printer byte stream, each with its own current column,
// and the keyboard with its type-ahead buffer.  This layer knows characters,
// columns, print zones, keys and typed lines; it knows nothing of wells.

inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;
inline constexpr int printZoneWidth = 14;
inline constexpr int maxTypedLineLength = 255;

// Key texts of the keys the program cares about.  An extended key is code 0
// followed by its PC scan code.
namespace keys {
inline const std::string enter = "\r";
inline const std::string escape = "\x1b";
inline const std::string backspace = "\b";
inline const std::string tab = "\t";
inline std::string extended(unsigned char scanCode) {
  return std::string(1, '\0') + char(scanCode);
}
inline const std::string up = extended(72);
inline const std::string down = extended(80);
inline const std::string left = extended(75);
inline const std::string right = extended(77);
inline const std::string home = extended(71);
inline const std::string end = extended(79);
inline const std::string pageUp = extended(73);
inline const std::string pageDown = extended(81);
inline const std::string insert = extended(82);
inline const std::string del = extended(83);
inline std::string function(int n) {
  return extended(static_cast<unsigned char>(58 + n));
}  // F1..F10: 59..68
}  // namespace keys

// Raised by a backend when its input has ended (end of a script or of standard
// input): no key can ever come, so the session cannot go on.
class InputEnded : public std::runtime_error {
 public:
  InputEnded() : std::runtime_error("the input ended") {}
};

// The 80x25 character cells and the cursor.
struct TextScreen {
  std::array<std::array<char, screenColumns>, screenRows> cells;
  int cursorRow = 0;     // 0-based
  int cursorColumn = 0;  // 0-based; screenColumns when the last cell of a row was just written
  TextScreen() { clear(); }
  void clear() {
    for (auto& row : cells) row.fill(' ');
    cursorRow = 0;
    cursorColumn = 0;
  }
  // Row r (0-based) without trailing blanks.
  std::string row(int r) const;
  // All 25 rows, trailing blanks removed, each followed by '\n'.
  std::string text() const;
};

// What a real or scripted terminal supplies.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // The virtual screen changed: show it.
  virtual void present(const TextScreen& screen) = 0;
  // The next key text, or nothing when no key is waiting and wait is false.
  // Throws InputEnded when no key can come any more.
  virtual std::optional<std::string> readKey(bool wait) = 0;
  // Backends whose input arrives in whole lines (standard input that is not
  // a terminal) answer a typed line here; key-by-key backends return nothing
  // and the console runs its own line editor on readKey.
  virtual std::optional<std::string> readWholeLine() { return std::nullopt; }
  virtual void bell() = 0;
  // A pause during which no key is read.
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // A line for the user to find after the program has ended by a signal
  // that is about to be raised, once the terminal is handed back (a screen
  // would vanish with the terminal).  An empty note takes it back.  Backends
  // whose screens stay where the user reads them need none.
  virtual void noteForExit(std::string_view /*note*/) {}
};

enum class Channel { screen, printer };

class Console {
 public:
  explicit Console(ConsoleBackend& backend);

  // Output operations.  Without a channel they act on the screen.
  void clearScreen();
  void writeText(std::string_view text) { writeText(Channel::screen, text); }
  void writeText(Channel channel, std::string_view text);
  void writeNumber(float value) { writeNumber(Channel::screen, value); }
  void writeNumber(Channel channel, float value);
  void nextZone(Channel channel = Channel::screen);
  void tabToColumn(int column) { tabToColumn(Channel::screen, column); }
  void tabToColumn(Channel channel, int column);
  void endLine(Channel channel = Channel::screen);
  void moveCursorTo(int row, int column);  // 1-based, screen only
  // A line quoted on its own: the text, then the end of the line.
  void writeLine(std::string_view text) {
    writeText(text);
    endLine();
  }
  void emptyLines(int count, Channel channel = Channel::screen) {
    for (int i = 0; i < count; ++i) endLine(channel);
  }
  // Hands the backend a line to show after the program ends by a signal.
  void noteForExit(std::string_view note) { backend_.noteForExit(note); }
  void beep();

  // Keyboard operations.
  std::string pollKey();
  std::string waitForKey();
  void askNumber(std::string_view prompt, float& target);
  // The text answers keep each control character as '?' (typedTextAsKept).
  void askWord(std::string_view prompt, std::string& target);
  void askLine(std::string_view prompt, std::string& target);

  // A pause of the given length; keys typed meanwhile stay buffered.
  void pause(std::chrono::milliseconds duration);

  const TextScreen& screen() const { return screen_; }
  // 0-based current column of a channel.
  int column(Channel channel) const;
  // The bytes sent to the printer since the last takePrinterOutput.
  const std::string& printerOutput() const { return printer_; }
  std::string takePrinterOutput();

 private:
  void put(Channel channel, char c);  // one character, wrapping at column 80
  void newLine(Channel channel);
  void fit(Channel channel, std::size_t length);
  std::string readTypedLine(std::string_view prompt);
  void present();

  ConsoleBackend& backend_;
  TextScreen screen_;
  std::string printer_;
  int printerColumn_ = 0;
};

// The text of a single-precision value: a blank or "-", then the magnitude
// rounded half up to 7 significant digits, fixed or exponent notation.
std::string formatNumber(float value);

}  // namespace rodpump
