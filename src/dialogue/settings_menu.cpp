#include "dialogue/settings_menu.h"

#include <string>
#include <string_view>

#include "design/well_inputs.h"
#include "dialogue/well_entry.h"

namespace rodpump {

namespace {

// A label followed by the value it shows, as one line.
void numberLine(Console& console, std::string_view label, float value) {
  console.writeText(label);
  console.writeNumber(value);
  console.endLine();
}

void textLine(Console& console, std::string_view label, std::string_view value) {
  console.writeText(label);
  console.writeText(value);
  console.endLine();
}

void showCase(Console& console, const WellCase& c) {
  console.clearScreen();
  console.emptyLines(5);
  console.writeText("                        Input parameter settings");
  console.endLine();
  console.endLine();
  console.endLine();
  textLine(console, "                   0-Main menu             ", c.date);
  textLine(console, "                   1-Type Unit              ", c.unitLabel);
  textLine(console, "                   2-Anchored (y/n)         ", c.tubingLabel);
  numberLine(console, "                   3-Pump depth            ", c.pumpDepth);
  numberLine(console, "                   4-Fluid level           ", c.fluidLevel);
  numberLine(console, "                   5-Plunger dia.          ", c.plungerDiameter);
  numberLine(console, "                   6-Stroke length         ", c.strokeLength);
  numberLine(console, "                   7-API rod designation   ", c.rodNumber);
  console.writeText("                   8-Rod type               ");
  console.writeText(c.rodType);
  console.writeText("   TS ");
  console.writeNumber(c.tensileStrength);
  console.endLine();
  numberLine(console, "                   9-Specific gravity      ", c.specificGravity);
  numberLine(console, "                  10-Strokes/min.          ", c.strokesPerMinute);
}

// The selections that change one number of the case with one prompt.
struct NumberItem {
  std::string_view selection;
  std::string_view prompt;
  float WellCase::*field;
};
constexpr NumberItem numberItems[] = {
    {"1", "Enter type unit (1-Conventional, 2-Front Lever) ", &WellCase::unitType},
    {"3", "Enter pump depth ", &WellCase::pumpDepth},
    {"4", "Enter fluid level ", &WellCase::fluidLevel},
    {"5", "Enter plunger dia. ", &WellCase::plungerDiameter},
    {"6", "Enter stroke length ", &WellCase::strokeLength},
    {"7", "Enter API rod desg. ", &WellCase::rodNumber},
    {"9", "Enter specific gravity ", &WellCase::specificGravity},
    {"10", "Enter strokes/min. ", &WellCase::strokesPerMinute},
};

const NumberItem* numberItemOf(std::string_view selection) {
  for (const NumberItem& item : numberItems) {
    if (selection == item.selection) return &item;
  }
  return nullptr;
}

}  // namespace

Screen runSettingsMenu(Session& session) {
  Console& console = session.console;
  WellCase& wellCase = session.records.wellCase;

  showCase(console, wellCase);
  console.endLine();
  std::string selection;
  console.askWord("     Select parameter to change or n   ", selection);

  if (selection == "0") return Screen::mainMenu;
  if (selection == "N" || selection == "n") return Screen::calculation;

  if (const NumberItem* item = numberItemOf(selection)) {
    console.endLine();
    console.askNumber(item->prompt, wellCase.*item->field);
  } else if (selection == "2") {
    askTubing(session);
  } else {
    // "8" changes the rod type; any other answer re-applies the current one.
    // A grade with a fixed strength sets it and shows the menu again; grade S
    // asks its strength only when it was just typed; every other rod type
    // goes on to the calculation with the tensile strength it already has.
    const bool rodTypeTyped = selection == "8";
    if (rodTypeTyped) {
      console.endLine();
      console.askWord("Enter rod type ", wellCase.rodType);
    }
    if (!applyRodGrade(wellCase)) {
      if (!rodTypeTyped || !isTypedStrengthGrade(wellCase.rodType)) return Screen::calculation;
      console.endLine();
      console.askNumber("Enter tensile strength ", wellCase.tensileStrength);
    }
  }
  setUnitLabel(wellCase);
  return Screen::settingsMenu;
}

}  // namespace rodpump
