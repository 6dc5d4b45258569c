#pragma once

#include "console/console.h"
#include "design/case_records.h"

namespace rodpump {

class PageOutlet;

// The records that live for the whole run.  They start at zero (texts empty)
// and are never reset as a whole: each step overwrites what it computes.
struct Session {
  explicit Session(Console& screen) : console(screen) {}

  Console& console;
  CaseRecords records;
  float foSkrLimit = 0;  // largest Fo/Skr the range test accepts; set by the main menu
  // Where printed pages go; without one they stay on the console's printer channel.
  PageOutlet* printer = nullptr;
};

}  // namespace rodpump
