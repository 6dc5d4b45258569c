#pragma once

#include "dialogue/session.h"

namespace rodpump {

// The screens of the program.  Each screen does its work and returns the one
// that comes next; a single loop runs them, so no screen calls another and a
// session of any length runs in constant stack.
enum class Screen {
  title,
  programRange,
  notice,
  mainMenu,
  rodPercentageTables,
  wellEntry,
  settingsMenu,
  calculation,
  exit,
};

Screen showTitleScreen(Session& session);
Screen showProgramRangeScreen(Session& session);
Screen showNoticeScreen(Session& session);
Screen runMainMenu(Session& session);

// Runs one screen and returns the next.
Screen runScreen(Screen screen, Session& session);

// Runs screens from `first` until the program ends; returns the exit status.
int runProgram(Session& session, Screen first = Screen::title);

}  // namespace rodpump
