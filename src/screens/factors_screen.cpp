#include "screens/factors_screen.h"

#include <string_view>

namespace rodpump {

namespace {

constexpr int leftColumn = 10;
constexpr int rightColumn = 45;

// Headings and empty lines follow one another from the top; each value is
// placed at its own row and column.
class FactorsPage {
 public:
  explicit FactorsPage(Console& console) : console_(console) {}

  void heading(std::string_view text) {
    console_.writeText(text);
    console_.endLine();
  }
  void emptyLine() { console_.endLine(); }
  void item(int row, int column, std::string_view label, float value) {
    console_.moveCursorTo(row, column);
    console_.writeText(label);
    console_.writeNumber(value);
    console_.endLine();
  }

 private:
  Console& console_;
};

}  // namespace

void showFactorsScreen(Console& console, const WellCase& c, const RodStringData& rod,
                       const DesignResults& r) {
  console.clearScreen();
  FactorsPage page(console);

  page.heading("Factors from RP11-L tables:");
  page.item(2, leftColumn, "Wr      = ", rod.Wr);
  page.item(2, rightColumn, "Er     = ", rod.Er);
  page.item(3, leftColumn, "Fc      = ", rod.Fc);
  page.item(3, rightColumn, "Et     = ", c.tubingConstant);
  page.emptyLine();

  page.heading("Non-dimensional Variables: ");
  page.item(6, leftColumn, "Fo      = ", r.fo);
  page.item(6, rightColumn, "1/kr   = ", r.oneOverKr);
  page.item(7, leftColumn, "Skr     = ", r.skr);
  page.item(7, rightColumn, "Fo/Skr = ", r.foOverSkr);
  page.item(8, leftColumn, "N/No    = ", r.nOverNo);
  page.item(8, rightColumn, "N'/No' = ", r.nPrimeOverNoPrime);
  page.item(9, leftColumn, "Sp/S    = ", r.spOverS);
  page.item(9, rightColumn, "Sp     = ", r.plungerStroke);
  page.emptyLine();

  // W and Wrf are the stored fields: the same formulas, Wr L and
  // (1 - 0.128 G) W, gave them.
  page.heading("Non-dimensional Parameters: ");
  page.item(12, leftColumn, "W       = ", r.rodWeightInAir);
  page.item(12, rightColumn, "Wrf    = ", r.buoyantRodWeight);
  page.item(13, leftColumn, "Wrf/Skr = ", r.wrfOverSkr);
  page.emptyLine();

  page.heading("Non-dimensional factors: ");
  page.item(16, leftColumn, "F1/Skr  = ", r.f1OverSkr);
  page.item(16, rightColumn, "F2/Skr = ", r.f2OverSkr);
  page.item(17, leftColumn, "2T/S2kr = ", r.twoTOverS2kr);
  page.item(17, rightColumn, "F3/Skr = ", r.f3OverSkr);
  // The factor applied to the peak torque, not the grid value it came from.
  page.item(18, leftColumn, "Ta      = ", r.torqueAdjustmentFactor);
  page.emptyLine();
  page.emptyLine();

  page.heading("Enter any key to continue ");
  console.waitForKey();
}

}  // namespace rodpump
