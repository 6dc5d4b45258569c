#include "screens/settings_items.h"

namespace rodpump {

const SettingsItemRow& settingsItemRow(SettingsItem item) {
  for (const SettingsItemRow& row : settingsItems) {
    if (row.item == item) return row;
  }
  return settingsItems[0];  // every item has a row; see the table
}

std::string_view settingsItemName(SettingsItem item) {
  const std::string_view label = settingsItemRow(item).rowLabel;
  const std::size_t first = label.find_first_not_of(' ');
  const std::size_t last = label.find_last_not_of(' ');
  return label.substr(first, last - first + 1);
}

}  // namespace rodpump
