#include "screens/message_screens.h"

#include <array>
#include <cctype>
#include <string>

#include "screens/settings_items.h"
#include "text/visible_text.h"

namespace rodpump {

namespace {

constexpr std::string_view indent = "     ";
constexpr std::size_t textWidth = 70;

// A sentence: capital first letter, full stop at the end.
std::string sentence(std::string_view text) {
  std::string s(text);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

// The text in indented lines of at most textWidth characters, broken between
// words; a word longer than a line has a line of its own.
void paragraph(Console& console, std::string_view text) {
  std::string current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!current.empty() && current.size() + 1 + word.size() > textWidth) {
      console.writeLine(std::string(indent) + current);
      current.clear();
    }
    if (!current.empty()) current += ' ';
    current += word;
  }
  if (!current.empty()) console.writeLine(std::string(indent) + current);
}

std::string listed(const std::vector<std::string_view>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The settings items behind each quantity a fault can name.  The rod
// string's weight, elastic constant and frequency factor come from its rod
// number and plunger size, the top-rod area from the rod number alone; N/No
// is N L / 245000, Fo is D^2 0.34 G H, 1/kr is Er L, and the Mills factor is
// S N^2 / 70500.  Skr is named only when it is zero, as a divisor: then the
// stroke is zero.  Any other fault names every item the calculation reads.
struct FaultInputs {
  FaultQuantity quantity;
  bool asDivisorOnly;
  std::array<SettingsItem, 3> items;
  std::size_t count;
};
using enum SettingsItem;
constexpr FaultInputs faultInputs[] = {
    {FaultQuantity::topRodArea, false, {rodNumber}, 1},
    {FaultQuantity::oneOverKr, false, {pumpDepth, plungerDiameter, rodNumber}, 3},
    {FaultQuantity::frequencyFactor, false, {plungerDiameter, rodNumber}, 2},
    {FaultQuantity::skr, true, {strokeLength}, 1},
    {FaultQuantity::nOverNo, false, {pumpDepth, strokesPerMinute}, 2},
    {FaultQuantity::millsFactor, false, {strokeLength, strokesPerMinute}, 2},
    {FaultQuantity::fo, false, {fluidLevel, plungerDiameter, specificGravity}, 3},
};
constexpr SettingsItem everyInput[] = {tubing,       pumpDepth, fluidLevel,      plungerDiameter,
                                       strokeLength, rodNumber, specificGravity, strokesPerMinute};

}  // namespace

std::vector<std::string_view> inputsToCheck(const CalculationFault& fault) {
  std::vector<std::string_view> inputs;
  for (const FaultInputs& entry : faultInputs) {
    if (entry.quantity != fault.quantity) continue;
    if (entry.asDivisorOnly && fault.kind != FaultKind::divisionByZero) continue;
    for (std::size_t i = 0; i < entry.count; ++i)
      inputs.push_back(settingsItemName(entry.items[i]));
    return inputs;
  }
  for (SettingsItem item : everyInput) inputs.push_back(settingsItemName(item));
  return inputs;
}

void showCalculationFaultScreen(Console& console, CalculationFault fault) {
  const std::string_view message = fault.message != nullptr ? fault.message : "";
  console.clearScreen();
  console.emptyLines(4);
  console.writeLine("     The design could not be calculated:");
  console.endLine();
  paragraph(console, sentence(message));
  console.endLine();
  paragraph(console, "Check " + listed(inputsToCheck(fault)) + " in the settings menu.");
  console.emptyLines(3);
  console.writeLine("     any key");
  console.waitForKey();
}

namespace {

// Why the page was not printed and where it is now.
void writeUndeliveredPage(Console& console, std::string_view problem, std::string_view savedTo) {
  console.clearScreen();
  console.emptyLines(4);
  console.writeLine("     The page was not printed:");
  console.endLine();
  paragraph(console, sentence(visibleText(problem)));
  console.endLine();
  if (!savedTo.empty()) {
    console.writeLine("     It was saved to the file");
    // The path on a line of its own, never broken, so it can be copied.
    console.writeText(indent);
    console.writeLine(visibleText(savedTo));
  } else {
    console.writeLine("     No copy of the page could be kept: the page is lost.");
  }
}

// Shows the screen as it stands: a pause of no length is where a backend
// that writes screens only when the program waits (a plain stream) writes it.
void showNow(Console& console) { console.pause(std::chrono::milliseconds(0)); }

}  // namespace

void showUndeliveredPageScreen(Console& console, std::string_view problem,
                               std::string_view savedTo) {
  writeUndeliveredPage(console, problem, savedTo);
  console.emptyLines(3);
  console.writeLine("     any key");
  console.waitForKey();
}

void showPrinterWaitNotice(Console& console, std::chrono::milliseconds timeLimit) {
  const long long seconds = (timeLimit.count() + 999) / 1000;
  console.clearScreen();
  console.emptyLines(4);
  paragraph(console,
            "Handing the page to the printer; it is saved to a file if that does not "
            "finish within " +
                std::to_string(seconds) + (seconds == 1 ? " second." : " seconds."));
  showNow(console);
}

void showPageLeftAtEndScreen(Console& console, std::string_view problem, std::string_view savedTo) {
  writeUndeliveredPage(console, problem, savedTo);
  showNow(console);
}

}  // namespace rodpump
