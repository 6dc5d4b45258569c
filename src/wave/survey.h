#pragma once

#include <array>
#include <vector>

namespace rodpump {

// One station of a deviation survey.
struct SurveyStation {
  double measuredDepth;  // ft along the hole from the surface
  double inclination;    // degrees from vertical, 0 to 180
  double azimuth;        // degrees from north towards east
};

using Vector3 = std::array<double, 3>;  // north, east, down

// Where the hole is at one measured depth and how it bends there.
struct HolePoint {
  Vector3 position;   // ft from the wellhead: north, east and true vertical depth
  Vector3 tangent;    // unit vector down the hole
  Vector3 curvature;  // d tangent / d measured depth, 1/ft: towards the inside of the bend
};

// The hole of a survey by the minimum curvature method: between two stations the hole is the
// circular arc that leaves the upper one along its direction and reaches the lower one along
// its own (a straight line where the two directions agree).  Over an interval with dogleg
// angle beta, the displacement is the two stations' directions, each times dMD/2, scaled by the
// ratio factor RF = (2 / beta) tan(beta / 2).  A survey that starts below the surface is tied
// to the wellhead by a vertical hole down to its first station; below its last station the
// hole goes straight on.
class Hole {
 public:
  explicit Hole(std::vector<SurveyStation> stations);

  HolePoint at(double measuredDepth) const;
  double trueVerticalDepth(double measuredDepth) const { return at(measuredDepth).position[2]; }
  // Degrees from vertical at a measured depth.
  double inclination(double measuredDepth) const;
  // Dogleg severity of the interval ending at each station (the first: 0), degrees per 100 ft.
  std::vector<double> doglegSeverity() const;
  const std::vector<SurveyStation>& stations() const { return stations_; }
  double deepest() const { return stations_.back().measuredDepth; }

 private:
  std::vector<SurveyStation> stations_;
  std::vector<Vector3> tangent_;   // at each station
  std::vector<Vector3> position_;  // at each station
  std::vector<double> dogleg_;     // radians, of the interval ending at each station
};

}  // namespace rodpump
