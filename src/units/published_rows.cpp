#include "units/published_units.h"

namespace rodpump {
namespace {

// Every row of units/data/pumping-units.csv, as the build read it.
constexpr PublishedRow rows[] = {
#include "published_rows.inc"
};

}  // namespace

std::span<const PublishedRow> publishedRows() { return rows; }

}  // namespace rodpump
