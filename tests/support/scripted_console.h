#pragma once

#include <chrono>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace rodpump {

// A console backend driven by a script of keys, for tests: keys are fed in
// beforehand, the screen can be read at any time, and every distinct screen
// the program waited on for a key is kept in order.  When the script runs out
// a key wait throws InputEnded, which is how a test stops a program that
// would otherwise go on waiting.
class ScriptedBackend : public ConsoleBackend {
 public:
  // Key texts, one key each ("y", "\r", keys::up, ...).
  void typeKeys(std::initializer_list<std::string> keyTexts);
  void typeKey(std::string keyText);
  // The characters of a line, then Enter.
  void typeLine(std::string_view line);
  void typeLines(std::initializer_list<std::string_view> lines);

  std::size_t pendingKeys() const { return keys_.size(); }
  int bellCount() const { return bells_; }
  std::chrono::milliseconds totalPause() const { return paused_; }
  // Screens on which the program waited for input, each different from the one before.
  const std::vector<std::string>& screensAtWaits() const { return screensAtWaits_; }

  void present(const TextScreen& screen) override { screen_ = &screen; }
  std::optional<std::string> readKey(bool wait) override;
  void bell() override { ++bells_; }
  void pause(std::chrono::milliseconds duration) override { paused_ += duration; }

 private:
  std::deque<std::string> keys_;
  const TextScreen* screen_ = nullptr;
  std::vector<std::string> screensAtWaits_;
  int bells_ = 0;
  std::chrono::milliseconds paused_{0};
};

// A console on a scripted backend.
struct ScriptedConsole {
  ScriptedBackend backend;
  Console console{backend};
  std::string screenText() const { return console.screen().text(); }
};

}  // namespace rodpump
