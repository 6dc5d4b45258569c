#pragma once

#include <vector>

#include "roddata/rod_string_data.h"
#include "wave/survey.h"

namespace rodpump {

// Gravity, ft/s^2: turns a weight per foot into a mass per foot.
inline constexpr double gravity = 32.174;

// Steel, lb/ft^3: the density that RP 11L's buoyancy factor 1 - 0.128 G stands for.
inline constexpr double steelDensity = 490;

// What a taper is made of: the material sets its weight, stiffness and how its loading is rated.
enum class RodKind {
  steel,       // API sucker rods (grades C, K, D, KD and the high-strength ones)
  sinkerBar,   // solid steel bars at the bottom of the string
  fiberglass,  // API 11C fiberglass rods
};

// One length of a single rod size, from the top of the string down.
struct Taper {
  int sizeEighths = 0;       // rod diameter, eighths of an inch (nearest)
  double length = 0;         // ft
  double weightPerFoot = 0;  // w in air, lb/ft
  double stiffness = 0;      // EA, lb
  double area = 0;           // cross-section, in^2
  double waveSpeed = 0;      // a = sqrt(EA g / w), ft/s
  double diameter = 0;       // in
  RodKind kind = RodKind::steel;
  // Minimum tensile strength of the rods' grade, psi, for their loading; 0: the case's.
  double tensileStrength = 0;
  double density = steelDensity;  // lb/ft^3, of what the rods displace: their buoyancy
};

// A steel taper of the RP 11L rod string table's size `sizeIndex` (into rodSizeEighths), `length`
// ft long: its weight and stiffness are those of that size's straight string.
Taper straightTaperOf(int sizeIndex, double length);

// The tapers of a string set at `pumpDepth` ft, largest size at the top.  Each size's share of
// the depth comes from the string's size fractions (scaled to add up to the whole depth, as a
// printed row may add up to 0.999); its weight and stiffness come from the straight string of
// that size in the rod string table (EA = 12 / Er).
std::vector<Taper> tapersOf(const RodStringData& rodString, double pumpDepth);

// Cells of each taper for about `cells` along the string, in proportion to each taper's wave
// travel time so that every taper runs close to its stability limit; at least two each.
std::vector<int> cellsPerTaper(const std::vector<Taper>& tapers, int cells);

// The longest stable time step, s: a dt / dx is at most 1 in every taper.
double stableTimeStep(const std::vector<Taper>& tapers, const std::vector<int>& cells);

// The free end of the string one step ahead: where the bottom node would go with no pump load,
// and how far one pound of pump load (pulling down) moves it further, both in ft down.
struct BottomResponse {
  double freePosition;
  double loadGain;
};

// The string as nodes joined by elastic segments, advanced by central differences in time:
//   m u'' = (tension below - tension above) + buoyant weight - c m u' (+ end forces),
// with u the downward displacement of a node, ft.  Each node carries half of each adjacent
// segment's mass and weight, so a taper joint is a node where the two sizes' tensions balance.
// Node 0 is the polished rod and the last node the plunger; their motion is set from outside.
class RodGrid {
 public:
  // `damping` is c, 1/s; `buoyancy` scales each foot of steel's weight in air to its weight in
  // the fluid (a taper of another density displaces the fluid in its own proportion).
  RodGrid(const std::vector<Taper>& tapers, const std::vector<int>& cells, double timeStep,
          double buoyancy, double damping);

  int nodeCount() const { return static_cast<int>(mass_.size()); }
  int bottomNode() const { return nodeCount() - 1; }
  double timeStep() const { return timeStep_; }
  // The node at the top of each taper, top taper first (node 0).
  const std::vector<int>& taperTopNodes() const { return taperTop_; }
  double nodeDepth(int node) const { return depth_[node]; }  // measured depth, ft

  // Displacements, ft down, one step ago, now, and (after stepInterior) one step ahead.
  double previous(int node) const { return previous_[node]; }
  double current(int node) const { return current_[node]; }
  double next(int node) const { return next_[node]; }

  // Sets the string at rest, hanging from node 0 at `topPosition` with `bottomLoad` lb pulling
  // its lower end down.
  // With `upwardAcceleration`, ft/s^2, the string is stretched as it is when the whole of it
  // accelerates with its top at that rate, as at the bottom of a slow stroke.
  void hangAtRest(double topPosition, double bottomLoad, double upwardAcceleration = 0);

  // Lays the string along `hole` from the wellhead, node by measured depth: each segment's
  // weight acts along the hole by the cosine of its inclination, and each node presses on the
  // tubing with the side load of a string in a curved hole,
  //   N = | T dt/ds + w (g - (g.t) t) |  per foot,
  // with T the rods' (effective) tension, t the hole's direction, dt/ds its curvature, w the
  // buoyant weight per foot and g the vertical: the soft-string model of torque and drag
  // (Johancsik, Friesen and Dawson, SPE 11380), which the dynamic rod-string models of deviated
  // wells take over cell by cell.  With `friction` mu above 0, the node's drag mu N dx opposes
  // its motion (dragStep).  The string is taken to touch the tubing all along; couplings,
  // guides and the tubing's own bending are not told apart.  Call before hangAtRest.
  void followHole(const Hole& hole, double friction);
  bool hasHole() const { return !sideCurvature_.empty(); }
  bool hasDrag() const { return friction_ > 0; }

  // Advances every node but the two ends.
  void stepInterior();

  // After stepInterior: the Coulomb drag of the tubing on every interior node over the step.
  // A node whose step would move it less than the drag can stop stays where it is (the rods
  // stick); one that moves is held back by the whole of it.  Returns the work the drag took
  // over the step, ft-lb, as the polished rod's work is tallied: force times half the travel
  // from one step ago to one step ahead.
  double dragStep();

  // The side load of every node now, lb per foot, each kept in `highest` where it is larger.
  void keepHighestSideLoads(std::vector<double>& highest) const;

  // The sum of m (u_next - u_prev)^2 over the nodes stepInterior advanced, slug ft^2, from
  // which the caller gets the step's damping loss.
  double interiorSquaredTravel() const;

  BottomResponse bottomResponse() const;

  // Sets the two ends one step ahead.
  void setEnds(double topNext, double bottomNext);

  // The tension just below `node`, lb, once the step ahead is set: the segment below it plus
  // the weight, inertia and damping of that segment's upper half.  At node 0 it is the
  // polished-rod load, at a taper's top node the load at the top of that taper.
  double tensionBelow(int node) const;

  // m (u_next - u_prev)^2 of one node, slug ft^2.
  double squaredTravel(int node) const;

  // Moves the whole string on by one step.
  void advance();

  // Buoyant weight of the string, lb.
  double buoyantWeight() const { return totalWeight_; }
  double damping() const { return damping_; }

 private:
  double sideLoad(int node) const;  // lb per foot, now

  double timeStep_;
  double damping_;
  double totalWeight_ = 0;
  // The step is u_next = u + carry (u - u_prev) + dt^2 / (m (1 + c dt/2)) force, with
  // carry = (1 - c dt/2) / (1 + c dt/2): the central differences of m u'' + c m u' = force,
  // written so that the rounding of the coefficients touches only the change of u, never u.
  double carry_;
  double perStepSquared_;             // 1 / dt^2
  double dampingPerTwoSteps_;         // c / (2 dt)
  std::vector<double> depth_;         // ft
  std::vector<double> stiffness_;     // segment below each node, EA / dx, lb/ft
  std::vector<double> mass_;          // node, slug
  std::vector<double> weight_;        // node, buoyant, lb
  std::vector<double> stepOverMass_;  // dt^2 / (m (1 + c dt/2)), ft/lb
  // The same times EA / dx of the segment below and above, and times the node's weight: what
  // the step of an interior node multiplies.  These and the displacements have one node of
  // padding past the bottom.
  std::vector<double> pullBelow_;
  std::vector<double> pullAbove_;
  std::vector<double> fallPerStep_;      // ft
  std::vector<double> halfMassBelow_;    // upper half of the segment below a node, slug
  std::vector<double> halfWeightBelow_;  // and its buoyant weight, lb
  std::vector<int> taperTop_;
  std::vector<double> previous_, current_, next_;
  // With a hole: of each node, N^2 = a T^2 + 2 b T + c with a = |dt/ds|^2,
  // b = w dt/ds . (g - (g.t) t) and c = w^2 |g - (g.t) t|^2 (lb/ft, 1/ft); and mu dx times the
  // node's step per pound, ft per lb/ft of side load.
  double friction_ = 0;
  std::vector<double> sideCurvature_, sideCross_, sideWeight_;
  std::vector<double> dragPerStep_;
};

}  // namespace rodpump
