#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cards/card_sheet.h"
#include "wave/diagnosis.h"

namespace rodpump {

// The measured surface card at `angle` degrees of crank: straight lines between the readings, a
// degree beyond the last reading taken a stroke back (and one before the first a stroke on), so
// that the last stroke reads as a closed card.  Returns {position, load}.
std::pair<double, double> measuredCardAt(const MeasuredCard& measured, double angle);

// Where everything of a diagnosis sheet goes: both cards as drawn (the measured surface card and
// the pump card, closed), every label, and the arrows and markers on the cards (the torque
// curve is left empty).  Labels inside a plot are put where neither card, nor a dashed load
// line, an arrow, a marker or another label is.
CardSheetLayout layoutDiagnosisSheet(std::string_view id, const CardCaption& caption,
                                     const WaveCase& well, const MeasuredCard& measured,
                                     const Diagnosis& diagnosis,
                                     std::span<const std::string> cardWarnings);

// A sheet of one diagnosed well as SVG text: the measured surface card (polished-rod load
// against its position) and the pump card recovered from it (fluid load on the plunger against
// its position) side by side, each on axes with ticks, grid lines and units and with arrows in
// its direction of travel; on the pump card the upper and lower load lines dashed and labelled,
// and the valve events marked and labelled: the travelling valve closing at the bottom of the
// stroke and opening on the downstroke, the standing valve opening on the upstroke and closing
// at the top.  The title gives the well's id and the condition(s), a line of figures and the
// warnings (the card file's, `cardWarnings`, then the diagnosis's) below it; the caption the
// well as it was diagnosed (pump depth, plunger, rods, tubing, stroke, speed, the unit when
// there is one) and what the diagnosis reads of it (fluid load, fillage and liquid fillage,
// intake pressure, fluid over the pump, damping).  Every text from outside is escaped for XML
// (xmlText), so the sheet is always a well-formed document.
std::string composeDiagnosisSheet(std::string_view id, const CardCaption& caption,
                                  const WaveCase& well, const MeasuredCard& measured,
                                  const Diagnosis& diagnosis,
                                  std::span<const std::string> cardWarnings);

// The diagnosed card as CSV, one row per reading of the pump card (a degree of crank apart):
// crank_angle, the measured polished_rod_position and polished_rod_load there, and the
// plunger_position and pump_load of the diagnosis.  The columns are those of the predicted
// card's points, so the file reads back as a measured card.
std::string composeDiagnosisCsv(const MeasuredCard& measured, const Diagnosis& diagnosis);

}  // namespace rodpump
