#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/unit_kinematics.h"
#include "units/units_outcome.h"

namespace rodpump {

// An API unit designation such as C-228D-213-86: the type of unit (C conventional, B beam
// balanced, A air balanced, M front-mounted with phased cranks, RM conventional with phased
// cranks, LP low profile), the gearbox's peak torque rating in thousands of in-lb (D for a
// double-reduction gearbox), the structure's polished-rod load rating in hundreds of lb and the
// longest stroke in inches.  A letter before the gearbox rating, as some published rows carry
// (C-P57D-76-54), is kept as it stands.
struct Designation {
  std::string_view type = "C";  // one of C, A, B, M, RM, LP
  char gearboxPrefix = 0;       // 0 when there is none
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

// The kinds of beam unit the catalog holds.  Conventional, phased conventional and low-profile
// units are Class I levers; front-mounted and air-balanced units are Class III.
enum class UnitFamily { conventional, phasedConventional, lowProfile, frontMounted, airBalanced };

// The family's name as listings write it: conventional, phased_conventional, low_profile,
// front_mounted, air_balanced.
std::string_view familyName(UnitFamily family);
LeverClass leverOf(UnitFamily family);
// The family a designation's type letters name (C and B conventional, RM phased conventional,
// LP low profile, M front-mounted, A air balanced).
UnitFamily familyOf(const Designation& designation);
// The direction a unit of the family is built to turn, with the well to the right.
Rotation usualRotationOf(UnitFamily family);

// Where a unit's row comes from.
enum class UnitSource {
  textbook,         // the textbook's table of conventional units
  textbookAndFile,  // the textbook's row, with the holes and strokes of the published data file
  publishedFile,    // the published data file of beam units
  unitFile,         // a file of the user's own
};

inline constexpr int maximumCrankHoles = 5;

// One unit of the catalog: its published dimensions, in inches, and structural unbalance, lb.
// The crankshaft's place is given either by the heights H and G (the textbook) or by K, the
// distance from the centre bearing to the crankshaft, with I (the data file): the linkage
// needs only K and the angle it makes, and K = sqrt(I^2 + (H - G)^2).
struct CatalogUnit {
  std::string_view designation;
  UnitFamily family;
  double A, C, I, P;
  double H, G;                                       // 0 and 0 when the source gives K instead
  double K;                                          // 0 when the source gives H and G
  std::array<double, maximumCrankHoles> crankHoles;  // R1 (longest stroke) on; 0 where none
  // The stroke the source publishes for each hole, rounded as the source rounds it; 0 where it
  // publishes none (the textbook gives only the designation's stroke).
  std::array<double, maximumCrankHoles> publishedStrokes;
  double structuralUnbalance;
  double publishedTorqueFactor;  // in, at 90 degrees as the textbook lists it; 0 where none
  // tau, degrees: the counterweight arm ahead of the crank pin in the direction of rotation;
  // 0 for cranks that are not phased.
  double crankOffsetDegrees;
  Rotation usualRotation;  // the direction the unit is built to turn, with the well to the right
  UnitSource source;

  // Crank holes 1 to 5 as the unit has them.
  int holeCount() const;
  // Centre bearing to crankshaft, in.
  double centreToCrankshaft() const;
  LeverClass lever() const { return leverOf(family); }
};

// Every unit of the catalog, in the order of its sources.
std::span<const CatalogUnit> unitCatalog();

// The unit of that designation, in any case.
UnitsOutcome<const CatalogUnit*> findUnit(std::string_view designation);

// The unit's linkage with crank hole `hole` (1 to the unit's number of holes) turning as given
// (blank: the unit's usual direction).
UnitsOutcome<UnitGeometry> geometryOf(const CatalogUnit& unit, int hole,
                                      std::optional<Rotation> rotation = Rotation::clockwise);
UnitsOutcome<UnitKinematics> kinematicsOf(const CatalogUnit& unit, int hole,
                                          std::optional<Rotation> rotation = Rotation::clockwise);

// A catalog row as a list of units shows it: ratings in in-lb and lb, and each crank hole's
// stroke as the linkage gives it (empty for a hole the unit lacks).
struct CatalogListing {
  std::string designation;
  LeverClass lever;
  UnitFamily family;
  Rotation usualRotation;
  double gearboxRating;                                             // in-lb
  double structureRating;                                           // lb
  std::array<std::optional<double>, maximumCrankHoles> strokes;     // in
  std::array<std::optional<double>, maximumCrankHoles> crankRadii;  // in
  double structuralUnbalance;                                       // lb
  double crankOffsetDegrees;                                        // tau
  double A, C, I, K, P;                                             // in
  std::optional<double> H, G;  // in, where the source gives the heights
  UnitSource source;
};

CatalogListing listingOf(const CatalogUnit& unit);
std::vector<CatalogListing> catalogListing();

// A unit as a well has it: the linkage of the crank hole used and the ratings that judge its
// loads.  A layout outside the catalog has a label for a designation and no ratings.
struct SurfaceUnit {
  std::string designation;
  UnitKinematics kinematics;
  std::optional<double> gearboxRating;    // in-lb
  std::optional<double> structureRating;  // lb
};

// The catalog unit of that designation (any case) on crank hole `hole`, turning as given
// (blank: the unit's usual direction).
UnitsOutcome<SurfaceUnit> surfaceUnitOf(std::string_view designation, int hole,
                                        std::optional<Rotation> rotation = std::nullopt);
SurfaceUnit surfaceUnitOf(const CatalogUnit& unit, const UnitKinematics& kinematics);

// What is wrong with a unit's row, and where: a designation that does not read or names
// another family, a dimension that is no length, links that cannot turn a full circle with the
// crank in hole `hole`, or a longest stroke more than `strokeOffDesignation` away from the
// designation's stroke.
struct UnitFlaw {
  enum class Kind { designation, dimensions, cannotTurn, strokeOffDesignation } kind;
  int hole;  // 1 to 5 for a flaw of one hole, 0 otherwise
  std::string message;
};
inline constexpr double strokeOffDesignation = 0.05;
std::optional<UnitFlaw> flawOf(const CatalogUnit& unit);

// The catalog with units of one's own: a unit whose designation a catalog unit has takes that
// unit's place, any other joins the list at its end.  Its rows keep their places, so a pointer
// to one stays good for as long as the catalog lives and no unit is added.
class UnitCatalog {
 public:
  UnitCatalog();  // the built-in catalog

  // Adds the unit, its designation copied; fails with its flaw.  True when it replaced a unit.
  UnitsOutcome<bool> add(const CatalogUnit& unit);

  std::span<const CatalogUnit> units() const { return units_; }
  UnitsOutcome<const CatalogUnit*> find(std::string_view designation) const;
  UnitsOutcome<SurfaceUnit> surfaceUnit(std::string_view designation, int hole,
                                        std::optional<Rotation> rotation = std::nullopt) const;
  std::vector<CatalogListing> listing() const;
  // The units of one class (both when empty).
  std::vector<const CatalogUnit*> ofClass(std::optional<LeverClass> lever) const;

 private:
  std::vector<CatalogUnit> units_;
  // Heap strings never move, so the views in units_ stay good when the catalog is copied.
  std::vector<std::shared_ptr<const std::string>> names_;
};

}  // namespace rodpump
