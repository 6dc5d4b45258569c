#include "scripted_console.h"

namespace rodpump {

void ScriptedBackend::typeKeys(std::initializer_list<std::string> keyTexts) {
  for (const std::string& key : keyTexts) keys_.push_back(key);
}

void ScriptedBackend::typeKey(std::string keyText) { keys_.push_back(std::move(keyText)); }

void ScriptedBackend::typeLine(std::string_view line) {
  for (char c : line) keys_.emplace_back(1, c);
  keys_.push_back(keys::enter);
}

void ScriptedBackend::typeLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) typeLine(line);
}

std::optional<std::string> ScriptedBackend::readKey(bool wait) {
  if (wait && screen_ != nullptr) {
    std::string text = screen_->text();
    if (screensAtWaits_.empty() || screensAtWaits_.back() != text) {
      screensAtWaits_.push_back(std::move(text));
    }
  }
  if (keys_.empty()) {
    if (wait) throw InputEnded();
    return std::nullopt;
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace rodpump
