// A catalog row's own arithmetic, with no table behind it: its designation, its family and
// its linkage.  The build's table generator uses it too, before the catalog exists.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "units/unit_catalog.h"

namespace rodpump {
namespace {

UnitsError designationError(std::string_view text, const std::string& why) {
  return {UnitsFault::badDesignation,
          "\"" + std::string(text) + "\" is not a unit designation: " + why};
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A whole number of one to five digits filling the field.
std::optional<int> wholeNumber(std::string_view field) {
  if (field.empty() || field.size() > 5) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || value <= 0) return std::nullopt;
  return value;
}

std::string inches(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

constexpr std::string_view unitTypes[] = {"C", "A", "B", "M", "RM", "LP"};

}  // namespace

LeverClass Designation::lever() const {
  return type == "A" || type == "M" ? LeverClass::classIII : LeverClass::classI;
}

Counterbalancing Designation::counterbalancing() const {
  return type == "A" ? Counterbalancing::air : Counterbalancing::crank;
}

UnitsOutcome<Designation> parseDesignation(std::string_view text) {
  const std::string s = upper(text);
  std::string_view fields[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = i < 3 ? s.find('-', start) : s.size();
    if (end == std::string::npos)
      return designationError(text, "it needs four fields separated by hyphens");
    fields[i] = std::string_view(s).substr(start, end - start);
    start = end + 1;
  }
  if (fields[3].find('-') != std::string_view::npos)
    return designationError(text, "it has more than four fields");

  Designation d;
  const auto type = std::find(std::begin(unitTypes), std::end(unitTypes), fields[0]);
  if (type == std::end(unitTypes))
    return designationError(text, "the type must be C, A, B, M, RM or LP");
  d.type = *type;

  std::string_view gearbox = fields[1];
  if (!gearbox.empty() && std::isalpha(static_cast<unsigned char>(gearbox.front()))) {
    d.gearboxPrefix = gearbox.front();
    gearbox.remove_prefix(1);
  }
  if (!gearbox.empty() && gearbox.back() == 'D') {
    d.doubleReduction = true;
    gearbox.remove_suffix(1);
  }
  const auto torque = wholeNumber(gearbox);
  const auto structure = wholeNumber(fields[2]);
  const auto stroke = wholeNumber(fields[3]);
  if (!torque) return designationError(text, "the gearbox rating must be a whole number");
  if (!structure) return designationError(text, "the structure rating must be a whole number");
  if (!stroke) return designationError(text, "the stroke must be a whole number of inches");
  d.gearboxThousands = *torque;
  d.structureHundreds = *structure;
  d.stroke = *stroke;
  return d;
}

std::string_view familyName(UnitFamily family) {
  switch (family) {
    case UnitFamily::conventional:
      return "conventional";
    case UnitFamily::phasedConventional:
      return "phased_conventional";
    case UnitFamily::lowProfile:
      return "low_profile";
    case UnitFamily::frontMounted:
      return "front_mounted";
    case UnitFamily::airBalanced:
      return "air_balanced";
  }
  return "conventional";
}

LeverClass leverOf(UnitFamily family) {
  return family == UnitFamily::frontMounted || family == UnitFamily::airBalanced
             ? LeverClass::classIII
             : LeverClass::classI;
}

UnitFamily familyOf(const Designation& d) {
  if (d.type == "M") return UnitFamily::frontMounted;
  if (d.type == "A") return UnitFamily::airBalanced;
  if (d.type == "RM") return UnitFamily::phasedConventional;
  if (d.type == "LP") return UnitFamily::lowProfile;
  return UnitFamily::conventional;
}

// Front-mounted and low-profile units are built to turn counterclockwise with the well to the
// right: that way their phased linkage takes more than half a turn for the upstroke and their
// counterweights, phased by tau, balance the rods best.  Phased conventional units do the same
// turning clockwise.  The others turn clockwise, as the program has always turned a
// conventional unit (an air-balanced unit's strokes are each within a degree of half a turn).
Rotation usualRotationOf(UnitFamily family) {
  return family == UnitFamily::frontMounted || family == UnitFamily::lowProfile
             ? Rotation::counterclockwise
             : Rotation::clockwise;
}

int CatalogUnit::holeCount() const {
  return static_cast<int>(
      std::count_if(crankHoles.begin(), crankHoles.end(), [](double r) { return r > 0; }));
}

double CatalogUnit::centreToCrankshaft() const { return K > 0 ? K : std::hypot(I, H - G); }

UnitsOutcome<UnitGeometry> geometryOf(const CatalogUnit& unit, int hole,
                                      std::optional<Rotation> rotation) {
  if (hole < 1 || hole > unit.holeCount())
    return UnitsError{UnitsFault::noSuchCrankHole,
                      std::string(unit.designation) + " has crank holes 1 to " +
                          std::to_string(unit.holeCount()) + ", not " + std::to_string(hole)};
  UnitGeometry g;
  g.A = unit.A;
  g.C = unit.C;
  g.I = unit.I;
  g.P = unit.P;
  if (unit.K > 0) {
    // Only the crankshaft's depth below the centre bearing matters to the linkage: it is
    // measured from the crankshaft.
    if (!(unit.K > unit.I))
      return UnitsError{UnitsFault::badGeometry, "pumping unit geometry: K must be longer than I"};
    g.H = std::sqrt(unit.K * unit.K - unit.I * unit.I);
    g.G = 0;
  } else {
    g.H = unit.H;
    g.G = unit.G;
  }
  g.R = unit.crankHoles[static_cast<std::size_t>(hole - 1)];
  g.lever = unit.lever();
  g.rotation = rotation.value_or(unit.usualRotation);
  g.counterbalancing =
      unit.family == UnitFamily::airBalanced ? Counterbalancing::air : Counterbalancing::crank;
  g.crankOffset = unit.crankOffsetDegrees * std::numbers::pi / 180;
  g.structuralUnbalance = unit.structuralUnbalance;
  return g;
}

UnitsOutcome<UnitKinematics> kinematicsOf(const CatalogUnit& unit, int hole,
                                          std::optional<Rotation> rotation) {
  const UnitsOutcome<UnitGeometry> g = geometryOf(unit, hole, rotation);
  if (!g.ok()) return g.error();
  return UnitKinematics::linkage(g.value());
}

std::optional<UnitFlaw> flawOf(const CatalogUnit& unit) {
  using Kind = UnitFlaw::Kind;
  const UnitsOutcome<Designation> d = parseDesignation(unit.designation);
  if (!d.ok()) return UnitFlaw{Kind::designation, 0, d.error().message};
  if (familyOf(d.value()) != unit.family)
    return UnitFlaw{Kind::designation, 0,
                    std::string(unit.designation) + " names a " +
                        std::string(familyName(familyOf(d.value()))) + " unit, not a " +
                        std::string(familyName(unit.family)) + " one"};
  if (unit.holeCount() == 0)
    return UnitFlaw{Kind::dimensions, 1, "the unit needs the crank radius of a hole"};
  for (int hole = 1; hole <= unit.holeCount(); ++hole) {
    if (!(unit.crankHoles[static_cast<std::size_t>(hole - 1)] > 0))
      return UnitFlaw{Kind::dimensions, hole, "the crank holes must follow one another from 1"};
    const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole);
    if (!k.ok()) {
      const bool turn = k.error().message.find("full circle") != std::string::npos;
      return UnitFlaw{turn ? Kind::cannotTurn : Kind::dimensions, turn ? hole : 0,
                      k.error().message};
    }
    if (hole == 1) {
      const double named = d.value().stroke, stroke = k.value().stroke();
      if (std::fabs(stroke - named) > strokeOffDesignation * named)
        return UnitFlaw{Kind::strokeOffDesignation, 1,
                        "the linkage's longest stroke, " + inches(stroke) +
                            " in, is more than 5 % from the " + std::to_string(d.value().stroke) +
                            " in that " + std::string(unit.designation) + " names"};
    }
  }
  return std::nullopt;
}

}  // namespace rodpump
