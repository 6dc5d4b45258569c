#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/unit_kinematics.h"
#include "units/units_outcome.h"

namespace rodpump {

// An API unit designation such as C-228D-213-86: the type of unit (C conventional, B beam
// balanced, A air balanced, M front-mounted with phased cranks), the gearbox's peak torque
// rating in thousands of in-lb (D for a double-reduction gearbox), the structure's polished-rod
// load rating in hundreds of lb and the longest stroke in inches.  A letter before the gearbox
// rating, as some published rows carry (C-P57D-76-54), is kept as it stands.
struct Designation {
  char type = 'C';
  char gearboxPrefix = 0;  // 0 when there is none
  int gearboxThousands = 0;
  bool doubleReduction = false;
  int structureHundreds = 0;
  int stroke = 0;  // in

  double gearboxRating() const { return gearboxThousands * 1000.0; }    // in-lb
  double structureRating() const { return structureHundreds * 100.0; }  // lb
  LeverClass lever() const;
  Counterbalancing counterbalancing() const;
};

// Reads a designation in any case; fields are separated by single hyphens.
UnitsOutcome<Designation> parseDesignation(std::string_view text);

// One unit of the catalog: its published dimensions, in inches, and structural unbalance, lb.
struct CatalogUnit {
  std::string_view designation;
  double A, C, I, P, H, G;
  std::array<double, 3> crankHoles;  // R1 (longest stroke) to R3; 0 where the unit has no hole
  double structuralUnbalance;
  double publishedTorqueFactor;  // in, as the source lists it beside the dimensions
  double crankOffset;            // tau, radians; 0 for cranks that are not phased

  // Crank holes 1, 2, 3 as the unit has them.
  int holeCount() const;
};

// Every unit of the catalog, in the order of its sources.
std::span<const CatalogUnit> unitCatalog();

// The unit of that designation, in any case.
UnitsOutcome<const CatalogUnit*> findUnit(std::string_view designation);

// The unit's linkage with crank hole `hole` (1 to the unit's number of holes) turning as given.
UnitsOutcome<UnitGeometry> geometryOf(const CatalogUnit& unit, int hole,
                                      Rotation rotation = Rotation::clockwise);
UnitsOutcome<UnitKinematics> kinematicsOf(const CatalogUnit& unit, int hole,
                                          Rotation rotation = Rotation::clockwise);

// A catalog row as a list of units shows it: ratings in in-lb and lb, and each crank hole's
// stroke as the linkage gives it (empty for a hole the unit lacks).
struct CatalogListing {
  std::string designation;
  LeverClass lever;
  double gearboxRating;                             // in-lb
  double structureRating;                           // lb
  std::array<std::optional<double>, 3> strokes;     // in
  std::array<std::optional<double>, 3> crankRadii;  // in
  double structuralUnbalance;                       // lb
  double A, C, I, P, H, G;                          // in
};

std::vector<CatalogListing> catalogListing();

// A unit as a well has it: the linkage of the crank hole used and the ratings that judge its
// loads.  A layout outside the catalog has a label for a designation and no ratings.
struct SurfaceUnit {
  std::string designation;
  UnitKinematics kinematics;
  std::optional<double> gearboxRating;    // in-lb
  std::optional<double> structureRating;  // lb
};

// The catalog unit of that designation (any case) on crank hole `hole`, turning as given.
UnitsOutcome<SurfaceUnit> surfaceUnitOf(std::string_view designation, int hole,
                                        Rotation rotation = Rotation::clockwise);

}  // namespace rodpump
