#include "screens/range_notices.h"

#include <string>
#include <string_view>

#include "screens/factors_screen.h"

namespace rodpump {

void askToShowFactors(Console& console, const CaseRecords& records) {
  console.clearScreen();
  console.emptyLines(5);
  console.writeLine("  Do you want to display the RP11-L intermediate design factors, (y/n)? ");
  const std::string answer = console.waitForKey();
  if (answer == "Y" || answer == "y") {
    showFactorsScreen(console, records.wellCase, records.rodString, records.results);
  }
}

void showMillsNotice(Console& console) {
  console.clearScreen();
  console.emptyLines(4);
  console.writeLine("     This combination is out of range for RP11-L. An alternative Mills");
  console.writeLine("     calculation is made.  The results should be verified by other methods.");
  console.emptyLines(3);
  console.writeLine("     Enter any key to continue");
  console.waitForKey();
}

}  // namespace rodpump
