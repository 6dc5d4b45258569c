#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "batch/unit_listing.h"
#include "search/pumping_units.h"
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

// The ratings of the whole catalog, every hole's linkage worked out: what a design run does once
// before its wells.
void BM_UnitCatalogRatings(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PumpingUnitRating> ratings = catalogUnitRatings();
    benchmark::DoNotOptimize(ratings);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(unitCatalog().size()));
}
BENCHMARK(BM_UnitCatalogRatings)->Unit(benchmark::kMicrosecond);

// The whole catalog's listing read back as a unit file: every row parsed, checked and put in
// the place of the catalog's unit.
void BM_UnitFileOfTheWholeCatalog(benchmark::State& state) {
  std::ostringstream listing, err;
  writeUnitCatalog(listing, err);
  const std::string text = listing.str();
  class Text : public ByteSource {
   public:
    explicit Text(const std::string& t) : t_(t) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
      const std::size_t n = t_.copy(buffer, capacity, at_);
      at_ += n;
      return n;
    }

   private:
    const std::string& t_;
    std::size_t at_ = 0;
  };
  for (auto _ : state) {
    UnitCatalog catalog;
    std::vector<std::string> replaced;
    Text source(text);
    if (readUnitFile(source, catalog, replaced)) state.SkipWithError("the listing did not read");
    benchmark::DoNotOptimize(catalog);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(unitCatalog().size()));
}
BENCHMARK(BM_UnitFileOfTheWholeCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rodpump
