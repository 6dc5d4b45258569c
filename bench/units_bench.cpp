#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "units/gearbox_torque.h"
#include "units/unit_catalog.h"

namespace rodpump {
namespace {

// A turn of the crank at every degree: position and torque factor of a catalog unit's linkage,
// what a wave model asks of the unit each step.
void BM_UnitLinkageTurn(benchmark::State& state) {
  const UnitKinematics unit = kinematicsOf(*findUnit("C-114D-133-54").value(), 1).value();
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < 360; ++i) {
      const double t = i * std::numbers::pi / 180;
      sum += unit.position(t) + unit.torqueFactor(t);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 360);
}
BENCHMARK(BM_UnitLinkageTurn);

// Balancing a card of 360 loads on the same unit.
void BM_UnitBalanceCard(benchmark::State& state) {
  const UnitKinematics unit = kinematicsOf(*findUnit("C-114D-133-54").value(), 1).value();
  std::vector<LoadAtAngle> card;
  for (int i = 0; i < 360; ++i) {
    const double t = i * std::numbers::pi / 180;
    card.push_back({t, 7000 + 3000 * std::tanh(unit.torqueFactor(t) / 5)});
  }
  for (auto _ : state) {
    UnitsOutcome<Counterbalance> balanced = balancedCounterbalance(unit, card);
    benchmark::DoNotOptimize(balanced);
  }
}
BENCHMARK(BM_UnitBalanceCard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rodpump
