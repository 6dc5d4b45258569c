#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "wave/survey.h"

namespace rodpump {

// The stations of a deviation survey from its text: CSV of measured depth (ft), inclination and
// azimuth (degrees), a station a line from the surface down.  A first line that is not numbers
// is a header; blank lines are skipped; fields may be quoted and lines end in CR LF.  The
// depths must rise from one station to the next, the inclinations lie within 0 to 180 degrees
// and the azimuths within 0 to 360.  False with the reason, naming the line and the column.
bool parseSurvey(std::string_view text, std::vector<SurveyStation>& stations, std::string& error);

// Reads the survey file `name`, opened relative to the folder `folder` (a descriptor, or
// AT_FDCWD) with open() and nothing else.  False with the reason, naming the file and, for
// what is wrong in it, the line and the column.
bool readSurveyFile(int folder, std::string_view name, std::vector<SurveyStation>& stations,
                    std::string& error);

}  // namespace rodpump
