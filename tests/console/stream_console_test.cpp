#include "console/stream_console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace rodpump {

namespace {

// A screen with the given rows written from column 1.
TextScreen screenWith(std::initializer_list<std::string> rows) {
  TextScreen screen;
  int r = 0;
  for (const std::string& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) screen.cells[r][c] = row[c];
    ++r;
  }
  return screen;
}

const std::string separator = std::string(80, '-') + "\n";

struct Streams {
  explicit Streams(const std::string& input) : in(input), console(in, out) {}
  std::istringstream in;
  std::ostringstream out;
  StreamConsole console;
};

TEST(StreamConsole, AKeyIsTheFirstCharacterOfItsLine) {
  struct Case {
    const char* input;
    std::vector<std::string> keys;  // the keys the lines give, in order
  };
  const Case cases[] = {
      {"x\n", {"x"}},
      {"\n", {keys::enter}},
      {"\r\n", {keys::enter}},
      {"y\r\n", {"y"}},
      {"0 and the rest\n2\n", {"0", "2"}},  // the rest of a line is not a second key
      {" \n", {" "}},
      {"\t\n", {keys::tab}},
      {"q", {"q"}},  // a last line without its line end still counts
      {"a\n\nb\n", {"a", keys::enter, "b"}},
  };
  for (const Case& c : cases) {
    Streams s(c.input);
    for (const std::string& expected : c.keys) {
      EXPECT_EQ(s.console.readKey(true), expected) << "input " << testing::PrintToString(c.input);
    }
    EXPECT_THROW(s.console.readKey(true), InputEnded)
        << "input " << testing::PrintToString(c.input);
  }
}

TEST(StreamConsole, ATypedLineIsTheWholeLineWithoutItsLineEnd) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"5000\n", {"5000"}},
      {"  a, \"b\"  \n", {"  a, \"b\"  "}},
      {"\n", {""}},
      {"1.5\r\n\r\n", {"1.5", ""}},
      {"last", {"last"}},
      {"in\rside\n", {"in\rside"}},  // only a CR right before the line end goes
  };
  for (const Case& c : cases) {
    Streams s(c.input);
    for (const std::string& expected : c.lines) {
      EXPECT_EQ(s.console.readWholeLine(), expected) << "input " << testing::PrintToString(c.input);
    }
    EXPECT_THROW(s.console.readWholeLine(), InputEnded)
        << "input " << testing::PrintToString(c.input);
  }
}

// An input whose read fails as a closed descriptor's does, by the file
// buffer's exception; `error` is its code (0: none given).
class FailingInput : public std::streambuf {
 public:
  explicit FailingInput(int error) : error_(error) {}

 protected:
  int_type underflow() override {
    throw std::ios_base::failure("read error", std::error_code(error_, std::generic_category()));
  }

 private:
  int error_;
};

// A read that fails is not the end of the input: the reason goes with it,
// for a key and for a typed line alike.
TEST(StreamConsole, AnInputThatCannotBeReadStopsTheSessionWithTheReason) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  struct Failure {
    const char* name;
    std::function<std::unique_ptr<std::istream>()> open;
    const char* reason;
  };
  std::vector<std::unique_ptr<std::streambuf>> buffers;
  const Failure failures[] = {
      {"a folder", [&] { return std::make_unique<std::ifstream>(folder); }, "Is a directory"},
      {"a closed descriptor",
       [&] {
         buffers.push_back(std::make_unique<FailingInput>(EBADF));
         return std::make_unique<std::istream>(buffers.back().get());
       },
       "Bad file descriptor"},
      {"no reason given",
       [&] {
         buffers.push_back(std::make_unique<FailingInput>(0));
         return std::make_unique<std::istream>(buffers.back().get());
       },
       "the input stream failed"},
  };
  using Read = std::function<void(StreamConsole&)>;
  const Read reads[] = {[](StreamConsole& c) { c.readKey(true); },
                        [](StreamConsole& c) { c.readWholeLine(); }};
  for (const Failure& f : failures) {
    for (const Read& read : reads) {
      std::unique_ptr<std::istream> in = f.open();
      ASSERT_TRUE(*in) << f.name;
      std::ostringstream out;
      StreamConsole console(*in, out);
      console.present(screenWith({"Enter Date"}));
      try {
        read(console);
        ADD_FAILURE() << f.name << ": no InputFailed";
      } catch (const InputFailed& e) {
        EXPECT_STREQ(e.what(), f.reason) << f.name;
      }
      EXPECT_EQ(out.str(), "Enter Date\n" + separator) << f.name << ": the screen asked first";
    }
  }
}

TEST(StreamConsole, KeysAndLinesTakeTurnsOnOneInput) {
  Streams s("2\n  Smith, J.\n1\n");
  EXPECT_EQ(s.console.readKey(true), "2");
  EXPECT_EQ(s.console.readWholeLine(), "  Smith, J.");
  EXPECT_EQ(s.console.readKey(true), "1");
  EXPECT_THROW(s.console.readWholeLine(), InputEnded);
}

TEST(StreamConsole, APollTakesNoLine) {
  Streams s("7\n");
  EXPECT_EQ(s.console.readKey(false), std::nullopt);
  EXPECT_EQ(s.console.readKey(false), std::nullopt);
  EXPECT_EQ(s.console.readKey(true), "7");
  // At the end of input a poll still answers "no key" rather than ending.
  EXPECT_EQ(s.console.readKey(false), std::nullopt);
  EXPECT_THROW(s.console.readKey(true), InputEnded);
}

TEST(StreamConsole, AnOverlongLineIsCutAndTheNextLineIsIntact) {
  Streams s(std::string(longestKeptInputLine + 5000, 'z') + "\nnext\n");
  EXPECT_EQ(s.console.readWholeLine(), std::string(longestKeptInputLine, 'z'));
  EXPECT_EQ(s.console.readWholeLine(), "next");
}

TEST(StreamConsole, TheScreenIsWrittenOnlyWhenAReadComesAndItChanged) {
  Streams s("a\nb\nc\nd\n");
  const TextScreen menu = screenWith({"", "   Main menu", "Select"});
  const TextScreen other = screenWith({"other"});

  s.console.present(screenWith({"half drawn"}));
  s.console.present(menu);
  EXPECT_EQ(s.out.str(), "") << "nothing is written before a read";

  s.console.readKey(true);
  EXPECT_EQ(s.out.str(), "\n   Main menu\nSelect\n" + separator)
      << "the last state before the read, once";

  s.console.present(menu);
  s.console.readKey(true);
  EXPECT_EQ(s.out.str(), "\n   Main menu\nSelect\n" + separator)
      << "an unchanged screen is not written again";

  // Changed and changed back: it was redrawn, so the reader sees it again.
  s.console.present(other);
  s.console.present(menu);
  s.console.readWholeLine();
  EXPECT_EQ(s.out.str(),
            "\n   Main menu\nSelect\n" + separator + "\n   Main menu\nSelect\n" + separator);

  s.console.present(other);
  s.console.readKey(false);
  EXPECT_EQ(s.out.str().find("other"), std::string::npos) << "a poll writes nothing";
  s.console.writeScreenIfChanged();
  EXPECT_NE(s.out.str().find("other\n" + separator), std::string::npos);
  const std::size_t length = s.out.str().size();
  s.console.writeScreenIfChanged();
  EXPECT_EQ(s.out.str().size(), length);
}

TEST(StreamConsole, TheScreenAProgramPausesOnIsWritten) {
  Streams s("");
  s.console.present(screenWith({"title"}));
  s.console.pause(std::chrono::milliseconds(1000));
  EXPECT_EQ(s.out.str(), "title\n" + separator);
}

TEST(StreamConsole, TheLastScreenIsWrittenBeforeTheInputIsFoundToEnd) {
  Streams s("");
  s.console.present(screenWith({"any key"}));
  EXPECT_THROW(s.console.readKey(true), InputEnded);
  EXPECT_EQ(s.out.str(), "any key\n" + separator);
}

// An output with room for so many bytes that then fails as a write to a
// full disk or a broken pipe does, leaving `error` in errno (0: no reason).
class OutputWithRoom : public std::streambuf {
 public:
  OutputWithRoom(std::size_t room, int error) : room_(room), error_(error) {}
  std::string written;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (written.size() == room_) {
      errno = error_;
      return traits_type::eof();
    }
    written += traits_type::to_char_type(c);
    return c;
  }

 private:
  std::size_t room_;
  int error_;
};

TEST(StreamConsole, AScreenThatCannotBeWrittenStopsTheSessionBeforeAnyInputIsRead) {
  using Step = std::function<void(StreamConsole&)>;
  struct Case {
    const char* name;
    Step step;
  };
  const Case steps[] = {
      {"a key", [](StreamConsole& c) { c.readKey(true); }},
      {"a typed line", [](StreamConsole& c) { c.readWholeLine(); }},
      {"a pause", [](StreamConsole& c) { c.pause(std::chrono::milliseconds(1000)); }},
      {"the last screen", [](StreamConsole& c) { c.writeScreenIfChanged(); }},
  };
  struct Failure {
    int error;
    const char* reason;
  };
  const Failure failures[] = {
      {ENOSPC, "No space left on device"},
      {EPIPE, "Broken pipe"},
      {EBADF, "Bad file descriptor"},
      {0, "the output stream failed"},
  };
  for (const Case& c : steps) {
    for (const Failure& f : failures) {
      for (std::size_t room : {std::size_t{0}, std::size_t{7}}) {  // nothing, or part of a screen
        OutputWithRoom output(room, f.error);
        std::ostream out(&output);
        std::istringstream in("answer\n");
        StreamConsole console(in, out);
        console.present(screenWith({"Main menu", "Select"}));
        try {
          c.step(console);
          ADD_FAILURE() << c.name << ", room " << room << ": no OutputFailed";
        } catch (const OutputFailed& e) {
          EXPECT_STREQ(e.what(), f.reason) << c.name << ", room " << room;
        }
        EXPECT_EQ(in.peek(), 'a') << c.name << ", room " << room << ": the answer was read";
      }
    }
  }
}

TEST(StreamConsole, AnOutputThatFillsUpStopsTheSessionAtTheScreenThatDoesNotFit) {
  OutputWithRoom output(2 * (4 + separator.size()), ENOSPC);  // room for "one" and "two"
  std::ostream out(&output);
  std::istringstream in("1\n2\n3\n");
  StreamConsole console(in, out);
  console.present(screenWith({"one"}));
  EXPECT_EQ(console.readKey(true), "1");
  console.present(screenWith({"two"}));
  EXPECT_EQ(console.readKey(true), "2");
  console.present(screenWith({"three"}));
  EXPECT_THROW(console.readKey(true), OutputFailed);
  EXPECT_EQ(in.peek(), '3');
  EXPECT_EQ(output.written, "one\n" + separator + "two\n" + separator);
}

TEST(StreamConsole, ThePlainTextOfAScreen) {
  struct Case {
    const char* name;
    TextScreen screen;
    std::string text;
  };
  TextScreen full = screenWith({});
  for (auto& row : full.cells) row.fill('#');
  std::string fullText;
  for (int r = 0; r < screenRows; ++r) fullText += std::string(80, '#') + "\n";

  const Case cases[] = {
      {"blank screen", TextScreen(), separator},
      {"trailing blanks and rows dropped", screenWith({"ab   ", "", "  c  "}),
       "ab\n\n  c\n" + separator},
      {"leading empty rows kept", screenWith({"", "", "x"}), "\n\nx\n" + separator},
      {"every cell used", full, fullText + separator},
  };
  for (const Case& c : cases) EXPECT_EQ(plainScreenText(c.screen), c.text) << c.name;

  TextScreen bottom;
  bottom.cells[24][79] = 'z';
  EXPECT_EQ(plainScreenText(bottom),
            std::string(24, '\n') + std::string(79, ' ') + "z\n" + separator);
}

}  // namespace

}  // namespace rodpump
