#include "console/stream_console.h"

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

namespace rodpump {

StreamConsole::StreamConsole(std::istream& input, std::ostream& output)
    : input_(input), output_(output) {}

void StreamConsole::present(const TextScreen& screen) {
  if (screen.cells != current_.cells) {
    current_ = screen;
    changed_ = true;
  }
}

std::optional<std::string> StreamConsole::readKey(bool wait) {
  // A poll must not take a line: that line answers the next real question.
  if (!wait) return std::nullopt;
  writeScreenIfChanged();
  std::string line = nextLine();
  if (line.empty()) return keys::enter;
  return line.substr(0, 1);
}

std::optional<std::string> StreamConsole::readWholeLine() {
  writeScreenIfChanged();
  return nextLine();
}

void StreamConsole::writeScreenIfChanged() {
  if (!changed_) return;
  changed_ = false;
  // A failed write leaves its reason in errno; a stream that fails without
  // a system call leaves none.
  errno = 0;
  output_ << plainScreenText(current_);
  output_.flush();
  if (!output_) {
    throw OutputFailed(errno != 0 ? std::strerror(errno) : "the output stream failed");
  }
}

namespace {

// A file buffer reports a failed read by throwing from underflow, with the
// system's error in the exception's code.
int nextByte(std::streambuf* source) {
  if (source == nullptr) return std::char_traits<char>::eof();
  try {
    return source->sbumpc();
  } catch (const std::ios_base::failure& e) {
    throw InputFailed(e.code().value() != 0 ? e.code().message() : "the input stream failed");
  }
}

}  // namespace

std::string StreamConsole::nextLine() {
  std::string line;
  bool any = false;
  int last = 0;
  std::streambuf* source = input_.rdbuf();
  for (;;) {
    const int c = nextByte(source);
    if (c == std::char_traits<char>::eof()) {
      if (!any) {
        input_.setstate(std::ios::eofbit);
        throw InputEnded();
      }
      break;
    }
    any = true;
    if (c == '\n') break;
    last = c;
    if (line.size() < longestKeptInputLine) line += static_cast<char>(c);
  }
  // A line ended by CR LF (a file written on DOS) ends at the CR.
  if (last == '\r' && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string plainScreenText(const TextScreen& screen) {
  int lastRow = screenRows - 1;
  while (lastRow >= 0 && screen.row(lastRow).empty()) --lastRow;
  std::string text;
  for (int r = 0; r <= lastRow; ++r) {
    text += screen.row(r);
    text += '\n';
  }
  text.append(screenColumns, '-');
  text += '\n';
  return text;
}

}  // namespace rodpump
