#include "units/gearbox_torque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "unit_fixtures.h"

// Net gearbox torque at unit level: the balance that minimises its peak, the work it does over
// a stroke, the counterbalance effect, and the limits of the counterbalance.
namespace rodpump {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// A synthetic card of `points` loads over a turn of the crank: the fluid load picked up and let
// go smoothly as the rod turns up and down, and a ripple of the rod string's own vibration.
std::vector<LoadAtAngle> syntheticCard(const UnitKinematics& unit, int points = 1440) {
  const double peak = peakTorqueFactor(unit);
  std::vector<LoadAtAngle> card(points);
  for (int i = 0; i < points; ++i) {
    const double t = i * twoPi / points;
    const double pickup = std::tanh(unit.torqueFactor(t) / (0.2 * peak));
    card[i] = {t, 7000 + 3000 * pickup + 600 * std::sin(3 * t + 0.3)};
  }
  return card;
}

// Units the torque tests run on: catalog units of both ends of the table, both directions, the
// phased and air-balanced linkages, and simple harmonic motion.
std::vector<NamedUnit> torqueUnits() {
  std::vector<NamedUnit> units;
  for (const char* designation : {"C-114D-133-54", "C-40D-76-48", "C-25D-53-30"})
    for (Rotation rotation : {Rotation::clockwise, Rotation::counterclockwise})
      units.push_back({designation + std::string(rotation == Rotation::clockwise ? " cw" : " ccw"),
                       kinematicsOf(*findUnit(designation).value(), 1, rotation).value()});
  // Class III units of the catalog of both kinds, turned their usual way.
  for (const char* designation : {"M-640D-305-168", "A-640D-305-168", "M-228D-256-120"})
    units.push_back(
        {designation, kinematicsOf(*findUnit(designation).value(), 1, std::nullopt).value()});
  units.push_back({"phased", UnitKinematics::linkage(phasedFrontMountedLinkage()).value()});
  units.push_back({"air balanced", UnitKinematics::linkage(airBalancedLinkage()).value()});
  units.push_back({"simple harmonic", UnitKinematics::harmonic(64).value()});
  return units;
}

// The chosen counterbalance gives a peak net torque no larger than a counterbalance 1 % or 10 %
// either side of it, or none at all.
TEST(GearboxTorque, BalancedCounterbalanceMinimisesThePeak) {
  for (const NamedUnit& u : torqueUnits()) {
    SCOPED_TRACE(u.name);
    const std::vector<LoadAtAngle> card = syntheticCard(u.unit);
    const UnitsOutcome<Counterbalance> balanced = balancedCounterbalance(u.unit, card);
    ASSERT_TRUE(balanced.ok());
    const double best = balanced.value().value();
    ASSERT_GT(best, 0);
    const double peak = peakNetTorque(u.unit, balanced.value(), card);
    for (double factor : {0.0, 0.9, 0.99, 1.01, 1.1}) {
      const Counterbalance other = counterbalanceOf(u.unit, factor * best).value();
      EXPECT_LE(peak, peakNetTorque(u.unit, other, card) * (1 + 1e-12)) << "at " << factor;
    }
    // In balance the peak is reached at two points at least, one that more counterbalance
    // would lower and one that it would raise, so neither way brings the peak down.
    const Counterbalance more = counterbalanceOf(u.unit, best * (1 + 1e-9) + 1e-9).value();
    bool lowers = false, raises = false;
    for (const LoadAtAngle& p : card) {
      const double t = netTorque(u.unit, balanced.value(), p.crankAngle, p.load);
      if (std::abs(t) < peak * (1 - 1e-6)) continue;
      const double after = std::abs(netTorque(u.unit, more, p.crankAngle, p.load));
      (after < std::abs(t) ? lowers : raises) = true;
    }
    EXPECT_TRUE(lowers && raises);
  }
}

// The golden-section search for the balance as it reads plainly, every point at every step:
// the balance drops points that can no longer hold the peak, and must still take the very
// steps of this search, so land on the same counterbalance to the last bit.
double plainGoldenSectionBalance(const TorqueTerms& terms) {
  double largestRods = 0, largestArm = 0;
  for (std::size_t i = 0; i < terms.rods.size(); ++i) {
    largestRods = std::max(largestRods, std::abs(terms.rods[i]));
    largestArm = std::max(largestArm, std::abs(terms.arm[i]));
  }
  if (largestArm == 0) return 0;
  const auto peak = [&](double c) {
    double p = 0;
    for (std::size_t i = 0; i < terms.rods.size(); ++i)
      p = std::max(p, std::abs(terms.rods[i] - c * terms.arm[i]));
    return p;
  };
  double low = 0, high = 2 * largestRods / largestArm;
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double a = high - ratio * (high - low), b = low + ratio * (high - low);
  double peakA = peak(a), peakB = peak(b);
  while (high - low > 1e-12 * std::max(high, 1.0)) {
    if (peakA <= peakB) {
      high = b, b = a, peakB = peakA;
      a = high - ratio * (high - low);
      peakA = peak(a);
    } else {
      low = a, a = b, peakA = peakB;
      b = low + ratio * (high - low);
      peakB = peak(b);
    }
  }
  return peak(low) <= peak(high) ? low : high;
}

// Cards that test the dropping of points hardest: smooth ones, whose peak moves along the
// points as the bracket narrows; a constant load, where every point's torque crosses zero at
// nearly the same counterbalance, so the points differ by their rounding alone near the end; a
// card whose one spike holds the peak; and loads of coarse steps, many points tied exactly.
TEST(GearboxTorque, BalanceTakesTheStepsOfTheSearchOverEveryPoint) {
  for (const NamedUnit& u : torqueUnits()) {
    std::vector<std::pair<std::string, std::vector<LoadAtAngle>>> cards;
    cards.emplace_back("smooth", syntheticCard(u.unit));
    cards.emplace_back("few points", syntheticCard(u.unit, 7));
    std::vector<LoadAtAngle> constant, spike, steps;
    for (int i = 0; i < 720; ++i) {
      const double t = i * twoPi / 720;
      constant.push_back({t, 9000});
      spike.push_back({t, i == 200 ? 25000.0 : 8000 + 500 * std::sin(t)});
      steps.push_back({t, 6000 + 1000 * std::floor(4 * std::sin(t) + 4)});
    }
    cards.emplace_back("constant", constant);
    cards.emplace_back("spike", spike);
    cards.emplace_back("steps", steps);
    for (const auto& [name, card] : cards) {
      SCOPED_TRACE(u.name + ", " + name);
      const TorqueTerms terms = torqueTermsOf(u.unit, card);
      EXPECT_EQ(balancedCounterbalanceOfTerms(u.unit, terms).value().value(),
                plainGoldenSectionBalance(terms));
    }
  }
  // Terms of no unit's making: lines of every slope and sign, some crossing zero together.
  const UnitKinematics unit = UnitKinematics::harmonic(64).value();
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TorqueTerms terms;
    unsigned state = seed;
    const auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / (1u << 24) - 0.5;
    };
    for (int i = 0; i < 500; ++i) {
      const double arm = next();
      terms.arm.push_back(arm);
      terms.rods.push_back(i % 3 == 0 ? 40000 * arm : 20000 * next());
    }
    EXPECT_EQ(balancedCounterbalanceOfTerms(unit, terms).value().value(),
              plainGoldenSectionBalance(terms));
  }
}

// A constant load is balanced exactly: by simple harmonic motion with M = W S/2, by an air
// cylinder with F = W - B; either way no torque is left anywhere on the turn.
TEST(GearboxTorque, ConstantLoadIsBalancedToNoTorque) {
  const double W = 9000;
  for (const NamedUnit& u : torqueUnits()) {
    if (!u.unit.isHarmonic() && u.unit.counterbalancing() != Counterbalancing::air) continue;
    SCOPED_TRACE(u.name);
    std::vector<LoadAtAngle> card;
    for (int i = 0; i < 360; ++i) card.push_back({i * twoPi / 360, W});
    const Counterbalance balanced = balancedCounterbalance(u.unit, card).value();
    const double expected =
        u.unit.isHarmonic() ? W * u.unit.stroke() / 2 : W - u.unit.structuralUnbalance();
    EXPECT_NEAR(balanced.value(), expected, 1e-6 * expected);
    EXPECT_LT(peakNetTorque(u.unit, balanced, card), 1e-5 * W * u.unit.stroke());
    EXPECT_NEAR(counterbalanceEffect(u.unit, balanced), W, 1e-6 * W);
  }
}

// Energy: over a stroke the crank's work, the integral of T dtheta, is the polished rod's work,
// the integral of W dx; the counterbalance and the structural unbalance give back all they
// take.
TEST(GearboxTorque, CrankWorkEqualsPolishedRodWork) {
  for (const NamedUnit& u : torqueUnits()) {
    SCOPED_TRACE(u.name);
    const std::vector<LoadAtAngle> card = syntheticCard(u.unit);
    const Counterbalance balanced = balancedCounterbalance(u.unit, card).value();
    double crankWork = 0, rodWork = 0;
    for (std::size_t i = 0; i < card.size(); ++i) {
      const LoadAtAngle& a = card[i];
      LoadAtAngle b = card[(i + 1) % card.size()];
      if (i + 1 == card.size()) b.crankAngle += twoPi;
      const double torqueA = netTorque(u.unit, balanced, a.crankAngle, a.load);
      const double torqueB = netTorque(u.unit, balanced, b.crankAngle, b.load);
      crankWork += (torqueA + torqueB) / 2 * (b.crankAngle - a.crankAngle);
      rodWork +=
          (a.load + b.load) / 2 * (u.unit.position(b.crankAngle) - u.unit.position(a.crankAngle));
    }
    ASSERT_GT(rodWork, 0);
    EXPECT_NEAR(crankWork, rodWork, 0.005 * rodWork);
  }
}

// The sign of a phased unit's crank offset, settled by the balance: the counterweights set
// ahead of the crank pin by tau bring their torque's peak toward the torque factor's, so the
// unit in balance has a lower peak net torque than with the offset the other way, on every
// phased unit of the catalog, turned its usual way.
TEST(GearboxTorque, PhasedCounterweightsLowerTheBalancedPeak) {
  for (const CatalogUnit& unit : unitCatalog()) {
    if (unit.crankOffsetDegrees == 0) continue;
    SCOPED_TRACE(unit.designation);
    CatalogUnit turnedRound = unit;
    turnedRound.crankOffsetDegrees = -unit.crankOffsetDegrees;
    const UnitKinematics phased = kinematicsOf(unit, 1, std::nullopt).value();
    const UnitKinematics other = kinematicsOf(turnedRound, 1, std::nullopt).value();
    // The offset moves the counterweights, not the rod.
    ASSERT_EQ(phased.stroke(), other.stroke());
    const std::vector<LoadAtAngle> card = syntheticCard(phased);
    const double peak = peakNetTorque(phased, balancedCounterbalance(phased, card).value(), card);
    const double wrong = peakNetTorque(other, balancedCounterbalance(other, card).value(), card);
    EXPECT_LT(peak, wrong);
  }
}

// The counterbalance effect is the polished-rod load the counterbalance holds with the crank
// at 90 degrees; for simple harmonic motion, M / (S/2).
TEST(GearboxTorque, CounterbalanceEffectHoldsItsLoadAtNinetyDegrees) {
  for (const NamedUnit& u : torqueUnits()) {
    SCOPED_TRACE(u.name);
    const Counterbalance m = counterbalanceOf(u.unit, 400000).value();
    const double effect = counterbalanceEffect(u.unit, m);
    EXPECT_NEAR(netTorque(u.unit, m, 90 * degree, effect), 0, 1e-9 * m.value());
  }
  const UnitKinematics shm = UnitKinematics::harmonic(64).value();
  EXPECT_DOUBLE_EQ(counterbalanceEffect(shm, counterbalanceOf(shm, 320000).value()), 10000);
}

// A counterbalance given by its effect, as a well's records give it, has that effect; an effect
// below what the structure itself holds is refused.
TEST(GearboxTorque, CounterbalanceOfAnEffectHasThatEffect) {
  for (const NamedUnit& u : torqueUnits()) {
    SCOPED_TRACE(u.name);
    const double effect = 9000;
    const UnitsOutcome<Counterbalance> c = counterbalanceOfEffect(u.unit, effect);
    ASSERT_TRUE(c.ok()) << c.error().message;
    EXPECT_EQ(c.value().kind(), u.unit.counterbalancing());
    EXPECT_NEAR(counterbalanceEffect(u.unit, c.value()), effect, 1e-9 * effect);
    EXPECT_FALSE(counterbalanceOfEffect(u.unit, u.unit.structuralUnbalance() - 100).ok());
  }
}

// The net torque by its parts on a catalog unit: the rods through the torque factor less the
// structural unbalance, the cranks' weights through sin(theta + tau); with no counterbalance
// a load equal to B asks no torque at all.
TEST(GearboxTorque, NetTorqueByItsParts) {
  const UnitKinematics unit = kinematicsOf(*findUnit("C-114D-133-54").value(), 1).value();
  const Counterbalance none = counterbalanceOf(unit, 0).value();
  for (int i = 0; i < 360; i += 15)
    EXPECT_NEAR(netTorque(unit, none, i * degree, unit.structuralUnbalance()), 0, 1e-9);
  const Counterbalance m = counterbalanceOf(unit, 500000).value();
  // Crank at 12 and 6 o'clock the weights are straight above and below the crankshaft.
  EXPECT_NEAR(netTorque(unit, m, 0, 330), 0, 1e-6);
  EXPECT_NEAR(netTorque(unit, m, std::numbers::pi, 330), 0, 1e-6);
  EXPECT_NEAR(netTorque(unit, m, 90 * degree, 330), -500000, 1e-6);

  const UnitKinematics phased = UnitKinematics::linkage(phasedFrontMountedLinkage()).value();
  const Counterbalance mp = counterbalanceOf(phased, 500000).value();
  // The phased weights hang straight below the crankshaft where theta + tau is 0.
  ASSERT_NE(phased.crankOffset(), 0);
  EXPECT_NEAR(netTorque(phased, mp, -phased.crankOffset(), phased.structuralUnbalance()), 0, 1e-6);
}

// A negative or missing counterbalance and a card with no points are refused.
TEST(GearboxTorque, BadCounterbalanceAndEmptyCardAreRefused) {
  const UnitKinematics unit = UnitKinematics::harmonic(64).value();
  for (double value : {-1.0, -1e6, std::nan(""), double(INFINITY)}) {
    SCOPED_TRACE(value);
    const UnitsOutcome<Counterbalance> c = counterbalanceOf(unit, value);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().reason, UnitsFault::negativeCounterbalance);
    EXPECT_NE(c.error().message.find("counterbalance must be 0 or more"), std::string::npos);
  }
  EXPECT_TRUE(counterbalanceOf(unit, 0).ok());
  const UnitsOutcome<Counterbalance> empty = balancedCounterbalance(unit, {});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().reason, UnitsFault::emptyCard);
}

}  // namespace
}  // namespace rodpump
