#include "reports/range_notices.h"

#include <string>
#include <string_view>

#include "reports/factors_screen.h"

namespace {

void emptyLines(Console& console, int count) {
  for (int i = 0; i < count; ++i) console.endLine();
}

void line(Console& console, std::string_view text) {
  console.writeText(text);
  console.endLine();
}

}  // namespace

void askToShowFactors(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  emptyLines(console, 5);
  line(console, "  Do you want to display the RP11-L intermediate design factors, (y/n)? ");
  const std::string answer = console.waitForKey();
  if (answer == "Y" || answer == "y") {
    showFactorsScreen(console, session.wellCase, session.rodString, session.results);
  }
}

void showMillsNotice(Console& console) {
  console.clearScreen();
  emptyLines(console, 4);
  line(console, "     This combination is out of range for RP11-L. An alternative Mills");
  line(console, "     calculation is made.  The results should be verified by other methods.");
  emptyLines(console, 3);
  line(console, "     Enter any key to continue");
  console.waitForKey();
}
