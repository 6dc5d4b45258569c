#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "wave/diagnosis.h"

namespace rodpump {

// The measured surface card at `angle` degrees of crank: straight lines between the readings, a
// degree beyond the last reading taken a stroke back (and one before the first a stroke on), so
// that the last stroke reads as a closed card.  Returns {position, load}.
std::pair<double, double> measuredCardAt(const MeasuredCard& measured, double angle);

// A sheet of one diagnosed well as SVG text: the measured surface card (polished-rod load
// against its position) and the pump card recovered from it (fluid load on the plunger against
// its position) side by side, the diagnosed fluid load dashed across the pump card, a title with
// the well's id and the diagnosis's key figures.  The id is escaped for XML (xmlText), so the sheet
// is always a well-formed document.
std::string composeDiagnosisSheet(std::string_view id, const MeasuredCard& measured,
                                  const Diagnosis& diagnosis);

// The diagnosed card as CSV, one row per reading of the pump card (a degree of crank apart):
// crank_angle, the measured polished_rod_position and polished_rod_load there, and the
// plunger_position and pump_load of the diagnosis.  The columns are those of the predicted
// card's points, so the file reads back as a measured card.
std::string composeDiagnosisCsv(const MeasuredCard& measured, const Diagnosis& diagnosis);

}  // namespace rodpump
