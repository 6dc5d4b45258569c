#pragma once

#include <string>
#include <vector>

#include "design/well_case.h"
#include "dialogue/calculation_sequence.h"
#include "dialogue/session.h"
#include "printing/page_delivery.h"
#include "scripted_console.h"
#include "worked_example.h"

namespace rodpump {

// Keeps every page handed to it; each delivery succeeds or fails as told.
class RecordingOutlet : public PageOutlet {
 public:
  PageDelivery deliver(std::string_view page, DeliveryProgress*) override {
    pages.emplace_back(page);
    return answer;
  }
  std::vector<std::string> pages;
  PageDelivery answer{true, {}, {}};
};

// A session on a scripted console with the strict RP 11L limit, as after
// main-menu key "2".
struct ReportSession {
  explicit ReportSession(const WellCase& c) {
    session.records.wellCase = c;
    session.foSkrLimit = 0.5f;
  }
  // One calculation, answering the key questions on the way.
  Screen calculate(std::initializer_list<std::string> keys) {
    scripted.backend.typeKeys(keys);
    return runCalculation(session);
  }
  const std::vector<std::string>& screens() const { return scripted.backend.screensAtWaits(); }
  const std::string& lastScreen() const { return screens().back(); }

  ScriptedConsole scripted;
  Session session{scripted.console};
};

}  // namespace rodpump
