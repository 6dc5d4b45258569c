#pragma once

#include <ostream>

namespace rodpump {

// The pumping units rodpump knows, as CSV, so that a user can pick one by
// its designation and a script can read the catalog: a header, then one row
// per unit with its class, ratings, the stroke of each crank hole as the
// linkage gives it, its structural unbalance and its dimensions.  Returns 0,
// or 2 with the reason on `diagnostics` when `out` cannot be written.
int writeUnitCatalog(std::ostream& out, std::ostream& diagnostics);

}  // namespace rodpump
