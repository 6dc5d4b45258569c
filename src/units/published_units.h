#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/unit_catalog.h"

namespace rodpump {

// One row of the published data file of beam units (src/units/data/pumping-units.csv, its
// source named in the README beside it): API dimensions in inches, each hole's crank radius
// and published stroke, the structural unbalance in lb and the crank offset as the file gives
// it.  The file gives K, the centre bearing to the crankshaft, instead of H and G.
struct PublishedRow {
  int line;  // of the data file, the header being line 1
  std::string_view designation;
  UnitFamily family;
  double A, C, I, K, P;
  int holeCount;
  std::array<double, maximumCrankHoles> crankRadii;
  std::array<double, maximumCrankHoles> publishedStrokes;
  double structuralUnbalance;
  double phaseAngleDegrees;  // as the file gives it
};

// Every row of the data file, as the build read it.
std::span<const PublishedRow> publishedRows();

// The rows of the data file's text (header first); fails naming the line and the field.  The
// rows' designations are views of `text`.
UnitsOutcome<std::vector<PublishedRow>> readPublishedRows(std::string_view text);

// How far a linkage's stroke may lie from the stroke published for its hole: the published
// figures are rounded nominal strokes (the textbook's 30 in hole gives 30.8 in).
inline constexpr double publishedStrokeTolerance = 0.04;

// The file's crank offset as the linkage's tau, its sign as it stands: the counterweight arm
// ahead of the crank pin in the direction the unit turns.  The source does not say which way it
// counts; the balance does.  Each phased unit turned its usual way and balanced on a card comes
// out with a lower peak net torque than with the sign turned round (the units tests hold it),
// and so do the low-profile units, whose offset of 64 to 80 degrees is a phasing of the same
// kind for a crank that lies nearly level with the centre bearing.
double crankOffsetOf(const PublishedRow& row);

// The row as a catalog unit (its designation a view of the row's).
CatalogUnit catalogUnitOf(const PublishedRow& row);

// Why the catalog leaves the row out (its links cannot turn a full circle, a hole whose stroke
// lies more than the tolerance from the published one), or nothing when the row is taken.
std::optional<std::string> reasonToLeaveOut(const PublishedRow& row);

}  // namespace rodpump
