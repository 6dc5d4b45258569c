#pragma once

#include <string>
#include <vector>

#include "design/well_case.h"
#include "dialogue/calculation_sequence.h"
#include "dialogue/scripted_console.h"
#include "dialogue/session.h"
#include "reports/page_delivery.h"

// The hand-calculation case: rod 76 with a 1.50 in plunger set at 5000 ft,
// fluid at 4500 ft, 64 in stroke, water, anchored tubing, grade D rods.  The
// pumping speed and the unit type vary; 15 strokes/min is inside the range of
// the charts, 25 is beyond it (N/No = 0.5102041).
inline WellCase workedExample(float strokesPerMinute = 15, float unitType = 1) {
  WellCase c;
  c.unitType = unitType;
  c.unitLabel = unitType == 1 ? "Conventional" : "Front Lever";
  c.date = "12/20/26";
  c.operatorName = "Smith, J.";
  c.wellName = "Well 7";
  c.pumpDepth = 5000;
  c.fluidLevel = 4500;
  c.plungerDiameter = 1.5f;
  c.strokeLength = 64;
  c.rodNumber = 76;
  c.rodType = "D";
  c.tensileStrength = 115000;
  c.specificGravity = 1;
  c.strokesPerMinute = strokesPerMinute;
  c.tubingLabel = "Anchored";
  c.tubingConstant = 0;
  return c;
}

// Keeps every page handed to it; each delivery succeeds or fails as told.
class RecordingOutlet : public PageOutlet {
 public:
  PageDelivery deliver(std::string_view page) override {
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
    session.wellCase = c;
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
