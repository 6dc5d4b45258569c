#include "units/unit_catalog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace rodpump {
namespace {

// clang-format off
constexpr CatalogUnit catalog[] = {
  // Guo, Lyons & Ghalambor, Petroleum Production Engineering, A Computer-Assisted Approach
  // (2007), Table 12.1 "Conventional Pumping Unit API Geometry Dimensions", p. 167.
  // designation       A      C      I      P       H      G     R1    R2    R3   B (lb) TF (in)  tau
  {"C-114D-133-54",   72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45,   0},
  {"C-80D-133-54",    72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45,   0},
  {"C-80D-119-54",    72,    64,    64,    74.5,  116,    41,  {24,   20,   16},  330,  26.45,   0},
  {"C-P57D-76-54",    64,    51,    51,    64,    103,    39,  {21,   16,   11},  105,  25.8,    0},
  {"C-P57D-89-54",    64,    51,    51,    64,    103,    39,  {21,   16,   11},  105,  25.8,    0},
  {"C-80D-133-48",    64,    64,    64,    74.5,  116,    41,  {24,   20,   16},  440,  23.51,   0},
  {"C-80D-109-48",    64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3,    0},
  {"C-57D-109-48",    64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3,    0},
  {"C-57D-95-48",     64,    56.05, 56,    65.63, 105,    37,  {21,   16,   11},  320,  23.3,    0},
  {"C-P57D-109-48",   57,    51,    51,    64,    103,    39,  {21,   16,   11},  180,  22.98,   0},
  {"C-P57D-95-48",    57,    51,    51,    64,    103,    39,  {21,   16,   11},  180,  22.98,   0},
  {"C-40D-76-48",     64,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},    0,  23.1,    0},
  {"C-P40D-76-48",    61,    47,    47,    56,     95,    39,  {18,   14,   10},  190,  22.92,   0},
  {"C-P57D-89-42",    51,    51,    51,    64,    103,    39,  {21,   16,   11},  280,  20.56,   0},
  {"C-P57D-76-42",    51,    51,    51,    64,    103,    39,  {21,   16,   11},  280,  20.56,   0},
  {"C-P40D-89-42",    53,    47,    47,    56,     95,    39,  {18,   14,   10},  280,  19.92,   0},
  {"C-P40D-76-42",    53,    47,    47,    56,     95,    39,  {18,   14,   10},  280,  19.92,   0},
  {"C-57D-89-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27,   0},
  {"C-57D-76-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27,   0},
  {"C-40D-89-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27,   0},
  {"C-40D-76-42",     56,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  150,  20.27,   0},
  {"C-40D-89-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37,   0},
  {"C-P40D-89-36",    47,    47,    47,    56,     95,    39,  {18,   14,   10},  375,  17.66,   0},
  {"C-25D-67-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37,   0},
  {"C-25D-56-36",     48,    48.17, 48,    57.5,   98.5,  37,  {18,   14,   10},  275,  17.37,   0},
  // The two 30 in units have two crank holes; the source gives R2 as 8 in for one and 9 in for
  // the other of the same linkage, and both are kept as printed.
  {"C-25D-67-30",     45,    36.22, 36,    49.5,   84.5,  31,  {12,    8,    0},  150,  14.53,   0},
  {"C-25D-53-30",     45,    36.22, 36,    49.5,   84.5,  31,  {12,    9,    0},  150,  14.53,   0},
};
// clang-format on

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

}  // namespace

LeverClass Designation::lever() const {
  return type == 'A' || type == 'M' ? LeverClass::classIII : LeverClass::classI;
}

Counterbalancing Designation::counterbalancing() const {
  return type == 'A' ? Counterbalancing::air : Counterbalancing::crank;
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
  if (fields[0].size() != 1 ||
      std::string_view("CABM").find(fields[0][0]) == std::string_view::npos)
    return designationError(text, "the type must be C, A, B or M");
  d.type = fields[0][0];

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

int CatalogUnit::holeCount() const {
  return static_cast<int>(
      std::count_if(crankHoles.begin(), crankHoles.end(), [](double r) { return r > 0; }));
}

std::span<const CatalogUnit> unitCatalog() { return catalog; }

UnitsOutcome<const CatalogUnit*> findUnit(std::string_view designation) {
  const std::string wanted = upper(designation);
  for (const CatalogUnit& unit : catalog)
    if (unit.designation == wanted) return &unit;
  const UnitsOutcome<Designation> parsed = parseDesignation(designation);
  if (!parsed.ok()) return parsed.error();
  return UnitsError{UnitsFault::unknownDesignation,
                    "no pumping unit " + std::string(designation) + " in the catalog"};
}

UnitsOutcome<UnitGeometry> geometryOf(const CatalogUnit& unit, int hole, Rotation rotation) {
  if (hole < 1 || hole > unit.holeCount())
    return UnitsError{UnitsFault::noSuchCrankHole,
                      std::string(unit.designation) + " has crank holes 1 to " +
                          std::to_string(unit.holeCount()) + ", not " + std::to_string(hole)};
  const Designation d = parseDesignation(unit.designation).value();
  UnitGeometry g;
  g.A = unit.A;
  g.C = unit.C;
  g.I = unit.I;
  g.P = unit.P;
  g.H = unit.H;
  g.G = unit.G;
  g.R = unit.crankHoles[hole - 1];
  g.lever = d.lever();
  g.rotation = rotation;
  g.counterbalancing = d.counterbalancing();
  g.crankOffset = unit.crankOffset;
  g.structuralUnbalance = unit.structuralUnbalance;
  return g;
}

UnitsOutcome<UnitKinematics> kinematicsOf(const CatalogUnit& unit, int hole, Rotation rotation) {
  const UnitsOutcome<UnitGeometry> g = geometryOf(unit, hole, rotation);
  if (!g.ok()) return g.error();
  return UnitKinematics::linkage(g.value());
}

std::vector<CatalogListing> catalogListing() {
  std::vector<CatalogListing> rows;
  rows.reserve(std::size(catalog));
  for (const CatalogUnit& unit : catalog) {
    const Designation d = parseDesignation(unit.designation).value();
    CatalogListing row{std::string(unit.designation),
                       d.lever(),
                       d.gearboxRating(),
                       d.structureRating(),
                       {},
                       {},
                       unit.structuralUnbalance,
                       unit.A,
                       unit.C,
                       unit.I,
                       unit.P,
                       unit.H,
                       unit.G};
    for (int hole = 1; hole <= unit.holeCount(); ++hole) {
      row.crankRadii[hole - 1] = unit.crankHoles[hole - 1];
      const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole);
      if (k.ok()) row.strokes[hole - 1] = k.value().stroke();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

UnitsOutcome<SurfaceUnit> surfaceUnitOf(std::string_view designation, int hole, Rotation rotation) {
  const UnitsOutcome<const CatalogUnit*> unit = findUnit(designation);
  if (!unit.ok()) return unit.error();
  const UnitsOutcome<UnitKinematics> k = kinematicsOf(*unit.value(), hole, rotation);
  if (!k.ok()) return k.error();
  const Designation d = parseDesignation(unit.value()->designation).value();
  return SurfaceUnit{std::string(unit.value()->designation), k.value(), d.gearboxRating(),
                     d.structureRating()};
}

}  // namespace rodpump
