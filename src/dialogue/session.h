#pragma once

#include "design/design_results.h"
#include "design/well_case.h"
#include "dialogue/console.h"
#include "roddata/rod_string_data.h"

class PageOutlet;

// The records that live for the whole run.  They start at zero (texts empty)
// and are never reset as a whole: each step overwrites what it computes.
struct Session {
  explicit Session(Console& console) : console(console) {}

  Console& console;
  WellCase wellCase;
  RodStringData rodString;
  float topRodArea = 0;  // in^2, cross-section of the string's largest rod
  DesignResults results;
  float foSkrLimit = 0;  // largest Fo/Skr the range test accepts; set by the main menu
  // Where printed pages go; without one they stay on the console's printer channel.
  PageOutlet* printer = nullptr;
};
