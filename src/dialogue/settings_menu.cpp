#include "dialogue/settings_menu.h"

#include <string>
#include <string_view>

#include "design/well_inputs.h"
#include "dialogue/well_entry.h"
#include "screens/settings_items.h"

namespace rodpump {

namespace {

// Every row of the menu from the one table of its items: the label, then the
// value, a text or a number; the rod type also shows the tensile strength.
void showCase(Console& console, const WellCase& c) {
  console.clearScreen();
  console.emptyLines(5);
  console.writeText("                        Input parameter settings");
  console.endLine();
  console.endLine();
  console.endLine();
  for (const SettingsItemRow& row : settingsItems) {
    console.writeText(row.rowLabel);
    if (row.text != nullptr) {
      console.writeText(c.*row.text);
    } else {
      console.writeNumber(c.*row.number);
    }
    if (row.item == SettingsItem::rodType) {
      console.writeText("   TS ");
      console.writeNumber(c.tensileStrength);
    }
    console.endLine();
  }
}

// The item a selection names, or nullptr for any other answer.
const SettingsItemRow* itemOf(std::string_view selection) {
  for (const SettingsItemRow& row : settingsItems) {
    if (selection == row.selection) return &row;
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

  const SettingsItemRow* item = itemOf(selection);
  if (item != nullptr && item->number != nullptr) {
    console.endLine();
    console.askNumber(item->prompt, wellCase.*item->number);
  } else if (item != nullptr && item->item == SettingsItem::tubing) {
    askTubing(session);
  } else {
    // "8" changes the rod type; any other answer re-applies the current one.
    // A grade with a fixed strength sets it and shows the menu again; grade S
    // asks its strength only when it was just typed; every other rod type
    // goes on to the calculation with the tensile strength it already has.
    const bool rodTypeTyped = item != nullptr && item->item == SettingsItem::rodType;
    if (rodTypeTyped) {
      console.endLine();
      console.askWord(item->prompt, wellCase.rodType);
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
