#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_reader.h"
#include "units/unit_catalog.h"

namespace rodpump {

// The columns of the unit listing, in order; a unit file has the same ones.
inline constexpr std::array<std::string_view, 26> unitListingColumns = {"designation",
                                                                        "class",
                                                                        "geometry",
                                                                        "rotation",
                                                                        "gearbox_rating",
                                                                        "structure_rating",
                                                                        "stroke_1",
                                                                        "stroke_2",
                                                                        "stroke_3",
                                                                        "stroke_4",
                                                                        "stroke_5",
                                                                        "structural_unbalance",
                                                                        "crank_offset",
                                                                        "A",
                                                                        "C",
                                                                        "I",
                                                                        "K",
                                                                        "P",
                                                                        "H",
                                                                        "G",
                                                                        "crank_radius_1",
                                                                        "crank_radius_2",
                                                                        "crank_radius_3",
                                                                        "crank_radius_4",
                                                                        "crank_radius_5",
                                                                        "source"};

// The pumping units rodpump knows, as CSV, so that a user can pick one by
// its designation and a script can read the catalog: a header, then one row
// per unit with its class, family, usual direction of rotation, ratings, the
// stroke of each crank hole as the linkage gives it, its structural
// unbalance, crank offset (tau, degrees, the counterweights ahead of the
// crank pin), dimensions and where its row comes from (textbook, textbook and
// data file, data file, unit file).  Returns 0, or 2 with the reason on
// `diagnostics` when `out` cannot be written.
int writeUnitCatalog(std::ostream& out, std::ostream& diagnostics);
// The same for a catalog that holds units of one's own.
int writeUnitCatalog(const UnitCatalog& catalog, std::ostream& out, std::ostream& diagnostics);

// What is wrong with a unit file, and where: the line (from 1) and the column's name (empty
// when the fault is the line's, not one field's).
struct UnitFileError {
  std::uint64_t line;
  std::string column;
  std::string message;
};

// Reads a file of units in the listing's columns (any order; a listing written by
// writeUnitCatalog reads back as it stands) into `catalog`.  Each unit is checked before any
// joins: a malformed field, links that cannot turn a full circle or a longest stroke more than
// 5 % from the designation's is an error naming its line and column, and the catalog is left
// as it was.  `replaced` gets the designation of each catalog unit a unit of the file took the
// place of.
std::optional<UnitFileError> readUnitFile(ByteSource& source, UnitCatalog& catalog,
                                          std::vector<std::string>& replaced);

// "line N, column X: why", or "line N: why".
std::string describe(const UnitFileError& error);

}  // namespace rodpump
