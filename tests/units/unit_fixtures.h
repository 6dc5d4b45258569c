#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "units/unit_catalog.h"
#include "units/unit_kinematics.h"

namespace rodpump {

constexpr double degree = std::numbers::pi / 180;

// A front-mounted Class III linkage laid out for the tests, not a unit of the catalog: the
// centre bearing at the rear of the beam, the equalizer 72 in ahead of the crankshaft, the
// pitman long enough to hold the beam level at mid-stroke and the cranks phased: the
// counterweight arm leads the crank pin by 24 degrees, so that the counterweights' torque,
// M sin(theta + tau), peaks at 66 degrees, near the torque factor's upstroke peak (84 degrees).
// Phased the other way it peaks at 114 degrees, and no moment balances the unit: its balanced
// peak torque comes out two to seven times the conventional unit's.
inline UnitGeometry phasedFrontMountedLinkage(Rotation rotation = Rotation::counterclockwise) {
  UnitGeometry g;
  g.A = 180;
  g.C = 120;
  g.I = 48;
  g.H = 200;
  g.G = 50;
  g.P = std::hypot(g.C - g.I, g.H - g.G);
  g.R = 40;
  g.lever = LeverClass::classIII;
  g.rotation = rotation;
  g.crankOffset = 24 * degree;
  g.structuralUnbalance = -1200;
  return g;
}

// The same linkage with an air cylinder in place of crank weights and no phasing.
inline UnitGeometry airBalancedLinkage(Rotation rotation = Rotation::counterclockwise) {
  UnitGeometry g = phasedFrontMountedLinkage(rotation);
  g.counterbalancing = Counterbalancing::air;
  g.crankOffset = 0;
  return g;
}

struct NamedUnit {
  std::string name;
  UnitKinematics unit;
};

// Every crank hole of every catalog unit in both directions of rotation, and the two Class III
// linkages above in both directions.
inline std::vector<NamedUnit> everyLinkage() {
  std::vector<NamedUnit> all;
  for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise}) {
    const std::string turn = rotation == Rotation::clockwise ? " cw" : " ccw";
    for (const CatalogUnit& unit : unitCatalog())
      for (int hole = 1; hole <= unit.holeCount(); ++hole)
        all.push_back({std::string(unit.designation) + " hole " + std::to_string(hole) + turn,
                       kinematicsOf(unit, hole, rotation).value()});
    all.push_back({"phased front-mounted" + turn,
                   UnitKinematics::linkage(phasedFrontMountedLinkage(rotation)).value()});
    all.push_back(
        {"air balanced" + turn, UnitKinematics::linkage(airBalancedLinkage(rotation)).value()});
  }
  return all;
}

// The largest torque factor over a turn of the crank, sampled every quarter degree.
inline double peakTorqueFactor(const UnitKinematics& unit) {
  double peak = 0;
  for (int i = 0; i < 1440; ++i) peak = std::max(peak, std::abs(unit.torqueFactor(i * degree / 4)));
  return peak;
}

}  // namespace rodpump
