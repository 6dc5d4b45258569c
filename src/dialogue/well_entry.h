#pragma once

#include "design/well_case.h"
#include "dialogue/program_flow.h"

namespace rodpump {

// The entry sequence of a new case, prompt after prompt, into the session's
// WellCase.  It ends in the settings menu, or in the main menu when a pump
// depth of 0 is typed; whatever it has stored by then stays in the case.
Screen enterWellCase(Session& session);

// Clears the screen and asks the unit type until it is not above 2; the
// question is repeated below the previous answer.
void askUnitType(Session& session);

// Asks the rod grade letter and sets the tensile strength from it; grade S
// asks for the tensile strength.
void askRodGrade(Session& session);

// Sets the tensile strength for a K, C or D rod type (either case) and reports
// whether the rod type was one of them.  Any other rod type changes nothing.
bool applyRodGrade(WellCase& wellCase);

// Asks whether the tubing is anchored, or its size, and sets the tubing label
// and elastic constant; an unlisted size keeps the previous constant.
void askTubing(Session& session);

// The unit label that goes with the unit type.
void setUnitLabel(WellCase& wellCase);

}  // namespace rodpump
