#include "wave/rod_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "roddata/rod_string_table.h"

namespace rodpump {

namespace {

// The straight string of one size: the table row whose whole length is that size.
const RodStringRow& straightRowOf(int sizeIndex) {
  for (const RodStringRow& row : rodStringTable)
    if (row.anyPlunger && row.sizeFraction[sizeIndex] == 1.0f) return row;
  // Every size has its straight row; reaching here means the table lost one.
  std::abort();
}

// The step of `2 pairs` nodes, each on its own from the three arrays of displacements and its
// coefficients, with nothing carried from one node to the next and no array overlapping another,
// so that the compiler steps two nodes at a time; the even count leaves no odd node over.  A
// processor with 256-bit or 512-bit registers takes a clone that steps four or eight at a time,
// with the same operations in the same order (no clone fuses a multiply and an add, though the
// 512-bit instructions could), so the same figures.
#if defined(__GNUC__) && !defined(__clang__)
#define RODPUMP_WIDE_CLONES                                   \
  __attribute__((target_clones("avx512f", "avx2", "default"), \
                 optimize("vect-cost-model=dynamic", "fp-contract=off")))
#else
#define RODPUMP_WIDE_CLONES
#endif
RODPUMP_WIDE_CLONES void stepNodes(int pairs, double carry, const double* __restrict u,
                                   const double* __restrict back, double* __restrict ahead,
                                   const double* __restrict below, const double* __restrict above,
                                   const double* __restrict fall) {
  const int nodes = 2 * pairs;
  for (int i = 0; i < nodes; ++i)
    ahead[i] = u[i] + (carry * (u[i] - back[i]) +
                       ((below[i] * (u[i + 1] - u[i]) - above[i] * (u[i] - u[i - 1])) + fall[i]));
}

// The sum of m (u_next - u_prev)^2 over `nodes` nodes in four running sums over interleaved
// nodes, which the processor keeps going side by side (four lanes of one register in the wide
// clone, two of two in the narrow one); the total differs from one running sum only in its
// rounding, and each lane adds its nodes in the same order whichever clone runs.
RODPUMP_WIDE_CLONES double squaredTravels(int nodes, const double* __restrict m,
                                          const double* __restrict ahead,
                                          const double* __restrict back) {
  double sums[4] = {0, 0, 0, 0};
  int i = 0;
  for (; i + 3 < nodes; i += 4)
    for (int j = 0; j < 4; ++j) {
      const double travel = ahead[i + j] - back[i + j];
      sums[j] += m[i + j] * travel * travel;
    }
  for (; i < nodes; ++i) {
    const double travel = ahead[i] - back[i];
    sums[0] += m[i] * travel * travel;
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

}  // namespace

std::vector<Taper> tapersOf(const RodStringData& rodString, double pumpDepth) {
  double fractionSum = 0;
  for (float fraction : rodString.sizeFraction) fractionSum += fraction;
  std::vector<Taper> tapers;
  for (int i = 0; i < rodSizeCount; ++i) {
    const double fraction = rodString.sizeFraction[i];
    if (fraction == 0) continue;
    tapers.push_back(straightTaperOf(i, fraction / fractionSum * pumpDepth));
  }
  return tapers;
}

Taper straightTaperOf(int sizeIndex, double length) {
  const RodStringRow& row = straightRowOf(sizeIndex);
  Taper t;
  t.sizeEighths = rodSizeEighths[sizeIndex];
  t.length = length;
  t.weightPerFoot = row.Wr;
  t.stiffness = 12 / static_cast<double>(row.Er);
  const double d = t.sizeEighths / 8.0;
  t.diameter = d;
  t.area = std::numbers::pi / 4 * d * d;
  t.waveSpeed = std::sqrt(t.stiffness * gravity / t.weightPerFoot);
  return t;
}

std::vector<int> cellsPerTaper(const std::vector<Taper>& tapers, int cells) {
  double totalTravel = 0;
  for (const Taper& t : tapers) totalTravel += t.length / t.waveSpeed;
  std::vector<int> perTaper;
  for (const Taper& t : tapers) {
    const double travel = t.length / t.waveSpeed;
    perTaper.push_back(std::max(2, static_cast<int>(std::lround(cells * travel / totalTravel))));
  }
  return perTaper;
}

double stableTimeStep(const std::vector<Taper>& tapers, const std::vector<int>& cells) {
  double step = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < tapers.size(); ++k)
    step = std::min(step, tapers[k].length / cells[k] / tapers[k].waveSpeed);
  // Exactly at the limit the shortest wave on the grid neither grows nor decays in exact
  // arithmetic, and the rounding of the coefficients would let it grow; a hair below it stays
  // bounded.
  return step * 0.9999;
}

RodGrid::RodGrid(const std::vector<Taper>& tapers, const std::vector<int>& cells, double timeStep,
                 double buoyancy, double damping)
    : timeStep_(timeStep), damping_(damping) {
  const double dt = timeStep;
  const double beta = damping * dt / 2;
  carry_ = (1 - beta) / (1 + beta);
  perStepSquared_ = 1 / (dt * dt);
  dampingPerTwoSteps_ = damping / (2 * dt);

  // Segments top down, then each node gathers half of the segments on either side.
  std::vector<double> segmentMass;
  std::vector<double> segmentWeight;
  double depth = 0;
  depth_.push_back(0);
  for (std::size_t k = 0; k < tapers.size(); ++k) {
    const Taper& t = tapers[k];
    taperTop_.push_back(static_cast<int>(stiffness_.size()));
    const double dx = t.length / cells[k];
    const double floated =
        t.density == steelDensity ? buoyancy : 1 - (1 - buoyancy) * steelDensity / t.density;
    for (int j = 0; j < cells[k]; ++j) {
      stiffness_.push_back(t.stiffness / dx);
      segmentMass.push_back(t.weightPerFoot * dx / gravity);
      segmentWeight.push_back(floated * t.weightPerFoot * dx);
      depth += dx;
      depth_.push_back(depth);
    }
  }
  const std::size_t segments = stiffness_.size();
  double total = 0;
  for (std::size_t i = 0; i <= segments; ++i) {
    const double above = i > 0 ? segmentMass[i - 1] : 0;
    const double below = i < segments ? segmentMass[i] : 0;
    const double weightAbove = i > 0 ? segmentWeight[i - 1] : 0;
    const double weightBelow = i < segments ? segmentWeight[i] : 0;
    mass_.push_back(above / 2 + below / 2);
    weight_.push_back(weightAbove / 2 + weightBelow / 2);
    halfMassBelow_.push_back(below / 2);
    halfWeightBelow_.push_back(weightBelow / 2);
    stepOverMass_.push_back(dt * dt / (mass_.back() * (1 + beta)));
    total += weight_.back();
  }
  totalWeight_ = total;
  stiffness_.push_back(0);  // no segment below the last node
  for (std::size_t i = 0; i <= segments; ++i) {
    pullBelow_.push_back(stepOverMass_[i] * stiffness_[i]);
    pullAbove_.push_back(i > 0 ? stepOverMass_[i] * stiffness_[i - 1] : 0);
    fallPerStep_.push_back(stepOverMass_[i] * weight_[i]);
  }
  // One node of padding past the bottom, for a step of the nodes in pairs.
  pullBelow_.push_back(0);
  pullAbove_.push_back(0);
  fallPerStep_.push_back(0);
  previous_.assign(mass_.size() + 1, 0);
  current_.assign(mass_.size() + 1, 0);
  next_.assign(mass_.size() + 1, 0);
}

void RodGrid::hangAtRest(double topPosition, double bottomLoad, double upwardAcceleration) {
  const int last = bottomNode();
  // Tension of each segment: the load and every node weight below it, and the force that
  // accelerates those nodes with the top.
  std::vector<double> tension(last);
  double below = bottomLoad + weight_[last] + mass_[last] * upwardAcceleration;
  for (int j = last - 1; j >= 0; --j) {
    tension[j] = below;
    below += weight_[j] + mass_[j] * upwardAcceleration;
  }
  current_[0] = topPosition;
  for (int j = 0; j < last; ++j) current_[j + 1] = current_[j] + tension[j] / stiffness_[j];
  previous_ = current_;
  next_ = current_;
}

void RodGrid::followHole(const Hole& hole, double friction) {
  friction_ = friction;
  const int last = bottomNode();
  sideCurvature_.assign(last + 1, 0);
  sideCross_.assign(last + 1, 0);
  sideWeight_.assign(last + 1, 0);
  dragPerStep_.assign(last + 1, 0);
  for (int i = 0; i <= last; ++i) {
    const double above = i > 0 ? depth_[i] - depth_[i - 1] : 0;
    const double below = i < last ? depth_[i + 1] - depth_[i] : 0;
    const double dx = (above + below) / 2;
    // The node's buoyant weight per foot, whose share off the hole's line presses across it.
    const double w = weight_[i] / dx;
    // The curvature and the vertical's share across the hole, averaged over the node's length
    // of string: a survey's curvature steps at its stations, and a node straddling one bends
    // by the part of it that lies in each interval, so that the drag's sum along the string
    // does not move by a cell's share of each step as the grid is refined.
    Vector3 k = {0, 0, 0}, across = {0, 0, 0};
    constexpr int samples = 16;
    for (int j = 0; j < samples; ++j) {
      const double at = depth_[i] - above / 2 + (above + below) / 2 * (j + 0.5) / samples;
      const HolePoint p = hole.at(at);
      const Vector3& t = p.tangent;
      const Vector3 off = {-t[2] * t[0], -t[2] * t[1], 1 - t[2] * t[2]};
      for (int d = 0; d < 3; ++d) {
        k[d] += p.curvature[d] / samples;
        across[d] += off[d] / samples;
      }
    }
    sideCurvature_[i] = k[0] * k[0] + k[1] * k[1] + k[2] * k[2];
    sideCross_[i] = w * (k[0] * across[0] + k[1] * across[1] + k[2] * across[2]);
    sideWeight_[i] =
        w * w * (across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    dragPerStep_[i] = friction * dx * stepOverMass_[i];
  }
  // Each segment's weight along the hole, by the inclination at its middle.
  for (int j = 0; j < last; ++j)
    halfWeightBelow_[j] *= hole.at((depth_[j] + depth_[j + 1]) / 2).tangent[2];
  double total = 0;
  for (int i = 0; i <= last; ++i) {
    weight_[i] = (i > 0 ? halfWeightBelow_[i - 1] : 0) + halfWeightBelow_[i];
    fallPerStep_[i] = stepOverMass_[i] * weight_[i];
    total += weight_[i];
  }
  totalWeight_ = total;
}

void RodGrid::stepInterior() {
  // The interior nodes in pairs: when their count is odd the bottom node is stepped too (reading
  // the padding past it), and the pump's step then takes its place.
  const int pairs = bottomNode() / 2;
  stepNodes(pairs, carry_, current_.data() + 1, previous_.data() + 1, next_.data() + 1,
            pullBelow_.data() + 1, pullAbove_.data() + 1, fallPerStep_.data() + 1);
}

double RodGrid::interiorSquaredTravel() const {
  return squaredTravels(bottomNode() - 1, mass_.data() + 1, next_.data() + 1, previous_.data() + 1);
}

BottomResponse RodGrid::bottomResponse() const {
  const int last = bottomNode();
  const double u = current_[last];
  const double tensionAbove = stiffness_[last - 1] * (u - current_[last - 1]);
  const double gain = stepOverMass_[last];
  const double force = weight_[last] - tensionAbove;
  return {u + carry_ * (u - previous_[last]) + gain * force, gain};
}

void RodGrid::setEnds(double topNext, double bottomNext) {
  next_[0] = topNext;
  next_[bottomNode()] = bottomNext;
}

double RodGrid::tensionBelow(int node) const {
  const double u = current_[node];
  const double back = previous_[node];
  const double ahead = next_[node];
  const double segment = stiffness_[node] * (current_[node + 1] - u);
  const double acceleration = (ahead - 2 * u + back) * perStepSquared_;
  const double dampingForce = (ahead - back) * dampingPerTwoSteps_;
  return segment + halfWeightBelow_[node] - halfMassBelow_[node] * (acceleration + dampingForce);
}

double RodGrid::dragStep() {
  const int last = bottomNode();
  double work = 0;
  for (int i = 1; i < last; ++i) {
    const double reach = dragPerStep_[i] * sideLoad(i);
    if (reach == 0) continue;
    const double trial = next_[i] - current_[i];
    const double moved = std::fabs(trial) > reach ? trial - std::copysign(reach, trial) : 0.0;
    next_[i] = current_[i] + moved;
    // The force the drag put on the node, lb down, from how far it held the node back.
    const double force = (moved - trial) / stepOverMass_[i];
    work -= force * (next_[i] - previous_[i]) / 2;
  }
  return work;
}

double RodGrid::sideLoad(int i) const {
  const int last = bottomNode();
  const double above = i > 0 ? stiffness_[i - 1] * (current_[i] - current_[i - 1]) : 0;
  const double below = i < last ? stiffness_[i] * (current_[i + 1] - current_[i]) : 0;
  const double tension = i == 0 ? below : i == last ? above : (above + below) / 2;
  const double squared =
      (sideCurvature_[i] * tension + 2 * sideCross_[i]) * tension + sideWeight_[i];
  return std::sqrt(std::max(0.0, squared));
}

void RodGrid::keepHighestSideLoads(std::vector<double>& highest) const {
  highest.resize(mass_.size(), 0);
  for (int i = 0; i <= bottomNode(); ++i) highest[i] = std::max(highest[i], sideLoad(i));
}

double RodGrid::squaredTravel(int node) const {
  const double travel = next_[node] - previous_[node];
  return mass_[node] * travel * travel;
}

void RodGrid::advance() {
  std::swap(previous_, current_);
  std::swap(current_, next_);
}

}  // namespace rodpump
