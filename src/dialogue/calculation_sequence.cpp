#include "dialogue/calculation_sequence.h"

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "reports/message_screens.h"
#include "reports/range_notices.h"
#include "reports/results_screen.h"

namespace {

Screen showFault(Session& session, CalculationFault fault) {
  showCalculationFaultScreen(session.console, fault);
  return Screen::settingsMenu;
}

}  // namespace

Screen runCalculation(Session& session) {
  Console& console = session.console;
  const WellCase& wellCase = session.wellCase;

  console.clearScreen();
  // A pump set exactly at the fluid level is still designed.
  if (wellCase.pumpDepth < wellCase.fluidLevel) return showPumpAboveFluidScreen(session);

  // Every case is calculated, also one whose rod number and plunger match no
  // row of the table: the results screen reports that, with the rod data the
  // last matching case left.
  if (CalculationFault fault =
          lookUpAndComputeRp11l(wellCase, session.rodString, session.topRodArea, session.results)) {
    return showFault(session, fault);
  }

  // The factor question comes before the front-lever factors, so the factors
  // screen shows the conventional-unit values.
  const RangeHandling handling =
      decideRangeHandling(session.results, session.foSkrLimit, wellCase.unitType);
  if (handling.askFactors) askToShowFactors(session);
  if (handling.mills) {
    showMillsNotice(console);
    if (CalculationFault fault =
            applyMillsCalculation(wellCase, session.topRodArea, session.results)) {
      return showFault(session, fault);
    }
  }
  if (handling.frontLever) {
    if (CalculationFault fault =
            applyFrontLeverFactors(wellCase, session.topRodArea, session.results)) {
      return showFault(session, fault);
    }
  }

  showResultsScreen(session);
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
