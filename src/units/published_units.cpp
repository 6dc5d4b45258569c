#include "units/published_units.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace rodpump {
namespace {

constexpr std::string_view columns[] = {"source_designation",
                                        "api_designation",
                                        "geometry",
                                        "api_class",
                                        "gearbox_rating_inlb",
                                        "structure_rating_lb",
                                        "designated_stroke_in",
                                        "A",
                                        "C",
                                        "I",
                                        "K",
                                        "P",
                                        "crank_radii_in",
                                        "published_strokes_in",
                                        "structural_unbalance_lb",
                                        "phase_angle_deg",
                                        "exact_stroke_longest_in",
                                        "exact_minus_designated_pct"};
constexpr std::size_t columnCount = std::size(columns);

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<double> number(std::string_view field) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<UnitFamily> familyNamed(std::string_view name) {
  for (UnitFamily f : {UnitFamily::conventional, UnitFamily::phasedConventional,
                       UnitFamily::lowProfile, UnitFamily::frontMounted, UnitFamily::airBalanced})
    if (familyName(f) == name) return f;
  return std::nullopt;
}

UnitsError rowError(int line, std::string_view column, const std::string& why) {
  return {UnitsFault::badGeometry,
          "line " + std::to_string(line) + ", " + std::string(column) + ": " + why};
}

std::string inches(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

UnitsOutcome<std::vector<PublishedRow>> readPublishedRows(std::string_view text) {
  std::vector<PublishedRow> rows;
  std::vector<std::string_view> lines = split(text, '\n');
  if (lines.empty() || split(lines[0], ',').size() != columnCount)
    return rowError(1, "header", "the data file's header has changed");
  for (std::size_t c = 0; c < columnCount; ++c)
    if (split(lines[0], ',')[c] != columns[c])
      return rowError(1, columns[c], "the data file's header has changed");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int line = static_cast<int>(i + 1);
    if (lines[i].empty()) continue;
    const std::vector<std::string_view> f = split(lines[i], ',');
    if (f.size() != columnCount)
      return rowError(line, "row", "it has " + std::to_string(f.size()) + " fields");
    PublishedRow row{};
    row.line = line;
    row.designation = f[1];
    const std::optional<UnitFamily> family = familyNamed(f[2]);
    if (!family) return rowError(line, columns[2], "not a family of units");
    row.family = *family;
    double* dimensions[] = {&row.A, &row.C, &row.I, &row.K, &row.P};
    for (std::size_t d = 0; d < 5; ++d) {
      const std::optional<double> value = number(f[7 + d]);
      if (!value) return rowError(line, columns[7 + d], "not a number");
      *dimensions[d] = *value;
    }
    const std::vector<std::string_view> radii = split(f[12], ';');
    const std::vector<std::string_view> strokes = split(f[13], ';');
    if (radii.size() != strokes.size() || radii.size() > maximumCrankHoles)
      return rowError(line, columns[12], "one to five holes, each with its stroke");
    row.holeCount = static_cast<int>(radii.size());
    for (std::size_t h = 0; h < radii.size(); ++h) {
      const std::optional<double> r = number(radii[h]), s = number(strokes[h]);
      if (!r || !s) return rowError(line, columns[r ? 13 : 12], "not a number");
      row.crankRadii[h] = *r;
      row.publishedStrokes[h] = *s;
    }
    const std::optional<double> unbalance = number(f[14]), phase = number(f[15]);
    if (!unbalance) return rowError(line, columns[14], "not a number");
    if (!phase) return rowError(line, columns[15], "not a number");
    row.structuralUnbalance = *unbalance;
    row.phaseAngleDegrees = *phase;
    rows.push_back(row);
  }
  return rows;
}

double crankOffsetOf(const PublishedRow& row) { return row.phaseAngleDegrees; }

CatalogUnit catalogUnitOf(const PublishedRow& row) {
  CatalogUnit unit{};
  unit.designation = row.designation;
  unit.family = row.family;
  unit.A = row.A;
  unit.C = row.C;
  unit.I = row.I;
  unit.P = row.P;
  unit.K = row.K;
  unit.crankHoles = row.crankRadii;
  unit.publishedStrokes = row.publishedStrokes;
  unit.structuralUnbalance = row.structuralUnbalance;
  unit.crankOffsetDegrees = crankOffsetOf(row);
  unit.usualRotation = usualRotationOf(row.family);
  unit.source = UnitSource::publishedFile;
  return unit;
}

std::optional<std::string> reasonToLeaveOut(const PublishedRow& row) {
  const CatalogUnit unit = catalogUnitOf(row);
  for (int hole = 1; hole <= row.holeCount; ++hole) {
    const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole);
    if (!k.ok()) {
      if (k.error().message.find("full circle") != std::string::npos)
        return "hole " + std::to_string(hole) + ": the links cannot turn a full circle";
      return "hole " + std::to_string(hole) + ": " + k.error().message;
    }
    const double published = row.publishedStrokes[static_cast<std::size_t>(hole - 1)];
    const double stroke = k.value().stroke();
    const double off = (stroke - published) / published;
    if (std::fabs(off) > publishedStrokeTolerance) {
      char percent[16];
      std::snprintf(percent, sizeof percent, "%+.1f", 100 * off);
      return "hole " + std::to_string(hole) + ": the linkage gives " + inches(stroke) +
             " in against " + inches(published) + " in published (" + percent + " %)";
    }
  }
  if (const std::optional<UnitFlaw> flaw = flawOf(unit)) return flaw->message;
  return std::nullopt;
}

}  // namespace rodpump
