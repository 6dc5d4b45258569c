#include "units/unit_catalog.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace rodpump {
namespace {

// The textbook's units (Guo, Lyons & Ghalambor, Table 12.1; units/textbook_units.h), each with
// the published data file's holes and strokes where the file has it too, then every unit of
// that file (units/data/pumping-units.csv, its source named in the README beside it) whose
// linkage gives each hole's published stroke: the build writes the table from both.
constexpr CatalogUnit catalog[] = {
#include "catalog_rows.inc"
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

UnitsOutcome<const CatalogUnit*> findIn(std::span<const CatalogUnit> units,
                                        std::string_view designation) {
  const std::string wanted = upper(designation);
  for (const CatalogUnit& unit : units)
    if (unit.designation == wanted) return &unit;
  const UnitsOutcome<Designation> parsed = parseDesignation(designation);
  if (!parsed.ok()) return parsed.error();
  return UnitsError{UnitsFault::unknownDesignation,
                    "no pumping unit " + std::string(designation) + " in the catalog"};
}

UnitsOutcome<SurfaceUnit> surfaceUnitIn(std::span<const CatalogUnit> units,
                                        std::string_view designation, int hole,
                                        std::optional<Rotation> rotation) {
  const UnitsOutcome<const CatalogUnit*> unit = findIn(units, designation);
  if (!unit.ok()) return unit.error();
  const UnitsOutcome<UnitKinematics> k = kinematicsOf(*unit.value(), hole, rotation);
  if (!k.ok()) return k.error();
  return surfaceUnitOf(*unit.value(), k.value());
}

}  // namespace

std::span<const CatalogUnit> unitCatalog() { return catalog; }

UnitsOutcome<const CatalogUnit*> findUnit(std::string_view designation) {
  return findIn(catalog, designation);
}

CatalogListing listingOf(const CatalogUnit& unit) {
  const Designation d = parseDesignation(unit.designation).value();
  CatalogListing row{std::string(unit.designation),
                     unit.lever(),
                     unit.family,
                     unit.usualRotation,
                     d.gearboxRating(),
                     d.structureRating(),
                     {},
                     {},
                     unit.structuralUnbalance,
                     unit.crankOffsetDegrees,
                     unit.A,
                     unit.C,
                     unit.I,
                     unit.centreToCrankshaft(),
                     unit.P,
                     std::nullopt,
                     std::nullopt,
                     unit.source};
  if (unit.K == 0) row.H = unit.H, row.G = unit.G;
  for (int hole = 1; hole <= unit.holeCount(); ++hole) {
    const std::size_t h = static_cast<std::size_t>(hole - 1);
    row.crankRadii[h] = unit.crankHoles[h];
    const UnitsOutcome<UnitKinematics> k = kinematicsOf(unit, hole);
    if (k.ok()) row.strokes[h] = k.value().stroke();
  }
  return row;
}

std::vector<CatalogListing> catalogListing() { return UnitCatalog().listing(); }

SurfaceUnit surfaceUnitOf(const CatalogUnit& unit, const UnitKinematics& kinematics) {
  const Designation d = parseDesignation(unit.designation).value();
  return SurfaceUnit{std::string(unit.designation), kinematics, d.gearboxRating(),
                     d.structureRating()};
}

UnitsOutcome<SurfaceUnit> surfaceUnitOf(std::string_view designation, int hole,
                                        std::optional<Rotation> rotation) {
  return surfaceUnitIn(catalog, designation, hole, rotation);
}

UnitCatalog::UnitCatalog() : units_(std::begin(catalog), std::end(catalog)) {}

UnitsOutcome<bool> UnitCatalog::add(const CatalogUnit& unit) {
  if (const std::optional<UnitFlaw> flaw = flawOf(unit))
    return UnitsError{flaw->kind == UnitFlaw::Kind::designation ? UnitsFault::badDesignation
                                                                : UnitsFault::badGeometry,
                      flaw->message};
  names_.push_back(std::make_shared<const std::string>(upper(unit.designation)));
  CatalogUnit own = unit;
  own.designation = *names_.back();
  for (CatalogUnit& listed : units_)
    if (listed.designation == own.designation) {
      listed = own;
      return true;
    }
  units_.push_back(own);
  return false;
}

UnitsOutcome<const CatalogUnit*> UnitCatalog::find(std::string_view designation) const {
  return findIn(units_, designation);
}

UnitsOutcome<SurfaceUnit> UnitCatalog::surfaceUnit(std::string_view designation, int hole,
                                                   std::optional<Rotation> rotation) const {
  return surfaceUnitIn(units_, designation, hole, rotation);
}

std::vector<CatalogListing> UnitCatalog::listing() const {
  std::vector<CatalogListing> rows;
  rows.reserve(units_.size());
  for (const CatalogUnit& unit : units_) rows.push_back(listingOf(unit));
  return rows;
}

std::vector<const CatalogUnit*> UnitCatalog::ofClass(std::optional<LeverClass> lever) const {
  std::vector<const CatalogUnit*> chosen;
  for (const CatalogUnit& unit : units_)
    if (!lever || unit.lever() == *lever) chosen.push_back(&unit);
  return chosen;
}

}  // namespace rodpump
