#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/typed_input.h"

namespace rodpump {

std::string TextScreen::row(int r) const {
  std::string text(cells[r].begin(), cells[r].end());
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TextScreen::text() const {
  std::string all;
  for (int r = 0; r < screenRows; ++r) all += row(r) + '\n';
  return all;
}

std::string formatNumber(float value) {
  std::string text(1, value < 0 ? '-' : ' ');
  if (std::isnan(value)) return text + "NaN";
  if (std::isinf(value)) return text + "INF";
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return text + "0";

  // The exact decimal expansion of the binary value (a float has at most 112
  // significant decimal digits), so that rounding half up to seven digits
  // looks at the true value and never at an already rounded one.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", magnitude);
  std::string digits;
  digits += buffer[0];
  const char* p = buffer + 2;
  while (*p != 'e') digits += *p++;
  int exponent = std::atoi(p + 1) + 1;  // magnitude = 0.d1d2... x 10^exponent

  const bool roundUp = digits[7] >= '5';
  digits.resize(7);
  if (roundUp) {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits = "1000000";
      ++exponent;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());
  const int k = exponent;

  if (k <= 7 && std::abs(k - n) <= 7) {
    if (k <= 0) {
      text += '.' + std::string(-k, '0') + digits;
    } else if (k >= n) {
      text += digits + std::string(k - n, '0');
    } else {
      text += digits.substr(0, k) + '.' + digits.substr(k);
    }
  } else {
    text += digits[0];
    if (n > 1) text += '.' + digits.substr(1);
    const int e = k - 1;
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    text += exponentText;
  }
  return text;
}

Console::Console(ConsoleBackend& backend) : backend_(backend) {}

int Console::column(Channel channel) const {
  return channel == Channel::screen ? screen_.cursorColumn : printerColumn_;
}

void Console::present() { backend_.present(screen_); }

void Console::newLine(Channel channel) {
  if (channel == Channel::printer) {
    printer_ += "\r\n";
    printerColumn_ = 0;
    return;
  }
  screen_.cursorColumn = 0;
  if (++screen_.cursorRow == screenRows) {
    for (int r = 1; r < screenRows; ++r) screen_.cells[r - 1] = screen_.cells[r];
    screen_.cells[screenRows - 1].fill(' ');
    screen_.cursorRow = screenRows - 1;
  }
}

// A character written after the last column first moves to the next line, so
// an item longer than a line runs on over the following one.
void Console::put(Channel channel, char c) {
  if (column(channel) >= screenColumns) newLine(channel);
  if (channel == Channel::printer) {
    printer_ += c;
    ++printerColumn_;
  } else {
    screen_.cells[screen_.cursorRow][screen_.cursorColumn++] = c;
  }
}

// An item that does not fit in the room left on the line starts a new line,
// unless it already starts one.
void Console::fit(Channel channel, std::size_t length) {
  const int col = column(channel);
  if (col > 0 && length > static_cast<std::size_t>(screenColumns - col)) newLine(channel);
}

void Console::clearScreen() {
  screen_.clear();
  present();
}

void Console::writeText(Channel channel, std::string_view text) {
  fit(channel, text.size());
  for (char c : text) put(channel, c);
  if (channel == Channel::screen) present();
}

void Console::writeNumber(Channel channel, float value) {
  writeText(channel, formatNumber(value) + ' ');
}

void Console::nextZone(Channel channel) {
  const int col = column(channel);
  const int blanks = printZoneWidth - col % printZoneWidth;
  if (blanks + printZoneWidth > screenColumns - col) {
    newLine(channel);
  } else {
    for (int i = 0; i < blanks; ++i) put(channel, ' ');
  }
  if (channel == Channel::screen) present();
}

void Console::tabToColumn(Channel channel, int column1Based) {
  if (column1Based < 1) column1Based = 1;
  const int target = (column1Based - 1) % screenColumns;
  if (column(channel) > target) newLine(channel);
  while (column(channel) < target) put(channel, ' ');
  if (channel == Channel::screen) present();
}

void Console::endLine(Channel channel) {
  newLine(channel);
  if (channel == Channel::screen) present();
}

void Console::moveCursorTo(int row, int column1Based) {
  screen_.cursorRow = std::clamp(row, 1, screenRows) - 1;
  screen_.cursorColumn = std::clamp(column1Based, 1, screenColumns) - 1;
  present();
}

void Console::beep() { backend_.bell(); }

void Console::pause(std::chrono::milliseconds duration) { backend_.pause(duration); }

std::string Console::pollKey() { return backend_.readKey(false).value_or(std::string()); }

std::string Console::waitForKey() {
  for (;;) {
    std::string key = backend_.readKey(true).value_or(std::string());
    if (!key.empty()) return key;
  }
}

std::string Console::takePrinterOutput() {
  std::string page;
  page.swap(printer_);
  return page;
}

// The prompt, then a line typed with echo; Backspace takes back the last
// character, Enter ends the line, and the line holds at most 255 characters.
std::string Console::readTypedLine(std::string_view prompt) {
  writeText(prompt);
  std::string line;
  if (std::optional<std::string> whole = backend_.readWholeLine()) {
    line = whole->substr(0, maxTypedLineLength);
    for (char c : line) put(Channel::screen, typedCharacterAsShown(c));
    endLine();
    return line;
  }
  for (;;) {
    const std::string key = waitForKey();
    if (key == keys::enter) break;
    if (key == keys::backspace) {
      if (line.empty()) continue;
      line.pop_back();
      if (screen_.cursorColumn == 0 && screen_.cursorRow > 0) {
        --screen_.cursorRow;
        screen_.cursorColumn = screenColumns - 1;
      } else if (screen_.cursorColumn > 0) {
        --screen_.cursorColumn;
      }
      screen_.cells[screen_.cursorRow][screen_.cursorColumn] = ' ';
      present();
      continue;
    }
    const bool printable = key.size() == 1 &&
                           (static_cast<unsigned char>(key[0]) >= 32 || key[0] == '\t') &&
                           key[0] != 127;
    if (!printable || line.size() >= maxTypedLineLength) continue;
    line += key[0];
    put(Channel::screen, typedCharacterAsShown(key[0]));
    present();
  }
  endLine();
  return line;
}

void Console::askNumber(std::string_view prompt, float& target) {
  for (;;) {
    const TypedNumber typed = parseTypedNumber(readTypedLine(prompt));
    if (typed.outcome == TypedNumberOutcome::accepted) {
      target = typed.value;
      return;
    }
    if (typed.outcome == TypedNumberOutcome::overflow) {
      writeText("Overflow");
      endLine();
    }
    writeText("Redo from start");
    endLine();
  }
}

void Console::askWord(std::string_view prompt, std::string& target) {
  for (;;) {
    if (std::optional<std::string> word = parseTypedWord(readTypedLine(prompt))) {
      target = typedTextAsKept(*word);
      return;
    }
    writeText("Redo from start");
    endLine();
  }
}

void Console::askLine(std::string_view prompt, std::string& target) {
  target = typedTextAsKept(readTypedLine(prompt));
}

}  // namespace rodpump
