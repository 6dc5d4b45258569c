#include "dialogue/calculation_sequence.h"

#include "design/case_calculation.h"
#include "dialogue/page_printing.h"
#include "screens/message_screens.h"
#include "screens/printed_report.h"
#include "screens/range_notices.h"
#include "screens/results_screen.h"

namespace rodpump {

namespace {

// The screens the calculation shows on its way through the range handling.
class RangeScreens : public RangeNotices {
 public:
  explicit RangeScreens(Console& console) : console_(console) {}
  void chartsHoldCase(const CaseRecords& records) override { askToShowFactors(console_, records); }
  void millsReplacesCase() override { showMillsNotice(console_); }

 private:
  Console& console_;
};

}  // namespace

Screen runCalculation(Session& session) {
  Console& console = session.console;
  console.clearScreen();

  // Every case is calculated, also one whose rod number and plunger match no
  // row of the table: the results screen reports that, with the rod data the
  // last matching case left.
  RangeScreens notices(console);
  const CaseOutcome outcome = calculateCase(session.records, session.foSkrLimit, &notices);
  if (outcome.pumpAboveFluid) return showPumpAboveFluidScreen(session);
  if (outcome.fault) {
    showCalculationFaultScreen(console, outcome.fault);
    return Screen::settingsMenu;
  }

  if (showResultsScreen(console, session.records)) {
    printReport(console, session.records.wellCase, session.records.rodString,
                session.records.results);
    sendPageToPrinter(session);
  }
  return Screen::settingsMenu;
}

Screen showPumpAboveFluidScreen(Session& session) {
  Console& console = session.console;
  console.clearScreen();
  console.emptyLines(4);
  console.writeText("                 Your pump is set above the fluid level.");
  console.endLine();
  console.emptyLines(3);
  console.writeText("any key");
  console.endLine();
  console.waitForKey();
  return Screen::settingsMenu;
}

}  // namespace rodpump
