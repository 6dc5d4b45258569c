#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace rodpump {

namespace {

// Bytes that would act on a terminal become \xNN; characters stay.
TEST(VisibleText, ControlBytesBecomeVisibleAndCharactersStay) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain ASCII", "lp: Error - no default destination available.",
       "lp: Error - no default destination available."},
      {"an escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"NUL, tab, line ends and DEL", std::string("a\0b\tc\r\nd\x7f", 9),
       "a\\x00b\\x09c\\x0d\\x0ad\\x7f"},
      {"UTF-8 letters", "/home/jos\xc3\xa9/\xe2\x82\xac \xf0\x9f\x96\xa8",
       "/home/jos\xc3\xa9/\xe2\x82\xac \xf0\x9f\x96\xa8"},
      {"the C1 control CSI as a byte and as UTF-8",
       "\x9b"
       "2J \xc2\x9b"
       "2J",
       "\\x9b2J \\xc2\\x9b2J"},
      {"a right-to-left override and a line separator",
       "a\xe2\x80\xae"
       "b\xe2\x80\xa8",
       "a\\xe2\\x80\\xaeb\\xe2\\x80\\xa8"},
      {"malformed UTF-8: a lone continuation, an overlong slash, a surrogate, a cut sequence",
       "\x80 \xc0\xaf \xed\xa0\x80 \xe2\x82", "\\x80 \\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},
      {"text that already shows an escape", "\\x1b[2J", "\\x1b[2J"},
      {"a byte order mark inside a name", "\xef\xbb\xbfid", "\\xef\\xbb\\xbfid"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleText(c.text), c.shown);
    EXPECT_EQ(visibleText(visibleText(c.text)), c.shown);
  }
}

}  // namespace

}  // namespace rodpump
