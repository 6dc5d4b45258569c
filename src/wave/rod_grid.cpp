#include "wave/rod_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

}  // namespace

std::vector<Taper> tapersOf(const RodStringData& rodString, float pumpDepth) {
  long double fractionSum = 0;
  for (float fraction : rodString.sizeFraction) fractionSum += fraction;
  std::vector<Taper> tapers;
  for (int i = 0; i < rodSizeCount; ++i) {
    const long double fraction = rodString.sizeFraction[i];
    if (fraction == 0) continue;
    const RodStringRow& row = straightRowOf(i);
    Taper t;
    t.sizeEighths = rodSizeEighths[i];
    const long double L = pumpDepth;
    t.length = static_cast<float>(fraction / fractionSum * L);
    t.weightPerFoot = row.Wr;
    const long double Er = row.Er;
    t.stiffness = static_cast<float>(12.0f / Er);
    const long double d = t.sizeEighths / 8.0f;
    t.area = static_cast<float>(std::numbers::pi_v<long double> / 4.0f * d * d);
    const long double EA = t.stiffness;
    const long double w = t.weightPerFoot;
    t.waveSpeed = static_cast<float>(std::sqrt(EA * gravity / w));
    tapers.push_back(t);
  }
  return tapers;
}

std::vector<int> cellsPerTaper(const std::vector<Taper>& tapers, int cells) {
  long double totalTravel = 0;
  for (const Taper& t : tapers) totalTravel += static_cast<long double>(t.length) / t.waveSpeed;
  std::vector<int> perTaper;
  for (const Taper& t : tapers) {
    const long double travel = static_cast<long double>(t.length) / t.waveSpeed;
    perTaper.push_back(std::max(2, static_cast<int>(std::lround(cells * travel / totalTravel))));
  }
  return perTaper;
}

float stableTimeStep(const std::vector<Taper>& tapers, const std::vector<int>& cells) {
  long double step = INFINITY;
  for (std::size_t k = 0; k < tapers.size(); ++k) {
    const long double L = tapers[k].length;
    const long double a = tapers[k].waveSpeed;
    step = std::min(step, L / cells[k] / a);
  }
  // Exactly at the limit the shortest wave on the grid neither grows nor decays in exact
  // arithmetic, and the rounding of the stored coefficients would let it grow; a hair below it
  // stays bounded.
  return static_cast<float>(step * 0.9999f);
}

RodGrid::RodGrid(const std::vector<Taper>& tapers, const std::vector<int>& cells, float timeStep,
                 float buoyancy, float damping)
    : timeStep_(timeStep), damping_(damping) {
  const long double dt = timeStep;
  const long double c = damping;
  const long double beta = c * dt / 2.0f;
  carry_ = static_cast<float>((1.0f - beta) / (1.0f + beta));
  perStepSquared_ = static_cast<float>(1.0f / (dt * dt));
  dampingPerTwoSteps_ = static_cast<float>(c / (2.0f * dt));
  const long double onePlusDamping = 1.0f + beta;

  // Segments top down, then each node gathers half of the segments on either side.
  std::vector<float> segmentMass;
  std::vector<float> segmentWeight;
  long double depth = 0;
  depth_.push_back(0);
  for (std::size_t k = 0; k < tapers.size(); ++k) {
    const Taper& t = tapers[k];
    taperTop_.push_back(static_cast<int>(stiffness_.size()));
    const long double L = t.length;
    const float dx = static_cast<float>(L / cells[k]);
    const long double cellLength = dx;
    const long double EA = t.stiffness;
    const long double w = t.weightPerFoot;
    const long double B = buoyancy;
    for (int j = 0; j < cells[k]; ++j) {
      stiffness_.push_back(static_cast<float>(EA / cellLength));
      segmentMass.push_back(static_cast<float>(w * cellLength / gravity));
      segmentWeight.push_back(static_cast<float>(B * w * cellLength));
      depth += cellLength;
      depth_.push_back(static_cast<float>(depth));
    }
  }
  const std::size_t segments = stiffness_.size();
  long double total = 0;
  for (std::size_t i = 0; i <= segments; ++i) {
    const long double above = i > 0 ? segmentMass[i - 1] : 0.0f;
    const long double below = i < segments ? segmentMass[i] : 0.0f;
    const long double weightAbove = i > 0 ? segmentWeight[i - 1] : 0.0f;
    const long double weightBelow = i < segments ? segmentWeight[i] : 0.0f;
    mass_.push_back(static_cast<float>(above / 2.0f + below / 2.0f));
    weight_.push_back(static_cast<float>(weightAbove / 2.0f + weightBelow / 2.0f));
    halfMassBelow_.push_back(static_cast<float>(below / 2.0f));
    halfWeightBelow_.push_back(static_cast<float>(weightBelow / 2.0f));
    const long double m = mass_.back();
    stepOverMass_.push_back(static_cast<float>(dt * dt / (m * onePlusDamping)));
    total += weight_.back();
  }
  totalWeight_ = static_cast<float>(total);
  stiffness_.push_back(0);  // no segment below the last node
  previous_.assign(mass_.size(), 0.0f);
  current_.assign(mass_.size(), 0.0f);
  next_.assign(mass_.size(), 0.0f);
}

void RodGrid::hangAtRest(Displacement topPosition, float bottomLoad) {
  const int last = bottomNode();
  // Tension of each segment: the load and every node weight below it.
  std::vector<float> tension(last);
  long double below = bottomLoad;
  below += weight_[last];
  for (int j = last - 1; j >= 0; --j) {
    tension[j] = static_cast<float>(below);
    below += weight_[j];
  }
  current_[0] = topPosition;
  for (int j = 0; j < last; ++j) {
    const long double u = current_[j];
    const long double T = tension[j];
    const long double k = stiffness_[j];
    current_[j + 1] = static_cast<Displacement>(u + T / k);
  }
  previous_ = current_;
  next_ = current_;
}

void RodGrid::stepInterior() {
  const Displacement* u = current_.data();
  const Displacement* back = previous_.data();
  Displacement* ahead = next_.data();
  const long double carry = carry_;
  long double tensionAbove = stiffness_[0] * (static_cast<long double>(u[1]) - u[0]);
  const int last = bottomNode();
  for (int i = 1; i < last; ++i) {
    const long double ui = u[i];
    const long double tensionBelow = stiffness_[i] * (static_cast<long double>(u[i + 1]) - ui);
    const long double force = (tensionBelow - tensionAbove) + weight_[i];
    ahead[i] = static_cast<Displacement>(ui + carry * (ui - back[i]) + stepOverMass_[i] * force);
    tensionAbove = tensionBelow;
  }
}

long double RodGrid::interiorSquaredTravel() const {
  long double sum = 0;
  for (int i = 1; i < bottomNode(); ++i) sum += squaredTravel(i);
  return sum;
}

BottomResponse RodGrid::bottomResponse() const {
  const int last = bottomNode();
  const long double u = current_[last];
  const long double tensionAbove =
      stiffness_[last - 1] * (u - static_cast<long double>(current_[last - 1]));
  const long double carry = carry_;
  const long double gain = stepOverMass_[last];
  const long double force = weight_[last] - tensionAbove;
  return {u + carry * (u - previous_[last]) + gain * force, gain};
}

void RodGrid::setEnds(Displacement topNext, Displacement bottomNext) {
  next_[0] = topNext;
  next_[bottomNode()] = bottomNext;
}

long double RodGrid::tensionBelow(int node) const {
  const long double u = current_[node];
  const long double back = previous_[node];
  const long double ahead = next_[node];
  const long double segment = stiffness_[node] * (static_cast<long double>(current_[node + 1]) - u);
  const long double acceleration = (ahead - 2.0f * u + back) * perStepSquared_;
  const long double dampingForce = (ahead - back) * dampingPerTwoSteps_;
  return segment + halfWeightBelow_[node] - halfMassBelow_[node] * (acceleration + dampingForce);
}

long double RodGrid::squaredTravel(int node) const {
  const long double travel = static_cast<long double>(next_[node]) - previous_[node];
  return mass_[node] * travel * travel;
}

void RodGrid::advance() {
  std::swap(previous_, current_);
  std::swap(current_, next_);
}

}  // namespace rodpump
