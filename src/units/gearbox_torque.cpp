#include "units/gearbox_torque.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rodpump {
namespace {

// The counterbalance's torque per unit of counterbalance at theta: sin(theta + tau) for the
// cranks' weights, the torque factor for an air cylinder.
double counterbalanceArm(const UnitKinematics& unit, double theta) {
  if (unit.counterbalancing() == Counterbalancing::air) return unit.torqueFactor(theta);
  return std::sin(theta + unit.crankOffset());
}

}  // namespace

UnitsOutcome<Counterbalance> counterbalanceOf(const UnitKinematics& unit, double value) {
  if (!std::isfinite(value) || value < 0)
    return UnitsError{UnitsFault::negativeCounterbalance,
                      "the counterbalance must be 0 or more, not " + std::to_string(value)};
  return Counterbalance(unit.counterbalancing(), value);
}

double netTorque(const UnitKinematics& unit, const Counterbalance& counterbalance, double theta,
                 double load) {
  return unit.torqueFactor(theta) * (load - unit.structuralUnbalance()) -
         counterbalance.value() * counterbalanceArm(unit, theta);
}

double peakNetTorque(const UnitKinematics& unit, const Counterbalance& counterbalance,
                     std::span<const LoadAtAngle> card) {
  double peak = 0;
  for (const LoadAtAngle& p : card)
    peak = std::max(peak, std::abs(netTorque(unit, counterbalance, p.crankAngle, p.load)));
  return peak;
}

TorqueTerms torqueTermsOf(const UnitKinematics& unit, std::span<const LoadAtAngle> card) {
  TorqueTerms terms{std::vector<double>(card.size()), std::vector<double>(card.size())};
  for (std::size_t i = 0; i < card.size(); ++i) {
    terms.rods[i] =
        unit.torqueFactor(card[i].crankAngle) * (card[i].load - unit.structuralUnbalance());
    terms.arm[i] = counterbalanceArm(unit, card[i].crankAngle);
  }
  return terms;
}

UnitsOutcome<Counterbalance> balancedCounterbalance(const UnitKinematics& unit,
                                                    std::span<const LoadAtAngle> card) {
  return balancedCounterbalanceOfTerms(unit, torqueTermsOf(unit, card));
}

UnitsOutcome<Counterbalance> balancedCounterbalanceOfTerms(const UnitKinematics& unit,
                                                           const TorqueTerms& terms) {
  if (terms.rods.empty())
    return UnitsError{UnitsFault::emptyCard, "a card with no points cannot be balanced"};
  // The points still able to hold the peak somewhere in the bracket: all of them at first.
  std::vector<double> rods = terms.rods, arm = terms.arm;
  double largestRods = 0, largestArm = 0;
  bool finite = true;
  for (std::size_t i = 0; i < rods.size(); ++i) {
    largestRods = std::max(largestRods, std::abs(rods[i]));
    largestArm = std::max(largestArm, std::abs(arm[i]));
    finite = finite && std::isfinite(rods[i]) && std::isfinite(arm[i]);
  }
  // The search passes over the points some sixty times.  The largest of a set is the same
  // whichever way it is gathered, so four running maxima over interleaved points, which the
  // processor keeps going side by side, give the very peak that one would.
  const auto peak = [&](double c) {
    double p[4] = {0, 0, 0, 0};
    const std::size_t size = rods.size(), whole = size - size % 4;
    for (std::size_t i = 0; i < whole; i += 4)
      for (std::size_t j = 0; j < 4; ++j)
        p[j] = std::max(p[j], std::abs(rods[i + j] - c * arm[i + j]));
    for (std::size_t i = whole; i < size; ++i)
      p[0] = std::max(p[0], std::abs(rods[i] - c * arm[i]));
    return std::max(std::max(p[0], p[1]), std::max(p[2], p[3]));
  };
  if (largestArm == 0) return counterbalanceOf(unit, 0);
  // Beyond 2 max|rods| / max|arm| the peak is at least c max|arm| - max|rods| > peak(0).
  double low = 0, high = 2 * largestRods / largestArm;
  // Within the bracket a point's torque |rods - c arm| moves by at most max|arm| times its
  // width from its value at any c0 inside it, and so does the peak.  A point below the peak at
  // c0 by more than twice that can hold the peak nowhere in the bracket, nor in any bracket the
  // search narrows it to, and is dropped: the peak of the others is then the very figure the
  // whole card gives, as long as the margin also covers the rounding of each torque (a few
  // units in the last place of the largest torque the bracket allows, which a millionth of it
  // exceeds by far).  The search below takes the same steps as over every point, to the bit.
  const double margin = 1e-6 * (largestRods + high * largestArm);
  double prunedAt = 2 * (high - low);  // the bracket's width when last pruned
  const auto prune = [&](double c0, double peakAtC0) {
    const double width = high - low;
    if (!finite || width > prunedAt / 2) return;
    prunedAt = width;
    const double floor = peakAtC0 - largestArm * width - margin;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rods.size(); ++i) {
      if (std::abs(rods[i] - c0 * arm[i]) + std::abs(arm[i]) * width < floor) continue;
      rods[kept] = rods[i];
      arm[kept] = arm[i];
      ++kept;
    }
    rods.resize(kept);
    arm.resize(kept);
  };
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double a = high - ratio * (high - low), b = low + ratio * (high - low);
  double peakA = peak(a), peakB = peak(b);
  while (high - low > 1e-12 * std::max(high, 1.0)) {
    if (peakA <= peakB) {
      high = b;
      b = a, peakB = peakA;
      a = high - ratio * (high - low);
      peakA = peak(a);
      prune(a, peakA);
    } else {
      low = a;
      a = b, peakA = peakB;
      b = low + ratio * (high - low);
      peakB = peak(b);
      prune(b, peakB);
    }
  }
  const double best = peak(low) <= peak(high) ? low : high;
  return counterbalanceOf(unit, best);
}

double counterbalanceEffect(const UnitKinematics& unit, const Counterbalance& counterbalance) {
  if (counterbalance.kind() == Counterbalancing::air)
    return unit.structuralUnbalance() + counterbalance.value();
  const double quarter = std::numbers::pi / 2;
  return unit.structuralUnbalance() + counterbalance.value() *
                                          std::sin(quarter + unit.crankOffset()) /
                                          unit.torqueFactor(quarter);
}

UnitsOutcome<Counterbalance> counterbalanceOfEffect(const UnitKinematics& unit, double effect) {
  const double held = effect - unit.structuralUnbalance();
  if (unit.counterbalancing() == Counterbalancing::air) return counterbalanceOf(unit, held);
  const double quarter = std::numbers::pi / 2;
  return counterbalanceOf(
      unit, held * unit.torqueFactor(quarter) / std::sin(quarter + unit.crankOffset()));
}

}  // namespace rodpump
