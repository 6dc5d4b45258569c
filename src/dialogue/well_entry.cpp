/*
 * Asks for the inputs of a case in a fixed order and writes them straight into the session's
 * WellCase, then leads to the settings menu. Typed codes for rod grade and tubing become
 * engineering values through the lookups of well_inputs. The settings menu reuses applyRodGrade,
 * askTubing and setUnitLabel to change a single input, so these must also work on a case that is
 * already filled in.
 */
#include "dialogue/well_entry.h"

#include <optional>
#include <string>
#include <string_view>

#include "design/well_inputs.h"

namespace rodpump {

namespace {

// The answers to these two questions are typed towards the middle of the line.
constexpr std::string_view unitTypePrompt = "                                  ";  // 34 blanks
constexpr std::string_view tubingPrompt = "                                 ";     // 33 blanks

}  // namespace

void askUnitType(Session& session) {
  Console& console = session.console;
  WellCase& wellCase = session.records.wellCase;
  console.clearScreen();
  console.emptyLines(3);
  // Asks at least once, even if the record holds a unit type from an earlier case, and again while
  // the number is above 2.
  do {
    console.writeLine("     Enter 1 for Conventional (RP11-L) or 2 for (Alt.) Front Lever unit ");
    console.endLine();
    console.askNumber(unitTypePrompt, wellCase.unitType);
  } while (wellCase.unitType > 2.0f);
}

// Returns true if the grade fixed the strength: "d" sets 115000 psi. On false, as for "S",
// tensileStrength is untouched and the caller decides whether to ask for it.
bool applyRodGrade(WellCase& wellCase) {
  const std::optional<float> strength = tensileStrengthOfGrade(wellCase.rodType);
  if (!strength) return false;
  wellCase.tensileStrength = *strength;
  return true;
}

void askRodGrade(Session& session) {
  Console& console = session.console;
  WellCase& wellCase = session.records.wellCase;
  console.endLine();
  console.askWord("Enter Rod Type- K,C,D,S ", wellCase.rodType);
  if (applyRodGrade(wellCase)) return;
  if (isTypedStrengthGrade(wellCase.rodType)) {
    console.endLine();
    console.askNumber("Enter tensile strength ", wellCase.tensileStrength);
  }
}

void askTubing(Session& session) {
  Console& console = session.console;
  WellCase& wellCase = session.records.wellCase;
  console.endLine();
  console.writeLine("If the tubing is anchored enter y");
  console.writeLine("Else enter tubing size below");
  console.endLine();
  console.writeLine(listedTubingSizes());
  std::string answer;
  console.askWord(tubingPrompt, answer);

  // Anchored tubing does not stretch under the fluid load; unanchored tubing
  // stretches by its size's constant.  An answer that is neither leaves the
  // constant of the previous case.
  wellCase.tubingLabel = "Not anchored";
  // Runs after the default label so that it can replace it. "Y" matches no listed size, so the
  // lookup below cannot overwrite the zero constant; "2.875" skips this block and gets 2.21E-07
  // there.
  if (isAnchoredTubingAnswer(answer)) {
    wellCase.tubingConstant = 0.0f;
    wellCase.tubingLabel = "Anchored";
  }
  if (const std::optional<float> constant = tubingConstantOfSize(answer)) {
    wellCase.tubingConstant = *constant;
  }
}

// The label is derived from unitType, so call this after any change to the type.
void setUnitLabel(WellCase& wellCase) { wellCase.unitLabel = unitLabelOf(wellCase.unitType); }

Screen enterWellCase(Session& session) {
  Console& console = session.console;
  WellCase& wellCase = session.records.wellCase;

  askUnitType(session);

  console.clearScreen();
  console.endLine();
  console.endLine();
  console.askLine("Enter Date ", wellCase.date);
  console.endLine();
  console.askLine("Enter Operators Name ", wellCase.operatorName);
  console.endLine();
  console.askLine("Enter Well Name ", wellCase.wellName);
  console.endLine();
  console.askNumber("Enter Depth of Pump ", wellCase.pumpDepth);
  // The unit type, date and names have been asked by now; the inputs after the depth keep their
  // earlier values.
  if (wellCase.pumpDepth == 0.0f) return Screen::mainMenu;  // the case is abandoned

  console.endLine();
  console.askNumber("Enter Pumping Fluid Level ", wellCase.fluidLevel);
  console.endLine();
  console.askNumber("Enter Plunger Size ", wellCase.plungerDiameter);
  console.endLine();
  console.askNumber("Enter Stroke Length ", wellCase.strokeLength);
  console.endLine();
  console.askNumber("Enter API Rod Designation ", wellCase.rodNumber);
  // Starts with its own line end, as askTubing does, so none is written before either call.
  askRodGrade(session);
  console.endLine();
  console.askNumber("Enter Spec. Grav. of Fluid ", wellCase.specificGravity);
  console.endLine();
  console.askNumber("Enter strokes per min. ", wellCase.strokesPerMinute);
  askTubing(session);
  setUnitLabel(wellCase);
  return Screen::settingsMenu;
}

}  // namespace rodpump
