#include "batch/unit_listing.h"

#include <cerrno>
#include <cstring>

#include "csv/csv_writer.h"
#include "units/unit_catalog.h"

namespace rodpump {

int writeUnitCatalog(std::ostream& out, std::ostream& diagnostics) {
  CsvWriter csv(out);
  for (const char* name : {"designation", "class", "gearbox_rating", "structure_rating", "stroke_1",
                           "stroke_2", "stroke_3", "structural_unbalance", "A", "C", "I", "P", "H",
                           "G", "crank_radius_1", "crank_radius_2", "crank_radius_3"})
    csv.text(name);
  csv.endRecord();
  // A hole the unit lacks leaves its stroke and radius empty.
  auto optional = [&csv](const std::optional<double>& value) {
    if (value)
      csv.number(static_cast<float>(*value));
    else
      csv.empty();
  };
  for (const CatalogListing& unit : catalogListing()) {
    csv.text(unit.designation);
    csv.text(unit.lever == LeverClass::classI ? "I" : "III");
    csv.number(static_cast<float>(unit.gearboxRating));
    csv.number(static_cast<float>(unit.structureRating));
    for (const std::optional<double>& stroke : unit.strokes) optional(stroke);
    csv.number(static_cast<float>(unit.structuralUnbalance));
    for (double dimension : {unit.A, unit.C, unit.I, unit.P, unit.H, unit.G})
      csv.number(static_cast<float>(dimension));
    for (const std::optional<double>& radius : unit.crankRadii) optional(radius);
    csv.endRecord();
  }
  errno = 0;
  if (csv.flush()) return 0;
  diagnostics << "rodpump: cannot write the unit catalog: "
              << (errno != 0 ? std::strerror(errno) : "write error") << '\n';
  return 2;
}

}  // namespace rodpump
