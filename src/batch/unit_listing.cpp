#include "batch/unit_listing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "csv/csv_writer.h"
#include "units/unit_catalog.h"

namespace rodpump {

namespace {

std::string exactFigure(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::string_view sourceName(UnitSource source) {
  switch (source) {
    case UnitSource::textbook:
      return "textbook";
    case UnitSource::textbookAndFile:
      return "textbook and data file";
    case UnitSource::publishedFile:
      return "data file";
    case UnitSource::unitFile:
      return "unit file";
  }
  return "";
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<double> numberIn(std::string_view field) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// One row of a unit file, field by field, each fault named by its column.
class UnitRow {
 public:
  UnitRow(const CsvRecord& record, const std::array<int, unitListingColumns.size()>& at,
          std::uint64_t line)
      : record_(record), at_(at), line_(line) {}

  std::string_view field(std::string_view column) const {
    const int i = at_[index(column)];
    return i < 0 || static_cast<std::size_t>(i) >= record_.size()
               ? std::string_view()
               : trimmed(record_[static_cast<std::size_t>(i)]);
  }
  bool blank(std::string_view column) const { return field(column).empty(); }

  // A number, or nothing when blank; a field that is not a number, or not above `above`, is
  // an error.
  std::optional<double> number(std::string_view column, std::optional<double> above,
                               std::optional<UnitFileError>& error) const {
    const std::string_view text = field(column);
    if (text.empty()) return std::nullopt;
    const std::optional<double> value = numberIn(text);
    if (!value)
      error = fault(column, "\"" + std::string(text) + "\" is not a number");
    else if (above && !(*value > *above))
      error = fault(column, "must be above " + exactFigure(*above));
    return value;
  }

  UnitFileError fault(std::string_view column, std::string message) const {
    return {line_, std::string(column), std::move(message)};
  }

 private:
  static std::size_t index(std::string_view column) {
    return static_cast<std::size_t>(
        std::find(unitListingColumns.begin(), unitListingColumns.end(), column) -
        unitListingColumns.begin());
  }
  const CsvRecord& record_;
  const std::array<int, unitListingColumns.size()>& at_;
  std::uint64_t line_;
};

const char* const holeColumns[2][maximumCrankHoles] = {
    {"crank_radius_1", "crank_radius_2", "crank_radius_3", "crank_radius_4", "crank_radius_5"},
    {"stroke_1", "stroke_2", "stroke_3", "stroke_4", "stroke_5"}};

// The unit of one row, or the first fault of the row.
std::optional<UnitFileError> unitOfRow(const UnitRow& row, std::string& name, CatalogUnit& unit) {
  std::optional<UnitFileError> error;
  name = std::string(row.field("designation"));
  if (name.empty()) return row.fault("designation", "a unit needs its designation");
  const UnitsOutcome<Designation> d = parseDesignation(name);
  if (!d.ok()) return row.fault("designation", d.error().message);
  unit = CatalogUnit{};
  unit.family = familyOf(d.value());
  if (const std::string_view family = row.field("geometry"); !family.empty()) {
    bool known = false;
    for (UnitFamily f : {UnitFamily::conventional, UnitFamily::phasedConventional,
                         UnitFamily::lowProfile, UnitFamily::frontMounted, UnitFamily::airBalanced})
      if (sameIgnoringCase(family, familyName(f))) known = true, unit.family = f;
    if (!known)
      return row.fault("geometry",
                       "\"" + std::string(family) +
                           "\" is none of conventional, phased_conventional, low_profile, "
                           "front_mounted, air_balanced");
    if (unit.family != familyOf(d.value()))
      return row.fault("geometry",
                       name + " names a " + std::string(familyName(familyOf(d.value()))) + " unit");
  }
  if (const std::string_view lever = row.field("class"); !lever.empty()) {
    const std::string_view expected = leverOf(unit.family) == LeverClass::classI ? "I" : "III";
    if (lever != expected)
      return row.fault("class", name + " is a Class " + std::string(expected) + " unit");
  }
  unit.usualRotation = usualRotationOf(unit.family);
  if (const std::string_view turn = row.field("rotation"); !turn.empty()) {
    if (sameIgnoringCase(turn, "clockwise"))
      unit.usualRotation = Rotation::clockwise;
    else if (sameIgnoringCase(turn, "counterclockwise"))
      unit.usualRotation = Rotation::counterclockwise;
    else
      return row.fault("rotation",
                       "clockwise or counterclockwise, not \"" + std::string(turn) + "\"");
  }
  for (auto [column, rating] : {std::pair{"gearbox_rating", d.value().gearboxRating()},
                                std::pair{"structure_rating", d.value().structureRating()}}) {
    const std::optional<double> given = row.number(column, std::nullopt, error);
    if (error) return error;
    if (given && *given != rating)
      return row.fault(column,
                       name + " names " + exactFigure(rating) + ", not " + exactFigure(*given));
  }
  struct Length {
    const char* column;
    double* value;
    bool required;
  };
  for (const Length& l : {Length{"A", &unit.A, true}, Length{"C", &unit.C, true},
                          Length{"I", &unit.I, true}, Length{"P", &unit.P, true}}) {
    const std::optional<double> v = row.number(l.column, 0.0, error);
    if (error) return error;
    if (!v) return row.fault(l.column, "a unit needs its " + std::string(l.column));
    *l.value = *v;
  }
  const std::optional<double> H = row.number("H", std::nullopt, error);
  if (error) return error;
  const std::optional<double> G = row.number("G", std::nullopt, error);
  if (error) return error;
  const std::optional<double> K = row.number("K", 0.0, error);
  if (error) return error;
  if (H && G) {
    // The heights place the crankshaft exactly; a K beside them must be theirs.
    unit.H = *H, unit.G = *G;
    if (K && std::fabs(*K - std::hypot(unit.I, *H - *G)) > 1e-6 * *K)
      return row.fault("K", "K must be the distance the heights H and G and I give, " +
                                exactFigure(std::hypot(unit.I, *H - *G)));
  } else if (H || G) {
    return row.fault(H ? "G" : "H", "H and G go together (or give K alone)");
  } else if (K) {
    if (!(*K > unit.I))
      return row.fault("K", "K, the centre bearing to the crankshaft, must be longer than I");
    unit.K = *K;
  } else {
    return row.fault("K", "a unit needs K, or the heights H and G");
  }
  for (auto [column, value] : {std::pair{"structural_unbalance", &unit.structuralUnbalance},
                               std::pair{"crank_offset", &unit.crankOffsetDegrees}}) {
    const std::optional<double> v = row.number(column, std::nullopt, error);
    if (error) return error;
    *value = v.value_or(0);
  }
  if (std::fabs(unit.crankOffsetDegrees) >= 180)
    return row.fault("crank_offset", "between -180 and 180 degrees");
  int holes = 0;
  for (int h = 0; h < maximumCrankHoles; ++h) {
    const std::optional<double> r = row.number(holeColumns[0][h], 0.0, error);
    if (error) return error;
    if (!r) continue;
    if (holes != h)
      return row.fault(holeColumns[0][h], "the crank holes follow one another from 1");
    unit.crankHoles[static_cast<std::size_t>(h)] = *r;
    ++holes;
  }
  if (holes == 0) return row.fault("crank_radius_1", "a unit needs the radius of a crank hole");
  unit.source = UnitSource::unitFile;
  unit.designation = name;
  if (const std::optional<UnitFlaw> flaw = flawOf(unit)) {
    switch (flaw->kind) {
      case UnitFlaw::Kind::designation:
        return row.fault("designation", flaw->message);
      case UnitFlaw::Kind::dimensions:
        return row.fault(flaw->hole ? holeColumns[0][flaw->hole - 1] : "", flaw->message);
      case UnitFlaw::Kind::cannotTurn:
        return row.fault(holeColumns[0][flaw->hole - 1], flaw->message);
      case UnitFlaw::Kind::strokeOffDesignation:
        return row.fault(row.blank("stroke_1") ? "crank_radius_1" : "stroke_1", flaw->message);
    }
  }
  // A stroke written beside a hole is the linkage's; one far from it says the dimensions are
  // not the ones the writer meant.
  for (int h = 0; h < maximumCrankHoles; ++h) {
    const std::optional<double> s = row.number(holeColumns[1][h], 0.0, error);
    if (error) return error;
    if (!s) continue;
    if (h >= holes) return row.fault(holeColumns[1][h], "a stroke for a crank hole the unit lacks");
    const double linkage = kinematicsOf(unit, h + 1).value().stroke();
    unit.publishedStrokes[static_cast<std::size_t>(h)] = *s;
    if (std::fabs(*s - linkage) > strokeOffDesignation * linkage)
      return row.fault(holeColumns[1][h], "the linkage gives " +
                                              exactFigure(std::round(linkage * 100) / 100) +
                                              " in, more than 5 % from " + exactFigure(*s));
  }
  return std::nullopt;
}

}  // namespace

std::string describe(const UnitFileError& error) {
  std::string text = "line " + std::to_string(error.line);
  if (!error.column.empty()) text += ", column " + error.column;
  return text + ": " + error.message;
}

std::optional<UnitFileError> readUnitFile(ByteSource& source, UnitCatalog& catalog,
                                          std::vector<std::string>& replaced) {
  CsvReader reader(source);
  CsvRecord record;
  try {
    if (!reader.next(record)) return UnitFileError{1, "", "the file is empty: it needs a header"};
    if (record.defect() != CsvDefect::none)
      return UnitFileError{record.line(), "", describeDefect(record.defect())};
    std::array<int, unitListingColumns.size()> at;
    at.fill(-1);
    for (std::size_t i = 0; i < record.size(); ++i) {
      const std::string_view name = trimmed(record[i]);
      const auto known = std::find(unitListingColumns.begin(), unitListingColumns.end(), name);
      if (known == unitListingColumns.end())
        return UnitFileError{record.line(), std::string(name),
                             "not a column of a unit file (those of rodpump --units)"};
      const std::size_t k = static_cast<std::size_t>(known - unitListingColumns.begin());
      if (at[k] >= 0)
        return UnitFileError{record.line(), std::string(name), "the column is named twice"};
      at[k] = static_cast<int>(i);
    }
    if (at[0] < 0) return UnitFileError{record.line(), "designation", "the header lacks it"};
    UnitCatalog read = catalog;
    std::vector<std::string> names, taken;
    while (reader.next(record)) {
      if (record.size() == 1 && trimmed(record[0]).empty()) continue;
      if (record.defect() != CsvDefect::none)
        return UnitFileError{record.line(), "", describeDefect(record.defect())};
      const UnitRow row(record, at, record.line());
      std::string name;
      CatalogUnit unit;
      if (std::optional<UnitFileError> error = unitOfRow(row, name, unit)) return error;
      for (const std::string& earlier : names)
        if (sameIgnoringCase(earlier, name))
          return row.fault("designation", name + " is given twice in the file");
      names.push_back(name);
      const UnitsOutcome<bool> added = read.add(unit);
      if (!added.ok()) return row.fault("designation", added.error().message);
      if (added.value()) taken.push_back(std::string(read.find(name).value()->designation));
    }
    catalog = std::move(read);
    replaced = std::move(taken);
  } catch (const InputReadError& e) {
    return UnitFileError{record.line(), "", e.what()};
  }
  return std::nullopt;
}

int writeUnitCatalog(std::ostream& out, std::ostream& diagnostics) {
  return writeUnitCatalog(UnitCatalog(), out, diagnostics);
}

int writeUnitCatalog(const UnitCatalog& catalog, std::ostream& out, std::ostream& diagnostics) {
  CsvWriter csv(out);
  for (std::string_view name : unitListingColumns) csv.text(name);
  csv.endRecord();
  // A hole the unit lacks leaves its stroke and radius empty.
  auto optional = [&csv](const std::optional<double>& value) {
    if (value)
      csv.number(static_cast<float>(*value));
    else
      csv.empty();
  };
  // Dimensions are written to the last digit of their double, so that a listing read back as a
  // unit file gives the very linkage it was written from.
  auto exact = [&csv](double value) { csv.plainText(exactFigure(value)); };
  for (const CatalogListing& unit : catalog.listing()) {
    csv.text(unit.designation);
    csv.text(unit.lever == LeverClass::classI ? "I" : "III");
    csv.text(familyName(unit.family));
    csv.text(unit.usualRotation == Rotation::clockwise ? "clockwise" : "counterclockwise");
    csv.number(static_cast<float>(unit.gearboxRating));
    csv.number(static_cast<float>(unit.structureRating));
    for (const std::optional<double>& stroke : unit.strokes) optional(stroke);
    exact(unit.structuralUnbalance);
    exact(unit.crankOffsetDegrees);
    for (double dimension : {unit.A, unit.C, unit.I, unit.K, unit.P}) exact(dimension);
    for (const std::optional<double>& height : {unit.H, unit.G})
      height ? exact(*height) : csv.empty();
    for (const std::optional<double>& radius : unit.crankRadii)
      radius ? exact(*radius) : csv.empty();
    csv.text(sourceName(unit.source));
    csv.endRecord();
  }
  errno = 0;
  if (csv.flush()) return 0;
  diagnostics << "rodpump: cannot write the unit catalog: "
              << (errno != 0 ? std::strerror(errno) : "write error") << '\n';
  return 2;
}

}  // namespace rodpump
