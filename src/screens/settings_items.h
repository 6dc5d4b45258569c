#pragma once

#include <string>
#include <string_view>

#include "design/well_case.h"

namespace rodpump {

// The items of the "Input parameter settings" menu.
enum class SettingsItem {
  mainMenu,
  unitType,
  tubing,
  pumpDepth,
  fluidLevel,
  plungerDiameter,
  strokeLength,
  rodNumber,
  rodType,
  specificGravity,
  strokesPerMinute,
};

// One line of the menu: the key that selects it, the line as the menu writes
// it before the value, the prompt that changes it, and the WellCase fields it
// shows and changes.
struct SettingsItemRow {
  SettingsItem item;
  std::string_view selection;
  std::string_view rowLabel;    // 19 or 18 blanks, "3-Pump depth", blanks up to the value
  std::string_view prompt;      // empty: the item has a dialogue of its own
  float WellCase::*number;      // the number the prompt changes, or nullptr
  std::string WellCase::*text;  // the text shown instead of the number, or nullptr
};

// A number is written with a leading blank for its sign, so the number rows
// end their label one column before the text rows do.
// clang-format off
inline constexpr SettingsItemRow settingsItems[] = {
  {SettingsItem::mainMenu,         "0",  "                   0-Main menu             ",  "",
   nullptr,                     &WellCase::date},
  {SettingsItem::unitType,         "1",  "                   1-Type Unit              ",
   "Enter type unit (1-Conventional, 2-Front Lever) ", &WellCase::unitType, &WellCase::unitLabel},
  {SettingsItem::tubing,           "2",  "                   2-Anchored (y/n)         ",  "",
   nullptr,                     &WellCase::tubingLabel},
  {SettingsItem::pumpDepth,        "3",  "                   3-Pump depth            ",
   "Enter pump depth ",         &WellCase::pumpDepth, nullptr},
  {SettingsItem::fluidLevel,       "4",  "                   4-Fluid level           ",
   "Enter fluid level ",        &WellCase::fluidLevel, nullptr},
  {SettingsItem::plungerDiameter,  "5",  "                   5-Plunger dia.          ",
   "Enter plunger dia. ",       &WellCase::plungerDiameter, nullptr},
  {SettingsItem::strokeLength,     "6",  "                   6-Stroke length         ",
   "Enter stroke length ",      &WellCase::strokeLength, nullptr},
  {SettingsItem::rodNumber,        "7",  "                   7-API rod designation   ",
   "Enter API rod desg. ",      &WellCase::rodNumber, nullptr},
  {SettingsItem::rodType,          "8",  "                   8-Rod type               ",
   "Enter rod type ",           nullptr, &WellCase::rodType},
  {SettingsItem::specificGravity,  "9",  "                   9-Specific gravity      ",
   "Enter specific gravity ",   &WellCase::specificGravity, nullptr},
  {SettingsItem::strokesPerMinute, "10", "                  10-Strokes/min.          ",
   "Enter strokes/min. ",       &WellCase::strokesPerMinute, nullptr},
};
// clang-format on

// The row of an item.
const SettingsItemRow& settingsItemRow(SettingsItem item);

// The item as the menu names it, without the blanks around it: "3-Pump depth".
std::string_view settingsItemName(SettingsItem item);

}  // namespace rodpump
