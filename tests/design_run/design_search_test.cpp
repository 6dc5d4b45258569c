#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "columns/well_columns.h"
#include "csv_table.h"
#include "design_run/design_columns.h"
#include "design_run/design_search_run.h"
#include "roddata/equipment_fit.h"
#include "roddata/rod_string_table.h"
#include "search/pumping_units.h"
#include "text_source.h"
#include "units/textbook_units.h"
#include "units/unit_catalog.h"
#include "wave/wave_solver.h"

namespace rodpump {

// The design search end to end, through the library: wells as CSV in, ranked
// designs as CSV out, checked against batch mode run on every combination.
namespace {

using Row = std::map<std::string, std::string>;

struct RunOutput {
  int status;
  std::string out;
  std::string err;
};

RunOutput designRun(const std::string& input, float foSkrLimit = strictFoSkrLimit,
                    DesignParallelism parallelism = {}, std::size_t chunk = std::string::npos) {
  TextSource source(input, chunk);
  std::ostringstream out, err;
  const int status = runDesignSearch(source, "wells.csv", out, err, foSkrLimit, parallelism);
  return {status, out.str(), err.str()};
}

RunOutput batchRun(const std::string& input, float foSkrLimit) {
  TextSource source(input);
  std::ostringstream out, err;
  const int status = runBatch(source, "cases.csv", out, err, foSkrLimit);
  return {status, out.str(), err.str()};
}

std::string shortest(float value) {
  char digits[32];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The units of the textbook's table, as a pumping_units list.
std::string textbookDesignations() {
  std::string names;
  for (const TextbookUnit& unit : textbookUnits)
    names += (names.empty() ? "" : ";") + std::string(unit.designation);
  return names;
}

// One well of a design file, field by field; a blank field takes the default.
struct Well {
  std::string id = "w";
  std::string unitType = "1";
  std::string pumpDepth = "5000";
  std::string fluidLevel = "4500";
  std::string specificGravity = "1";
  std::string tubing = "anchored";
  std::string rodType = "D";
  std::string tensileStrength;
  std::string targetProduction = "150";
  std::string maxPeakTorque;
  std::string maxPeakLoad;
  std::string stressFactor;
  std::string strokeLengths;
  std::string minSpm;
  std::string maxSpm;
  std::string spmStep;
  std::string allowMills;
  std::string top;
  std::string rankBy;
  std::string tubingSize;
  std::string pumpType;
  std::string pumpingUnits;
  // The hardware in the hole, and what the well allows of it.
  std::string plungerDiameter;
  std::string rodNumber;
  std::string pumpingUnit;
  std::string crankHole;
  std::string strokeLength;
  std::string strokesPerMinute;
  std::string plungerDiameters;
  std::string rodNumbers;
  std::string maxGearboxLoading;
  std::string maxStructureLoading;
  // The wave model's.
  std::string maxRodLoading;
  std::string damping;
  std::string pumpFillage;
};

constexpr const char* designHeader =
    "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,tensile_strength,"
    "target_production,max_peak_torque,max_peak_load,stress_factor,stroke_lengths,min_spm,"
    "max_spm,spm_step,allow_mills,top,rank_by,tubing_size,pump_type,pumping_units,"
    "plunger_diameter,rod_number,pumping_unit,crank_hole,stroke_length,strokes_per_minute,"
    "plunger_diameters,rod_numbers,max_gearbox_loading,max_structure_loading,max_rod_loading,"
    "damping,pump_fillage";

std::string designLine(const Well& w) {
  const std::string* fields[] = {&w.id,
                                 &w.unitType,
                                 &w.pumpDepth,
                                 &w.fluidLevel,
                                 &w.specificGravity,
                                 &w.tubing,
                                 &w.rodType,
                                 &w.tensileStrength,
                                 &w.targetProduction,
                                 &w.maxPeakTorque,
                                 &w.maxPeakLoad,
                                 &w.stressFactor,
                                 &w.strokeLengths,
                                 &w.minSpm,
                                 &w.maxSpm,
                                 &w.spmStep,
                                 &w.allowMills,
                                 &w.top,
                                 &w.rankBy,
                                 &w.tubingSize,
                                 &w.pumpType,
                                 &w.pumpingUnits,
                                 &w.plungerDiameter,
                                 &w.rodNumber,
                                 &w.pumpingUnit,
                                 &w.crankHole,
                                 &w.strokeLength,
                                 &w.strokesPerMinute,
                                 &w.plungerDiameters,
                                 &w.rodNumbers,
                                 &w.maxGearboxLoading,
                                 &w.maxStructureLoading,
                                 &w.maxRodLoading,
                                 &w.damping,
                                 &w.pumpFillage};
  std::string line;
  for (const std::string* field : fields) line += (line.empty() ? "" : ",") + *field;
  return line;
}

std::string designFile(const std::vector<Well>& wells) {
  std::string text = std::string(designHeader) + "\n";
  for (const Well& w : wells) text += designLine(w) + "\n";
  return text;
}

std::vector<Row> rowsOf(const CsvTable& table, const std::string& id) {
  std::vector<Row> rows;
  for (const Row& row : table.rows)
    if (row.at("id") == id) rows.push_back(row);
  return rows;
}

// A small grid that still holds designs inside and outside the charts, in a
// well shallow enough for the catalog's units, on strokes their crank holes
// give (the third holes of the 54 in units, the second and first).
Well smallGridWell() {
  Well w;
  w.pumpDepth = "2500";
  w.fluidLevel = "2200";
  w.strokeLengths = "36.4;45.8;55.5";
  w.minSpm = "8";
  w.maxSpm = "16";
  w.spmStep = "4";
  w.top = "100000";  // every design that qualifies
  return w;
}

// The numbers of a ";"-list, as the well gives them.
std::vector<float> numbersOf(const std::string& list) {
  std::vector<float> numbers;
  std::stringstream items(list);
  for (std::string item; std::getline(items, item, ';');) {
    item.erase(0, item.find_first_not_of(' '));
    if (!item.empty()) numbers.push_back(csvFloat(item));
  }
  return numbers;
}

// The speeds of a well whose speeds are whole numbers, or the one it runs at,
// written out here as batch mode takes them, ascending.
std::vector<std::string> speedsOf(const Well& w) {
  if (!w.strokesPerMinute.empty()) return {w.strokesPerMinute};
  std::vector<std::string> speeds;
  for (int n = std::stoi(w.minSpm); n <= std::stoi(w.maxSpm); n += std::stoi(w.spmStep))
    speeds.push_back(std::to_string(n));
  return speeds;
}

// The pumping units a well may have: the catalog, or the one pumping_unit
// names, or those pumping_units names (any case), of the class its unit
// type asks for (Class I for a conventional unit, Class III for a
// front-lever one), in the catalog's order.
std::vector<PumpingUnitRating> unitsOf(const Well& w) {
  std::vector<PumpingUnitRating> units;
  const std::optional<LeverClass> lever = w.unitType == "1"   ? std::optional(LeverClass::classI)
                                          : w.unitType == "2" ? std::optional(LeverClass::classIII)
                                                              : std::nullopt;
  const std::string& names = w.pumpingUnit.empty() ? w.pumpingUnits : w.pumpingUnit;
  for (const PumpingUnitRating& unit : catalogUnitRatings()) {
    if (lever && unit.lever != *lever) continue;
    bool named = names.empty();
    std::stringstream list(names);
    for (std::string name; std::getline(list, name, ';');) {
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      named |=
          std::equal(name.begin(), name.end(), unit.designation.begin(), unit.designation.end(),
                     [](char a, char b) { return std::toupper(a) == std::toupper(b); });
    }
    if (named) units.push_back(unit);
  }
  return units;
}

// A pumping unit on one of its crank holes, with the stroke the hole gives as
// a float stores it: what a design is installed as.
struct TestInstallation {
  std::size_t unit;  // in unitsOf
  int hole;
  float stroke;
};

// Every hole of the well's units (its crank_hole alone when given) within 1 %
// of a stroke it lists, or every hole when it lists none.
std::vector<TestInstallation> installationsOf(const Well& w) {
  const std::vector<PumpingUnitRating> units = unitsOf(w);
  std::vector<float> asked = numbersOf(w.strokeLength.empty() ? w.strokeLengths : w.strokeLength);
  std::vector<TestInstallation> installations;
  for (std::size_t u = 0; u < units.size(); ++u)
    for (int hole = 1; hole <= units[u].holeCount; ++hole) {
      if (!w.crankHole.empty() && hole != std::stoi(w.crankHole)) continue;
      const double stroke = units[u].holeStrokes[static_cast<std::size_t>(hole - 1)];
      if (!asked.empty() && std::none_of(asked.begin(), asked.end(), [&](float s) {
            return std::fabs(stroke - s) <= 0.01 * s;
          }))
        continue;
      installations.push_back({u, hole, static_cast<float>(stroke)});
    }
  return installations;
}

// Whether the plunger and the couplings of the string's largest rod (its
// rod number's leading eighths) go into the well's tubing: the tubing size,
// else that of unanchored tubing.
bool fitsTubing(const Well& w, float plunger, float rod) {
  const std::string size = !w.tubingSize.empty()    ? w.tubingSize
                           : w.tubing == "anchored" ? std::string()
                                                    : w.tubing;
  if (size.empty()) return true;
  const TubingFitRow* tubing = findTubing(csvFloat(size));
  EXPECT_NE(tubing, nullptr) << size;
  if (tubing == nullptr) return true;
  const float bore = equalIgnoringCase(w.pumpType, "tubing") ? tubing->largestTubingPumpBore
                                                             : tubing->largestInsertPumpBore;
  const int largestRod = rod >= 100 ? 10 : static_cast<int>(rod) / 10;
  for (const CouplingRow& coupling : couplingTable)
    if (coupling.rodEighths == largestRod &&
        std::min(coupling.slimHoleDiameter, coupling.fullSizeDiameter) >= tubing->insideDiameter)
      return false;
  return plunger <= bore;
}

// ---------------------------------------------------------------------------
// The brute force: every plunger the rod string table names with every rod
// number it names (those the well allows and its tubing takes), on every
// stroke of the well's installations and at every speed, as rows of a batch
// file.  Pairs the table does not hold are batch mode's row errors, not
// candidates.

struct BatchCandidate {
  float plunger, rod, stroke, spm;
  Row row;  // batch mode's output row
};

struct BruteForce {
  std::vector<std::string> batchNames;  // batch output header
  std::vector<TestInstallation> installations;
  // Each case's batch row, by plunger, rod, stroke and speed.
  std::map<std::tuple<float, float, float, float>, BatchCandidate> cases;
  std::vector<std::pair<float, float>> pairs;  // in the order of the grid
  std::size_t pairsOutsideTubing = 0;
};

BruteForce everyCombinationThroughBatch(const Well& w, float foSkrLimit) {
  BruteForce result;
  result.installations = installationsOf(w);
  std::set<float> strokes;
  for (const TestInstallation& at : result.installations) strokes.insert(at.stroke);
  const std::vector<std::string> speeds = speedsOf(w);
  std::set<float> plungers, rods;
  for (const RodStringRow& row : rodStringTable) {
    rods.insert(row.rodNumber);
    if (!row.anyPlunger) plungers.insert(row.plungerDiameter);
  }
  const std::vector<float> plungersAllowed =
      numbersOf(w.plungerDiameter.empty() ? w.plungerDiameters : w.plungerDiameter);
  const std::vector<float> rodsAllowed =
      numbersOf(w.rodNumber.empty() ? w.rodNumbers : w.rodNumber);
  auto allowed = [](const std::vector<float>& list, float value) {
    return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
  };
  std::string text =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n";
  std::vector<BatchCandidate> inputs;
  std::set<std::pair<float, float>> outside;
  for (float p : plungers)
    for (float r : rods) {
      if (!allowed(plungersAllowed, p) || !allowed(rodsAllowed, r)) continue;
      if (!fitsTubing(w, p, r)) {
        outside.insert({p, r});
        continue;
      }
      for (const float s : strokes)
        for (const std::string& n : speeds) {
          text += std::to_string(inputs.size()) + "," + w.unitType + "," + w.pumpDepth + "," +
                  w.fluidLevel + "," + shortest(p) + "," + shortest(s) + "," + n + "," +
                  w.specificGravity + "," + shortest(r) + "," + w.rodType + "," +
                  w.tensileStrength + "," + w.tubing + "\n";
          inputs.push_back({p, r, s, csvFloat(n), {}});
        }
    }
  const RunOutput run = batchRun(text, foSkrLimit);
  EXPECT_NE(run.status, batchCannotRun) << run.err;
  const CsvTable table = parseCsvTable(run.out);
  EXPECT_EQ(table.rows.size(), inputs.size());
  result.batchNames = table.names;
  std::set<std::pair<float, float>> pairs;
  for (std::size_t i = 0; i < std::min(inputs.size(), table.rows.size()); ++i) {
    EXPECT_EQ(table.rows[i].at("id"), std::to_string(i));
    if (table.rows[i].at("error").find("is not in the rod string table") != std::string::npos)
      continue;
    inputs[i].row = table.rows[i];
    const BatchCandidate& c = inputs[i];
    result.cases[{c.plunger, c.rod, c.stroke, c.spm}] = c;
    pairs.insert({c.plunger, c.rod});
  }
  result.pairs.assign(pairs.begin(), pairs.end());
  // The pairs of the table that the tubing does not take.
  for (const auto& [p, r] : outside) {
    RodStringData data;
    lookupRodString(r, p, data);
    result.pairsOutsideTubing += isCombinationInTable(data);
  }
  return result;
}

float limitOr(const std::string& text, float otherwise) {
  return text.empty() ? otherwise : csvFloat(text);
}

// The limits a candidate (a batch row on an installation's unit) breaks, as
// the man page states them.
struct Breaks {
  bool calculation = false, charts = false, target = false, stress = false, load = false,
       torque = false, gearbox = false, structure = false;
  bool any() const {
    return calculation || charts || target || stress || load || torque || gearbox || structure;
  }
};

Breaks breaksOf(const BatchCandidate& c, const PumpingUnitRating& unit, const Well& w) {
  const Row& r = c.row;
  Breaks b;
  if (!r.at("error").empty()) {
    b.calculation = true;
    return b;
  }
  const float infinity = std::numeric_limits<float>::infinity();
  std::string allowMills = w.allowMills;
  for (char& ch : allowMills) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  b.charts = r.at("in_range") != "true" && allowMills != "true";
  b.target = csvFloat(r.at("production80")) < csvFloat(w.targetProduction);
  b.stress = double{csvFloat(r.at("maximumStress"))} >
             double{limitOr(w.stressFactor, 1)} * csvFloat(r.at("allowableStress"));
  b.load = csvFloat(r.at("peakLoad")) > limitOr(w.maxPeakLoad, infinity);
  b.torque = csvFloat(r.at("peakTorque")) > limitOr(w.maxPeakTorque, infinity);
  b.gearbox =
      100.0 * csvFloat(r.at("peakTorque")) / unit.gearboxRating > limitOr(w.maxGearboxLoading, 100);
  b.structure = 100.0 * csvFloat(r.at("peakLoad")) / unit.structureRating >
                limitOr(w.maxStructureLoading, 100);
  return b;
}

float rankKey(const BatchCandidate& c, const std::string& rankBy) {
  if (rankBy == "strokes_per_minute") return c.spm;
  const std::map<std::string, std::string> columns = {
      {"peak_torque", "peakTorque"},
      {"polished_rod_horsepower", "polishedRodHorsepower"},
      {"peak_load", "peakLoad"},
      {"maximum_stress", "maximumStress"}};
  return csvFloat(c.row.at(columns.at(rankBy)));
}

// A design as the test expects it: the installation and its candidate.
struct ExpectedDesign {
  TestInstallation installation;
  BatchCandidate candidate;
};

// Calls `visit(installation, candidate)` for every candidate of the brute
// force, each installation's speeds ascending; `visit` returns whether the
// installation's pair is done (it made a design).
template <class Visit>
void everyCandidate(const BruteForce& all, const Well& w, Visit visit) {
  const std::vector<std::string> speeds = speedsOf(w);
  for (const TestInstallation& at : all.installations)
    for (const auto& [plunger, rod] : all.pairs)
      for (const std::string& speed : speeds) {
        const auto found = all.cases.find({plunger, rod, at.stroke, csvFloat(speed)});
        EXPECT_NE(found, all.cases.end());
        if (found != all.cases.end() && visit(at, found->second)) break;
      }
}

// The designs the search must list for `w`: for each installation and pair
// the lowest speed that keeps every limit, sorted by the rank key with the
// stated tie order, cut to top.  A blank rank_by or `unit` orders by the
// unit's gearbox rating, then the lowest speed, the longest stroke and the
// smallest peak load.
std::vector<ExpectedDesign> expectedDesigns(const BruteForce& all, const Well& w) {
  const std::vector<PumpingUnitRating> units = unitsOf(w);
  std::vector<ExpectedDesign> kept;
  everyCandidate(all, w, [&](const TestInstallation& at, const BatchCandidate& c) {
    if (breaksOf(c, units[at.unit], w).any()) return false;
    kept.push_back({at, c});
    return true;
  });
  const bool byUnit = w.rankBy.empty() || equalIgnoringCase(w.rankBy, "unit");
  auto order = [&](const ExpectedDesign& d) {
    const BatchCandidate& c = d.candidate;
    const auto tail = std::make_tuple(c.plunger, c.rod, c.stroke, c.spm, d.installation.unit,
                                      d.installation.hole);
    if (!byUnit)
      return std::tuple_cat(std::make_tuple(rankKey(c, w.rankBy), 0.0f, 0.0f, 0.0f), tail);
    return std::tuple_cat(
        std::make_tuple(static_cast<float>(units[d.installation.unit].gearboxRating), c.spm,
                        -c.stroke, csvFloat(c.row.at("peakLoad"))),
        tail);
  };
  std::sort(kept.begin(), kept.end(),
            [&](const ExpectedDesign& a, const ExpectedDesign& b) { return order(a) < order(b); });
  const std::size_t top = w.top.empty() ? 10 : static_cast<std::size_t>(csvFloat(w.top));
  if (kept.size() > top) kept.resize(top);
  return kept;
}

// The design rows against the batch rows they must repeat, column by column.
void expectDesignRows(const std::vector<Row>& rows, const std::vector<ExpectedDesign>& expected,
                      const std::vector<std::string>& batchNames, const Well& w,
                      const std::string& what) {
  const std::vector<PumpingUnitRating> units = unitsOf(w);
  ASSERT_EQ(rows.size(), expected.size()) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const BatchCandidate& c = expected[i].candidate;
    const PumpingUnitRating& unit = units[expected[i].installation.unit];
    const std::string at = what + ", rank " + std::to_string(i + 1);
    EXPECT_EQ(row.at("rank"), std::to_string(i + 1)) << at;
    EXPECT_EQ(csvFloat(row.at("plunger_diameter")), c.plunger) << at;
    EXPECT_EQ(csvFloat(row.at("rod_number")), c.rod) << at;
    EXPECT_EQ(csvFloat(row.at("stroke_length")), c.stroke) << at;
    EXPECT_EQ(csvFloat(row.at("strokes_per_minute")), c.spm) << at;
    // The installation's unit, on the hole whose stroke is the design's.
    EXPECT_EQ(row.at("pumping_unit"), unit.designation) << at;
    EXPECT_EQ(row.at("crank_hole"), std::to_string(expected[i].installation.hole)) << at;
    const float torque = csvFloat(c.row.at("peakTorque")), load = csvFloat(c.row.at("peakLoad"));
    EXPECT_NEAR(csvFloat(row.at("gearbox_loading")), 100.0 * torque / unit.gearboxRating, 1e-4)
        << at;
    EXPECT_NEAR(csvFloat(row.at("structure_loading")), 100.0 * load / unit.structureRating, 1e-4)
        << at;
    // From error on: the columns before it are batch mode's echo of its
    // inputs, which a design row gives as its own design columns.
    const auto error = std::find(batchNames.begin(), batchNames.end(), "error");
    ASSERT_NE(error, batchNames.end());
    for (auto name = error; name != batchNames.end(); ++name)
      EXPECT_EQ(row.at(*name), c.row.at(*name)) << at << ": " << *name;
  }
}

}  // namespace

TEST(DesignSearch, HeaderIsTheDesignColumnsThenBatchModesAfterItsId) {
  const RunOutput run = designRun(std::string(designHeader) + "\n");
  EXPECT_EQ(run.status, batchEveryRowComputed) << run.err;
  const CsvTable design = parseCsvTable(run.out);
  const CsvTable batch = parseCsvTable(
      batchRun("unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
               "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n",
               strictFoSkrLimit)
          .out);
  ASSERT_FALSE(batch.names.empty());
  EXPECT_EQ(batch.names.front(), "id");
  // The rank, then the batch input columns of the design, with --wave too,
  // so that the rows read back as a batch file; then the loadings.
  std::vector<std::string> expected = {"id",
                                       "rank",
                                       "unit_type",
                                       "pump_depth",
                                       "fluid_level",
                                       "plunger_diameter",
                                       "stroke_length",
                                       "strokes_per_minute",
                                       "specific_gravity",
                                       "rod_number",
                                       "rod_type",
                                       "tensile_strength",
                                       "tubing",
                                       "damping",
                                       "pump_fillage",
                                       "pumping_unit",
                                       "crank_hole",
                                       "crank_rotation",
                                       "counterbalance_moment",
                                       "service_factor",
                                       "tubing_pressure",
                                       "casing_pressure",
                                       "pump_intake_pressure",
                                       "gas_exponent",
                                       "gearbox_loading",
                                       "structure_loading"};
  // Then batch mode's columns from error on.
  const auto error = std::find(batch.names.begin(), batch.names.end(), "error");
  ASSERT_NE(error, batch.names.end());
  expected.insert(expected.end(), error, batch.names.end());
  EXPECT_EQ(design.names, expected);
}

// The ranked list equals batch mode's figures for every combination, filtered
// and sorted here.  The cases cover every rank key, every limit, both modes,
// both unit types, unanchored tubing, grade S, ties (speed as the key), a
// top larger than the list, the unit order, and each tubing size the fit
// tables know for both pump types with and without a list of units.
TEST(DesignSearch, RankedListIsBatchModeOnEveryCombinationFilteredAndSorted) {
  struct Case {
    const char* what;
    float foSkrLimit;
    Well well;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, float limit, auto edit) {
    Well w = smallGridWell();
    w.id = "case" + std::to_string(cases.size());
    edit(w);
    cases.push_back({what, limit, w});
  };
  add("peak torque, default top", strictFoSkrLimit, [](Well& w) {
    w.rankBy = "peak_torque";
    w.top = "";
  });
  add("the unit order, by default", strictFoSkrLimit, [](Well&) {});
  add("the unit order, named, default top", strictFoSkrLimit, [](Well& w) {
    w.rankBy = "Unit";
    w.top = "";
  });
  add("horsepower under a gearbox rating", strictFoSkrLimit, [](Well& w) {
    w.rankBy = "polished_rod_horsepower";
    w.targetProduction = "200.5";
    w.maxPeakTorque = "70000";
    w.top = "25";
  });
  add("peak load, unanchored tubing, grade K, stress factor", strictFoSkrLimit, [](Well& w) {
    w.rankBy = "peak_load";
    w.targetProduction = "100";
    w.maxPeakLoad = "9000";
    w.stressFactor = "0.9";
    w.tubing = "2.875";
    w.rodType = "K";
  });
  add("maximum stress, front lever, Mills allowed, extended", extendedFoSkrLimit, [](Well& w) {
    w.rankBy = "maximum_stress";
    w.unitType = "2";
    w.allowMills = "TRUE";
    w.top = "40";
    // Strokes of the Class III units' holes: the front-mounted M-114D-143-64's longest and
    // the air-balanced A-114D-173-64's shortest.
    w.strokeLengths = "64.1;54.4";
  });
  add("unit type 3: RP 11L figures even outside the charts", strictFoSkrLimit, [](Well& w) {
    w.unitType = "3";
    w.maxSpm = "24";
    w.top = "300";
  });
  add("unit type 3 with allow_mills", strictFoSkrLimit, [](Well& w) {
    w.unitType = "3";
    w.maxSpm = "24";
    w.allowMills = "true";
    w.top = "300";
  });
  add("speed, with ties, grade S, every design", strictFoSkrLimit, [](Well& w) {
    w.rankBy = "strokes_per_minute";
    w.targetProduction = "120";
    w.rodType = "S";
    w.tensileStrength = "100000";
    w.pumpDepth = "3000";
    w.fluidLevel = "2600";
    w.specificGravity = "0.9";
  });
  // The units of someUnits in the search's own tests: small, middle and the
  // largest gearbox, two structures of one linkage, and one whose holes give
  // none of the grid's strokes.
  const char* unitList = "c-25d-67-36;C-57D-89-42; C-57D-76-42 ;C-114D-133-54;C-40D-76-48;";
  for (const char* size : {"2.375", "2.875", "3.5"}) {
    for (const char* pump : {"tubing", "insert", ""}) {
      for (const bool listed : {false, true}) {
        add("tubing size, pump type, units", strictFoSkrLimit, [&](Well& w) {
          w.tubingSize = size;
          w.pumpType = pump;
          if (listed) w.pumpingUnits = unitList;
          w.targetProduction = "120";
        });
      }
    }
  }
  add("margins of 90 % on the gearbox and the structure", strictFoSkrLimit, [](Well& w) {
    w.maxGearboxLoading = "90";
    w.maxStructureLoading = "90";
  });
  add("the plunger and rods in the hole", strictFoSkrLimit, [](Well& w) {
    w.plungerDiameter = "1.75";
    w.rodNumber = "65";
  });
  add("the unit on the well and its crank hole", strictFoSkrLimit, [](Well& w) {
    w.pumpingUnit = "c-114d-133-54";
    w.crankHole = "2";
  });
  add("plungers and rods listed, the speed fixed", strictFoSkrLimit, [](Well& w) {
    w.plungerDiameters = "1.75; 1.25";
    w.rodNumbers = "65;76;86;";
    w.strokesPerMinute = "12";
  });
  add("a stroke fixed, Class III units of a front-lever well", strictFoSkrLimit, [](Well& w) {
    w.unitType = "2";
    w.strokeLengths = "";
    w.strokeLength = "64.1";
  });
  add("the size of unanchored tubing, a tubing pump", strictFoSkrLimit, [](Well& w) {
    w.tubing = "2.375";
    w.pumpType = "TUBING";
  });
  add("the same size given twice", strictFoSkrLimit, [](Well& w) {
    w.tubing = "2.375";
    w.tubingSize = "2.375";
  });
  for (const Case& c : cases) {
    const BruteForce all = everyCombinationThroughBatch(c.well, c.foSkrLimit);
    const std::vector<ExpectedDesign> expected = expectedDesigns(all, c.well);
    ASSERT_FALSE(expected.empty()) << c.what << ": the fixture must list designs";
    const RunOutput run = designRun(designFile({c.well}), c.foSkrLimit);
    SCOPED_TRACE(designLine(c.well));
    EXPECT_EQ(run.status, batchEveryRowComputed) << c.what << ": " << run.err;
    expectDesignRows(rowsOf(parseCsvTable(run.out), c.well.id), expected, all.batchNames, c.well,
                     c.what);
  }
}

// A well without a design names the limit that kept the most candidates off,
// each candidate counted under every limit it breaks, with the counts of
// batch mode's figures.
TEST(DesignSearch, NoDesignNamesTheLimitThatCutTheMost) {
  struct Case {
    const char* what;
    void (*edit)(Well&);
    const char* mostCutBy;
  };
  const Case cases[] = {
      {"an unreachable target", [](Well& w) { w.targetProduction = "100000"; },
       "target_production"},
      {"a tiny gearbox", [](Well& w) { w.maxPeakTorque = "1000"; }, "max_peak_torque"},
      {"a tiny structure",
       [](Well& w) {
         w.maxPeakLoad = "2000";
         w.targetProduction = "1";
       },
       "max_peak_load"},
      {"a small stress factor",
       [](Well& w) {
         w.stressFactor = "0.2";
         w.targetProduction = "1";
       },
       "stress_factor"},
      {"a gearbox loading of 5 %",
       [](Well& w) {
         w.maxGearboxLoading = "5";
         w.targetProduction = "1";
       },
       "gearbox rating"},
      {"a structure loading of 10 %",
       [](Well& w) {
         w.maxStructureLoading = "10";
         w.targetProduction = "1";
       },
       "structure rating"},
      {"1.9 in tubing",
       [](Well& w) {
         w.tubingSize = "1.9";
         w.targetProduction = "100000";
       },
       "target_production"},
      {"high speeds only, outside the charts",
       [](Well& w) {
         w.minSpm = "60";
         w.maxSpm = "68";
         w.targetProduction = "1";
       },
       "outside the charts"},
  };
  for (const Case& c : cases) {
    Well w = smallGridWell();
    c.edit(w);
    const BruteForce all = everyCombinationThroughBatch(w, strictFoSkrLimit);
    ASSERT_TRUE(expectedDesigns(all, w).empty()) << c.what;
    std::map<std::string, std::size_t> counts;
    float bestWithinLimits = -1;  // production80 of those short of the target alone
    std::size_t candidates = 0;
    const std::vector<PumpingUnitRating> units = unitsOf(w);
    everyCandidate(all, w, [&](const TestInstallation& at, const BatchCandidate& candidate) {
      const Breaks b = breaksOf(candidate, units[at.unit], w);
      ++candidates;
      if (b.target && !b.calculation && !b.charts && !b.stress && !b.load && !b.torque &&
          !b.gearbox && !b.structure)
        bestWithinLimits = std::max(bestWithinLimits, csvFloat(candidate.row.at("production80")));
      counts["calculation faults"] += b.calculation;
      counts["outside the charts"] += b.charts;
      counts["target_production"] += b.target;
      counts["stress_factor"] += b.stress;
      counts["max_peak_load"] += b.load;
      counts["max_peak_torque"] += b.torque;
      counts["gearbox rating"] += b.gearbox;
      counts["structure rating"] += b.structure;
      return false;
    });
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    ASSERT_EQ(most->first, c.mostCutBy) << c.what << ": the fixture must cut most by that limit";
    ASSERT_EQ(std::count_if(counts.begin(), counts.end(),
                            [&](const auto& count) { return count.second == most->second; }),
              1)
        << c.what << ": and by that limit alone";

    const RunOutput run = designRun(designFile({w}));
    EXPECT_EQ(run.status, batchSomeRowFailed) << c.what;
    const std::vector<Row> rows = rowsOf(parseCsvTable(run.out), w.id);
    ASSERT_EQ(rows.size(), 1u) << c.what;
    const std::string& error = rows[0].at("error");
    // What does not go into the tubing is no candidate, only said.
    const std::size_t outside =
        all.pairsOutsideTubing * all.installations.size() * speedsOf(w).size();
    const std::string fit = outside == 0 ? std::string()
                                         : " that fit the tubing; " + std::to_string(outside) +
                                               " more do not go into it";
    EXPECT_NE(
        error.find(std::string("most cut by ") + c.mostCutBy + " (" + std::to_string(most->second) +
                   " of " + std::to_string(candidates) + " candidates" + fit + ")"),
        std::string::npos)
        << c.what << ": " << error;
    for (const auto& [limit, count] : counts) {
      const std::string stated = limit + " " + std::to_string(count);
      EXPECT_EQ(error.find(stated) != std::string::npos, count != 0)
          << c.what << ": " << stated << " in " << error;
    }
    const std::string within = bestWithinLimits < 0
                                   ? "; no candidate keeps the other limits"
                                   : "; within the other limits production80 reaches at most " +
                                         shortest(bestWithinLimits);
    EXPECT_TRUE(error.ends_with(within)) << c.what << ": " << error;
    for (const char* empty : {"rank", "plunger_diameter", "peakTorque", "production80"})
      EXPECT_EQ(rows[0].at(empty), "") << c.what;
  }
}

// Each limit: the designs that break it are never listed, the rest keep their
// order, and lifting the limit brings the others back (at one speed; with
// more, an installation's next speed may take the place of its design).  Most limits are set
// from a design of the free list (the pivot): at its very value it stays,
// just past it it goes, so each compares the figure the output shows (the
// stored loads and torque, the whole-barrel production80), not another.
TEST(DesignSearch, EachLimitKeepsOffExactlyTheDesignsThatBreakIt) {
  using Pivot = const Row&;
  auto figure = [](Pivot row, const char* column) { return csvFloat(row.at(column)); };
  auto below = [](float value) { return shortest(std::nextafter(value, 0.0f)); };
  struct Limit {
    const char* what;
    void (*lift)(Well&);
    std::function<void(Well&, Pivot)> impose;
    std::function<bool(const Row&, Pivot)> breaks;
  };
  const Limit limits[] = {
      {"max_peak_torque at the pivot's", [](Well& w) { w.maxPeakTorque = ""; },
       [&](Well& w, Pivot p) { w.maxPeakTorque = p.at("peakTorque"); },
       [&](const Row& r, Pivot p) { return figure(r, "peakTorque") > figure(p, "peakTorque"); }},
      {"max_peak_torque just below the pivot's", [](Well& w) { w.maxPeakTorque = ""; },
       [&](Well& w, Pivot p) { w.maxPeakTorque = below(figure(p, "peakTorque")); },
       [&](const Row& r, Pivot p) { return figure(r, "peakTorque") >= figure(p, "peakTorque"); }},
      {"max_peak_load at the pivot's", [](Well& w) { w.maxPeakLoad = ""; },
       [&](Well& w, Pivot p) { w.maxPeakLoad = p.at("peakLoad"); },
       [&](const Row& r, Pivot p) { return figure(r, "peakLoad") > figure(p, "peakLoad"); }},
      {"max_peak_load just below the pivot's", [](Well& w) { w.maxPeakLoad = ""; },
       [&](Well& w, Pivot p) { w.maxPeakLoad = below(figure(p, "peakLoad")); },
       [&](const Row& r, Pivot p) { return figure(r, "peakLoad") >= figure(p, "peakLoad"); }},
      {"stress_factor 0.75", [](Well& w) { w.stressFactor = ""; },
       [](Well& w, Pivot) { w.stressFactor = "0.75"; },
       [&](const Row& r, Pivot) {
         return double{figure(r, "maximumStress")} > 0.75 * double{figure(r, "allowableStress")};
       }},
      {"allow_mills", [](Well& w) { w.allowMills = "true"; },
       [](Well& w, Pivot) { w.allowMills = "false"; },
       [](const Row& r, Pivot) { return r.at("in_range") != "true"; }},
      {"target_production at the pivot's", [](Well& w) { w.targetProduction = "100"; },
       [](Well& w, Pivot p) { w.targetProduction = p.at("production80"); },
       [&](const Row& r, Pivot p) {
         return figure(r, "production80") < figure(p, "production80");
       }},
      {"target_production between the pivot's production80 and 80 % of its displacement",
       [](Well& w) { w.targetProduction = "100"; },
       [&](Well& w, Pivot p) {
         const double whole = figure(p, "production80");
         const double exact = 0.8 * double{figure(p, "pumpDisplacement")};
         EXPECT_GT(exact - whole, 0.01) << "the pivot's production must have a fraction";
         w.targetProduction = shortest(static_cast<float>((whole + exact) / 2));
       },
       [&](const Row& r, Pivot p) {
         return figure(r, "production80") <= figure(p, "production80");
       }},
  };
  for (const Limit& limit : limits) {
    Well lifted = smallGridWell();
    lifted.targetProduction = "100";
    lifted.maxSpm = "24";
    lifted.spmStep = "8";
    // One speed, fast enough to leave the charts for many strings: an
    // installation whose design breaks the limit then has no other speed to
    // take its place, and the list loses exactly the rows that break it.
    lifted.strokesPerMinute = "20";
    limit.lift(lifted);
    const RunOutput free = designRun(designFile({lifted}));
    const std::vector<Row> all = rowsOf(parseCsvTable(free.out), "w");
    ASSERT_GT(all.size(), 2u) << limit.what;
    // From the middle of the list, the first whose production has a fraction.
    std::size_t at = all.size() / 2;
    while (at + 1 < all.size() && 0.8 * double{csvFloat(all[at].at("pumpDisplacement"))} -
                                          csvFloat(all[at].at("production80")) <=
                                      0.01)
      ++at;
    const Row& pivot = all[at];
    Well imposed = lifted;
    limit.impose(imposed, pivot);
    const RunOutput held = designRun(designFile({imposed}));
    const std::vector<Row> kept = rowsOf(parseCsvTable(held.out), "w");

    std::vector<Row> expected;
    for (const Row& row : all)
      if (!limit.breaks(row, pivot)) expected.push_back(row);
    ASSERT_LT(expected.size(), all.size()) << limit.what << ": the fixture must break the limit";
    ASSERT_FALSE(expected.empty()) << limit.what << ": and keep some designs";
    ASSERT_EQ(kept.size(), expected.size()) << limit.what;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      Row renumbered = expected[i];
      renumbered["rank"] = std::to_string(i + 1);
      EXPECT_EQ(kept[i], renumbered) << limit.what << ", rank " << i + 1;
    }
  }
}

// The hand-calculation design has the worked example's figures in batch
// mode, but no unit of the textbook's table carries its 178 359 in-lb, so a
// search on those units with that plunger, rod string and speed in the hole
// names the gearbox; a design on the table's largest unit, on its longest
// hole's own stroke, has batch mode's figures for that very case.
TEST(DesignSearch, DesignRowsHaveBatchModesFiguresAndTheHandCalculationNeedsALargerUnit) {
  const std::string batchOut =
      batchRun(
          "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
          "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n"
          "N15,1,5000,4500,1.5,64,15,1,76,D,,anchored\n"
          "N15,1,5000,4500,1.75,55.534348,15.5,1,65,D,,anchored\n",
          strictFoSkrLimit)
          .out;
  const CsvTable batch = parseCsvTable(batchOut);
  ASSERT_EQ(batch.rows.size(), 2u);
  EXPECT_EQ(batch.rows[0].at("peakTorque"), "178358.66");
  EXPECT_EQ(batch.rows[0].at("production80"), "179");
  const Row& expected = batch.rows[1];
  ASSERT_LE(csvFloat(expected.at("peakTorque")), 114000) << "the catalog's largest unit carries it";

  // The hand calculation's own hardware, on the textbook's units: none has
  // a crank hole of its stroke.
  Well hand;
  hand.id = "N15";
  hand.strokeLengths = "";
  hand.strokeLength = "64";
  hand.plungerDiameter = "1.5";
  hand.rodNumber = "76";
  hand.strokesPerMinute = "15";
  hand.pumpingUnits = textbookDesignations();
  const RunOutput cut = designRun(designFile({hand}));
  EXPECT_EQ(cut.status, batchSomeRowFailed);
  const std::vector<Row> cutRows = rowsOf(parseCsvTable(cut.out), "N15");
  ASSERT_EQ(cutRows.size(), 1u);
  EXPECT_EQ(cutRows[0].at("error"),
            "line 2: stroke_length 64: no crank hole of the pumping units allowed gives it "
            "within 1 %");
  // On the catalog's larger units it is a design, with the unit that carries it.
  hand.pumpingUnits = "";
  hand.targetProduction = "179";
  const RunOutput carried = designRun(designFile({hand}));
  EXPECT_EQ(carried.status, batchEveryRowComputed) << carried.out;
  for (const Row& row : rowsOf(parseCsvTable(carried.out), "N15")) {
    EXPECT_EQ(row.at("plunger_diameter"), "1.5");
    EXPECT_EQ(row.at("rod_number"), "76");
    EXPECT_EQ(row.at("strokes_per_minute"), "15");
    EXPECT_LE(std::fabs(csvFloat(row.at("stroke_length")) - 64), 0.64);
    EXPECT_LE(csvFloat(row.at("gearbox_loading")), 100);
  }

  struct Grid {
    const char* what;
    const char* strokes;
    const char* minSpm;
    const char* maxSpm;
    const char* step;
  };
  const Grid grids[] = {{"55.5 in at 15.5 strokes/min only", "55.5", "15.5", "15.5", ""},
                        {"crank-hole strokes, speeds around 15.5", "", "15", "16", "0.5"}};
  for (const Grid& grid : grids) {
    Well w;
    w.id = "N15";
    w.strokeLengths = grid.strokes;
    w.minSpm = grid.minSpm;
    w.maxSpm = grid.maxSpm;
    w.spmStep = grid.step;
    w.top = "100000";
    // The production at 15.5 strokes/min, which 15 does not make.
    w.targetProduction = expected.at("production80");
    w.pumpingUnits = textbookDesignations();
    const RunOutput run = designRun(designFile({w}));
    EXPECT_EQ(run.status, batchEveryRowComputed) << grid.what << ": " << run.err;
    const CsvTable design = parseCsvTable(run.out);
    int found = 0;
    for (const Row& row : design.rows) {
      if (row.at("plunger_diameter") != "1.75" || row.at("rod_number") != "65" ||
          row.at("stroke_length") != "55.534348" || row.at("pumping_unit") != "C-114D-133-54")
        continue;
      ++found;
      // The lowest speed that makes the target on that installation.
      EXPECT_EQ(row.at("strokes_per_minute"), "15.5");
      // Every column the two share: the id, the design's inputs that batch
      // mode repeats, and everything from error on.
      for (const std::string& name : batch.names) {
        if (row.count(name) == 0) continue;
        EXPECT_EQ(row.at(name), expected.at(name)) << grid.what << ": " << name;
      }
      EXPECT_EQ(row.count("peakTorque"), 1u);
      EXPECT_EQ(row.at("crank_hole"), "1");
    }
    EXPECT_EQ(found, 1) << grid.what;
  }
}

// A row the search cannot take is an error row with the reason, and the rows
// around it go on.
TEST(DesignSearch, BadRowsAreErrorRowsWithTheReason) {
  struct Bad {
    void (*edit)(Well&);
    const char* error;
  };
  const Bad bad[] = {
      {[](Well& w) { w.targetProduction = "0"; }, "target_production must be above 0: 0"},
      {[](Well& w) { w.targetProduction = "-50"; }, "target_production must be above 0: -50"},
      {[](Well& w) { w.targetProduction = ""; }, "missing value for target_production"},
      {[](Well& w) { w.targetProduction = "lots"; }, "target_production is not a number: lots"},
      {[](Well& w) { w.strokeLengths = ";"; }, "stroke_lengths lists no stroke length: ;"},
      {[](Well& w) { w.strokeLengths = " ; ; "; }, "stroke_lengths lists no stroke length: ; ;"},
      {[](Well& w) { w.strokeLengths = "64;x"; }, "stroke_lengths is not a number: x"},
      {[](Well& w) { w.strokeLengths = "64;-10"; }, "stroke_lengths must be above 0: -10"},
      {[](Well& w) { w.plungerDiameters = ";"; }, "plunger_diameters lists no plunger: ;"},
      {[](Well& w) { w.rodNumbers = "76;0"; }, "rod_numbers must be above 0: 0"},
      {[](Well& w) {
         w.plungerDiameter = "1.5";
         w.plungerDiameters = "1.75;2";
       },
       "plunger_diameter 1.5 is not among plunger_diameters 1.75;2"},
      {[](Well& w) {
         w.plungerDiameter = "2.25";
         w.tubingSize = "2.375";
       },
       "plunger_diameter 2.25: does not go into 2.375 in tubing with an insert pump (largest "
       "plunger 1.5 in, or the rods' couplings do not pass)"},
      {[](Well& w) { w.pumpingUnit = "M-320D-256-120"; },
       "pumping unit M-320D-256-120 is a Class III unit, and unit_type 1 takes Class I units"},
      {[](Well& w) {
         w.pumpingUnit = "C-25D-53-30";
         w.crankHole = "4";
       },
       "crank_hole 4: C-25D-53-30 has 2 crank holes"},
      {[](Well& w) { w.crankHole = "6"; }, "crank_hole must be a whole number from 1 to 5: 6"},
      {[](Well& w) {
         w.pumpingUnit = "C-228D-213-120";
         w.pumpingUnits = "C-114D-133-54;C-80D-133-54";
       },
       "pumping_unit C-228D-213-120 is not among pumping_units C-114D-133-54;C-80D-133-54"},
      {[](Well& w) {
         w.pumpingUnit = "C-25D-53-30";
         w.strokeLength = "64";
         w.strokeLengths = "";
       },
       "stroke_length 64: no crank hole of the pumping units allowed gives it within 1 %"},
      {[](Well& w) { w.strokesPerMinute = "30"; }, "strokes_per_minute 30 is above max_spm 16"},
      {[](Well& w) { w.maxGearboxLoading = "0"; }, "max_gearbox_loading must be above 0: 0"},
      {[](Well& w) {
         w.minSpm = "12";
         w.maxSpm = "8";
       },
       "min_spm 12 is above max_spm 8"},
      {[](Well& w) {
         w.minSpm = "25";
         w.maxSpm = "";
       },
       "min_spm 25 is above max_spm 20"},
      {[](Well& w) { w.minSpm = "0"; }, "min_spm must be above 0: 0"},
      {[](Well& w) { w.spmStep = "0"; }, "spm_step must be above 0: 0"},
      {[](Well& w) { w.spmStep = "-0.5"; }, "spm_step must be above 0: -0.5"},
      {[](Well& w) { w.spmStep = "0.00001"; },
       "the grid holds more than the 10000000 candidate designs one well may search: list "
       "fewer stroke_lengths or take a larger spm_step"},
      {[](Well& w) { w.rankBy = "torque"; },
       "rank_by is not unit, peak_torque, polished_rod_horsepower, peak_load, maximum_stress or "
       "strokes_per_minute: torque"},
      {[](Well& w) { w.tubingSize = "2.5"; },
       "tubing_size 2.5 is not a tubing size known (1.9, 2.375, 2.875, 3.5, 4, 4.5 in)"},
      {[](Well& w) { w.tubingSize = "2-7/8"; }, "tubing_size is not a number: 2-7/8"},
      {[](Well& w) {
         w.tubing = "2.875";
         w.tubingSize = "2.375";
       },
       "tubing_size 2.375 is not the size of the tubing, 2.875"},
      {[](Well& w) { w.pumpType = "rod"; }, "pump_type is not tubing or insert: rod"},
      {[](Well& w) { w.pumpingUnits = "C-80D-133-54;C-999D-365-168"; },
       "pumping_units: no pumping unit C-999D-365-168 among the units known"},
      {[](Well& w) { w.pumpingUnits = "big one"; },
       "pumping_units: \"big one\" is not a unit designation: it needs four fields separated by "
       "hyphens"},
      {[](Well& w) { w.pumpingUnits = " ; "; }, "pumping_units lists no unit: ;"},
      {[](Well& w) { w.top = "0"; }, "top is not a whole number of at least 1: 0"},
      {[](Well& w) { w.top = "2.5"; }, "top is not a whole number of at least 1: 2.5"},
      {[](Well& w) { w.allowMills = "yes"; }, "allow_mills is not true or false: yes"},
      {[](Well& w) { w.stressFactor = "0"; }, "stress_factor must be above 0: 0"},
      {[](Well& w) { w.maxPeakTorque = "-1"; }, "max_peak_torque must be above 0: -1"},
      {[](Well& w) { w.maxPeakLoad = "nan"; }, "max_peak_load is not a number: nan"},
      {[](Well& w) { w.rodType = "X"; }, "rod_type is not K, C, D or S: X"},
      {[](Well& w) { w.rodType = "S"; },
       "missing value for tensile_strength (needed for rod type S)"},
      {[](Well& w) { w.tubing = "2"; },
       "tubing is not anchored or one of 1.9, 2.375, 2.875, 3.5, 4.0, 4.5: 2"},
      {[](Well& w) { w.pumpDepth = ""; }, "missing value for pump_depth"},
      {[](Well& w) { w.fluidLevel = "5500"; }, "the pump is set above the fluid level"},
  };
  std::vector<Well> wells;
  Well good = smallGridWell();
  good.id = "good";
  good.top = "";
  wells.push_back(good);
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    Well w = smallGridWell();
    w.id = "bad" + std::to_string(i);
    bad[i].edit(w);
    wells.push_back(w);
  }
  wells.push_back(good);
  std::string input = designFile(wells);
  input += "short,1,5000\n";

  const RunOutput run = designRun(input);
  EXPECT_EQ(run.status, batchSomeRowFailed);
  EXPECT_EQ(run.err,
            "rodpump: wells.csv: wells without a design: " + std::to_string(std::size(bad) + 1) +
                " of " + std::to_string(wells.size() + 1) +
                " data records, the first on line 3 (see the error column)\n");
  const CsvTable table = parseCsvTable(run.out);
  EXPECT_EQ(rowsOf(table, "good").size(), 20u) << "ten designs for each good well";
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    const std::vector<Row> rows = rowsOf(table, "bad" + std::to_string(i));
    ASSERT_EQ(rows.size(), 1u) << bad[i].error;
    // The header is line 1 and the good well line 2.
    EXPECT_EQ(rows[0].at("error"), "line " + std::to_string(i + 3) + ": " + bad[i].error);
    for (const auto& [name, text] : rows[0]) {
      if (name == "id" || name == "error") continue;
      EXPECT_EQ(text, "") << bad[i].error << ": " << name;
    }
  }
  const std::vector<Row> shortRow = rowsOf(table, "short");
  ASSERT_EQ(shortRow.size(), 1u);
  EXPECT_EQ(shortRow[0].at("error"),
            "line " + std::to_string(wells.size() + 2) + ": the row has 3 fields, the header 35");
}

TEST(DesignSearch, HeaderProblemsStopTheRunWithStatus2) {
  struct Case {
    std::string input;
    std::string message;
  };
  const Case cases[] = {
      {"", "rodpump: wells.csv: no header line (the input is empty)\n"},
      {std::string(designHeader) + ",max_peak_torqe\n",
       "rodpump: wells.csv: line 1: \"max_peak_torqe\" is not a column rodpump reads; did you "
       "mean \"max_peak_torque\"?\n"},
      {"unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_prod,Stres "
       "Factor\n",
       "rodpump: wells.csv: line 1: \"target_prod\" and \"Stres Factor\" are not columns rodpump "
       "reads; did you mean \"target_production\" and \"stress_factor\"?\n"},
      {"\r\n\r\nunit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type\n",
       "rodpump: wells.csv: line 3: missing column \"target_production\"\n"},
      {"unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
       "TOP,top\n",
       "rodpump: wells.csv: line 1: column \"top\" appears twice\n"},
      {"unit_type,pump_depth,fluid_level,rod_numbrs,specific_gravity,tubing,rod_type,"
       "target_production\n",
       "rodpump: wells.csv: line 1: \"rod_numbrs\" is not a column rodpump reads; did you mean "
       "\"rod_numbers\"?\n"},
      {"id,\"unit_type\"x\n",
       "rodpump: wells.csv: line 1: the header line is malformed: text after the closing quote "
       "of a field\n"},
      // Columns of the file's own named like the output's would be written twice.
      {std::string(designHeader) + ",Rank,notes,wave_peakLoad\n",
       "rodpump: wells.csv: line 1: \"Rank\" and \"wave_peakLoad\" are columns rodpump writes "
       "itself; rename them (say \"Rank_given\")\n"},
      {std::string(designHeader) + ",error\n",
       "rodpump: wells.csv: line 1: \"error\" is a column rodpump writes itself; rename it (say "
       "\"error_given\")\n"},
  };
  for (const Case& c : cases) {
    const RunOutput run = designRun(c.input);
    EXPECT_EQ(run.status, batchCannotRun) << c.input;
    EXPECT_EQ(run.out, "") << c.input;
    EXPECT_EQ(run.err, c.message);
  }
}

// Only the required columns, in another order and case, without an id: the
// defaults apply and the wells are named by their row numbers.
// The design rows carry batch mode's flags for inputs no well has: the
// well's own (its specific gravity, its unit type) on every design, the
// speeds of the grid on the designs that run them.
TEST(DesignSearch, DesignsOfInputsOutsideAnyWellAreFlagged) {
  Well w = smallGridWell();
  w.specificGravity = "0.4";
  w.unitType = "3";
  w.minSpm = "38";
  w.maxSpm = "42";
  w.spmStep = "1";
  w.allowMills = "true";
  w.top = "100000";
  w.targetProduction = "1";
  // Each installation is listed at its lowest speed that qualifies: one
  // well at 39 strokes/min, one at 41.
  Well slow = w, fast = w;
  slow.strokesPerMinute = "39";
  fast.id = "fast";
  fast.strokesPerMinute = "41";
  const RunOutput r = designRun(designFile({slow, fast}));
  ASSERT_EQ(r.status, batchEveryRowComputed) << r.err;
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_FALSE(table.rows.empty());
  bool sawFast = false, sawSlow = false;
  for (const Row& row : table.rows) {
    const std::string& warnings = row.at("warnings");
    EXPECT_NE(warnings.find("specific_gravity_out_of_range"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("unknown_unit_type"), std::string::npos) << warnings;
    const bool above = std::stof(row.at("strokes_per_minute")) > 40;
    (above ? sawFast : sawSlow) = true;
    EXPECT_EQ(warnings.find("speed_out_of_range") != std::string::npos, above)
        << row.at("strokes_per_minute") << ": " << warnings;
  }
  EXPECT_TRUE(sawFast && sawSlow) << "designs on both sides of 40 strokes/min";
}

TEST(DesignSearch, OptionalColumnsMayBeLeftOut) {
  const RunOutput run = designRun(
      "TARGET_PRODUCTION,rod_type,tubing,specific_gravity,fluid_level,pump_depth,unit_type\n"
      "300,d,Anchored,1,2200,2500,1\n"
      "\n"
      "150,D,anchored,1,4500,5000,1\n");
  EXPECT_EQ(run.status, batchEveryRowComputed) << run.err;
  const CsvTable table = parseCsvTable(run.out);
  // The strokes are the crank holes' of the catalog's units, each its own.
  const std::vector<PumpingUnitRating> units = catalogUnitRatings();
  for (const char* id : {"1", "2"}) {
    const std::vector<Row> rows = rowsOf(table, id);
    ASSERT_EQ(rows.size(), 10u) << id;
    for (const Row& row : rows) {
      const float stroke = csvFloat(row.at("stroke_length"));
      const float spm = csvFloat(row.at("strokes_per_minute"));
      const auto unit = std::find_if(units.begin(), units.end(), [&](const PumpingUnitRating& u) {
        return u.designation == row.at("pumping_unit");
      });
      ASSERT_NE(unit, units.end()) << row.at("pumping_unit");
      const int hole = std::stoi(row.at("crank_hole"));
      ASSERT_TRUE(hole >= 1 && hole <= unit->holeCount) << hole;
      EXPECT_EQ(stroke, static_cast<float>(unit->holeStrokes[static_cast<std::size_t>(hole - 1)]))
          << unit->designation << " hole " << hole;
      EXPECT_TRUE(spm >= 4 && spm <= 20 && spm * 2 == std::floor(spm * 2)) << spm;
      EXPECT_EQ(row.at("in_range"), "true");
    }
  }
}

// Twelve typical wells, 2000 to 9000 ft, 50 to 600 bbl/day, in 2-3/8 to
// 3-1/2 in tubing, conventional and front-lever: each gets designs on the
// full catalog, every one an installation of a unit of the well's class on
// a crank hole's own stroke, within the unit's ratings and making the target.
TEST(DesignSearch, TwelveTypicalWellsEachGetADesign) {
  const std::string wells =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,rod_type,tubing,tubing_size,"
      "pump_type,target_production\n"
      "W1,1,2000,1800,1,D,anchored,2.375,insert,50\n"
      "W2,1,2500,2200,1,D,anchored,2.875,insert,300\n"
      "W3,1,3000,2600,1,D,anchored,3.5,tubing,600\n"
      "W4,1,4000,3600,1,D,anchored,2.875,insert,150\n"
      "W5,1,4500,4000,1,D,anchored,3.5,tubing,400\n"
      "W6,1,5000,4500,1,D,anchored,2.875,insert,300\n"
      "W7,2,5500,5000,1,D,anchored,2.875,insert,200\n"
      "W8,1,6000,5500,1,D,anchored,2.375,insert,100\n"
      "W9,1,7000,6500,1,D,anchored,2.875,tubing,250\n"
      "W10,2,7500,7000,1,D,anchored,3.5,tubing,400\n"
      "W11,1,8000,7500,1,D,anchored,2.875,insert,150\n"
      "W12,1,9000,8500,1,D,anchored,2.375,insert,50\n";
  const RunOutput run = designRun(wells);
  EXPECT_EQ(run.status, batchEveryRowComputed) << run.err;
  const CsvTable table = parseCsvTable(run.out);
  const std::vector<PumpingUnitRating> units = catalogUnitRatings();
  const std::map<std::string, float> targets = {
      {"W1", 50},  {"W2", 300}, {"W3", 600}, {"W4", 150},  {"W5", 400},  {"W6", 300},
      {"W7", 200}, {"W8", 100}, {"W9", 250}, {"W10", 400}, {"W11", 150}, {"W12", 50}};
  for (const auto& [id, target] : targets) {
    const std::vector<Row> rows = rowsOf(table, id);
    ASSERT_EQ(rows.size(), 10u) << id;
    std::set<std::tuple<std::string, std::string, std::string, std::string>> installed;
    for (const Row& row : rows) {
      SCOPED_TRACE(id + " rank " + row.at("rank"));
      EXPECT_EQ(row.at("error"), "");
      EXPECT_GE(csvFloat(row.at("production80")), target);
      EXPECT_LE(csvFloat(row.at("gearbox_loading")), 100);
      EXPECT_LE(csvFloat(row.at("structure_loading")), 100);
      const auto unit = std::find_if(units.begin(), units.end(), [&](const PumpingUnitRating& u) {
        return u.designation == row.at("pumping_unit");
      });
      ASSERT_NE(unit, units.end());
      EXPECT_EQ(unit->lever == LeverClass::classIII, row.at("unit_type") == "2");
      const int hole = std::stoi(row.at("crank_hole"));
      EXPECT_EQ(csvFloat(row.at("stroke_length")),
                static_cast<float>(unit->holeStrokes[static_cast<std::size_t>(hole - 1)]));
      EXPECT_TRUE(installed
                      .insert({row.at("pumping_unit"), row.at("crank_hole"),
                               row.at("plunger_diameter"), row.at("rod_number")})
                      .second)
          << "one row per unit, hole, plunger and rod number";
    }
  }
}

// The output is a function of the input alone: one thread or many, a well's
// grid whole or cut into shares, the input read in small pieces.
TEST(DesignSearch, OutputDoesNotDependOnThreadsOrShares) {
  std::vector<Well> wells;
  for (int i = 0; i < 12; ++i) {
    Well w = smallGridWell();
    w.id = "w" + std::to_string(i);
    w.targetProduction = std::to_string(80 + 60 * i);
    w.top = std::to_string(3 + 7 * i);
    w.rankBy = rankKeyNames[static_cast<std::size_t>(i) % rankKeyNames.size()];
    w.unitType = i % 2 == 0 ? "1" : "2";
    wells.push_back(w);
  }
  wells[2].targetProduction = "100000";  // no design
  wells[4].spmStep = "0";                // bad data
  const std::string input = designFile(wells);

  const RunOutput reference = designRun(input, strictFoSkrLimit, {1, 1});
  EXPECT_EQ(reference.status, batchSomeRowFailed);
  const DesignParallelism settings[] = {{1, 7}, {3, 1}, {4, 2}, {8, 5}, {2, 1000}, {}};
  for (const DesignParallelism& p : settings) {
    for (std::size_t chunk : {std::size_t{7}, std::string::npos}) {
      const RunOutput run = designRun(input, strictFoSkrLimit, p, chunk);
      EXPECT_EQ(run.status, reference.status);
      EXPECT_EQ(run.out, reference.out) << p.workers << " workers, " << p.gridShares << " shares";
      EXPECT_EQ(run.err, reference.err);
    }
  }
}

// With the wave model the first designs of each well are solved by units of
// their own on the calculating threads: the output is still that of one
// thread and one share, however many of either, and however the input comes.
TEST(DesignSearchWave, OutputDoesNotDependOnThreadsOrShares) {
  std::vector<Well> wells;
  for (int i = 0; i < 4; ++i) {
    Well w = smallGridWell();
    w.id = "w" + std::to_string(i);
    w.targetProduction = std::to_string(80 + 60 * i);
    w.top = std::to_string(2 + 9 * i);
    w.rankBy = rankKeyNames[static_cast<std::size_t>(i) % rankKeyNames.size()];
    // Loadings above the ratings, so that a card over its unit's is listed.
    w.maxGearboxLoading = w.maxStructureLoading = "130";
    wells.push_back(w);
  }
  wells[1].targetProduction = "100000";  // no design
  wells[2].spmStep = "0";                // bad data
  wells[3].maxGearboxLoading = "";       // the next design where a card breaks the rating
  const std::string input = designFile(wells);
  auto run = [&](DesignParallelism parallelism, std::size_t chunk) {
    TextSource source(input, chunk);
    std::ostringstream out, err;
    const int status =
        runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, parallelism, true);
    return RunOutput{status, out.str(), err.str()};
  };
  const RunOutput reference = run({1, 1}, std::string::npos);
  EXPECT_EQ(reference.status, batchSomeRowFailed);
  EXPECT_NE(reference.out.find("wave_over_rating"), std::string::npos)
      << "some design with wave figures";
  const struct {
    DesignParallelism parallelism;
    std::size_t chunk;
  } settings[] = {{{1, 7}, std::string::npos},
                  {{3, 1}, 7},
                  {{4, 3}, std::string::npos},
                  {{2, 1000}, 7},
                  {{}, 7}};
  for (const auto& k : settings) {
    const RunOutput other = run(k.parallelism, k.chunk);
    EXPECT_EQ(other.status, reference.status);
    EXPECT_EQ(other.out, reference.out)
        << k.parallelism.workers << " workers, " << k.parallelism.gridShares << " shares";
    EXPECT_EQ(other.err, reference.err);
  }
}

// ---------------------------------------------------------------------------
// The grid a request describes.

TEST(DesignGrid, StrokesAndSpeedsOfARequest) {
  struct Case {
    const char* strokes;
    const char* minSpm;
    const char* maxSpm;
    const char* step;
    std::vector<float> expectedStrokes;
    std::vector<float> expectedSpeeds;
  };
  const Case cases[] = {
      {"86; 64 ;64;;120;", "6", "8", "1", {64, 86, 120}, {6, 7, 8}},
      {"64", "4", "5", "0.1", {64}, {4, 4.1f, 4.2f, 4.3f, 4.4f, 4.5f, 4.6f, 4.7f, 4.8f, 4.9f, 5}},
      {"64", "10", "11", "0.3", {64}, {10, 10.3f, 10.6f, 10.9f}},
      {"64", "12", "12", "", {64}, {12}},
      {"64", "19", "", "", {64}, {19, 19.5f, 20}},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("unit_type,pump_depth,fluid_level,specific_gravity,") +
                             "tubing,rod_type,target_production,stroke_lengths,min_spm,max_spm," +
                             "spm_step\n1,5000,4500,1,anchored,D,100," + c.strokes + "," +
                             c.minSpm + "," + c.maxSpm + "," + c.step + "\n";
    TextSource source(text);
    CsvReader reader(source);
    CsvRecord header, record;
    ASSERT_TRUE(reader.next(header) && reader.next(record));
    DesignLayout layout;
    std::string error;
    ASSERT_TRUE(layout.readHeader(header, error)) << error;
    DesignRequest request;
    ASSERT_TRUE(readDesignRequest(record, layout, request, error)) << error;
    // Each stroke asked for gives the crank holes within 1 % of it, each
    // with its own stroke.
    for (const float asked : c.expectedStrokes)
      EXPECT_TRUE(std::any_of(request.strokeLengths.begin(), request.strokeLengths.end(),
                              [&](float s) { return std::fabs(s - asked) <= 0.01f * asked; }))
          << asked;
    for (const float stroke : request.strokeLengths)
      EXPECT_TRUE(std::any_of(c.expectedStrokes.begin(), c.expectedStrokes.end(), [&](float asked) {
        return std::fabs(stroke - asked) <= 0.01 * asked;
      })) << stroke;
    EXPECT_EQ(request.speeds, c.expectedSpeeds) << c.minSpm << " to " << c.maxSpm;
    EXPECT_EQ(request.candidateCount(),
              rodPlungerPairs.size() * request.installations.size() * c.expectedSpeeds.size());
  }
}

}  // namespace rodpump

namespace rodpump {

namespace {

// A well's design rows with the wave model.
CsvTable waveRun(const std::string& input, int expectedStatus = batchEveryRowComputed,
                 DesignParallelism parallelism = {}) {
  TextSource source(input);
  std::ostringstream out, err;
  EXPECT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, parallelism, true),
            expectedStatus)
      << err.str();
  return parseCsvTable(out.str());
}

// The test's own wave solve of a design row, with the well's wave inputs.
WaveResult ownWaveSolve(const Row& row, const Well& w) {
  WellCase wellCase;
  wellCase.pumpDepth = csvFloat(w.pumpDepth);
  wellCase.fluidLevel = csvFloat(w.fluidLevel);
  wellCase.specificGravity = 1;
  wellCase.tensileStrength = 115000;
  wellCase.plungerDiameter = csvFloat(row.at("plunger_diameter"));
  wellCase.rodNumber = csvFloat(row.at("rod_number"));
  wellCase.strokeLength = csvFloat(row.at("stroke_length"));
  wellCase.strokesPerMinute = csvFloat(row.at("strokes_per_minute"));
  WaveCase waveCase = waveCaseOf(wellCase, limitOr(w.damping, 0.1f), limitOr(w.pumpFillage, 1));
  waveCase.surfaceUnit =
      surfaceUnitOf(row.at("pumping_unit"), std::stoi(row.at("crank_hole"))).value();
  const WaveOutcome solved = solveWave(waveCase);
  EXPECT_TRUE(solved.solved());
  return solved.solved() ? solved.result() : WaveResult{};
}

}  // namespace

// With the wave model each design of the RP 11L ranking is solved, driven by
// its unit on its crank hole with the well's wave inputs: a design whose card
// asks more of the gearbox, the structure or the rods than the well allows
// is left out and the next takes its place, so the rows are the RP 11L list
// less those, in its order.  Where the loadings allowed are above the
// ratings, a design over them is listed and flagged wave_over_rating.
TEST(DesignSearchWave, DesignsWhoseCardBreaksALimitGiveWayToTheNext) {
  struct Case {
    const char* what;
    std::string damping, fillage, loading, rodLoading;
    bool someFlagged;
  };
  const Case cases[] = {
      {"the ratings", "", "", "", "", false},
      {"damping 0.5 and a part-filled pump, 95 % of the ratings", "0.5", "0.6", "95", "", false},
      {"130 % of the ratings", "", "", "130", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Well w;
    w.pumpDepth = "2500";
    w.fluidLevel = "2200";
    w.tubingSize = "2.875";
    w.maxGearboxLoading = w.maxStructureLoading = c.loading;
    w.damping = c.damping;
    w.pumpFillage = c.fillage;
    w.maxRodLoading = c.rodLoading;
    w.top = "1000";
    const CsvTable plain = parseCsvTable(designRun(designFile({w})).out);
    w.top = "12";
    const CsvTable wave = waveRun(designFile({w}));
    ASSERT_EQ(wave.rows.size(), 12u);
    const float loading = limitOr(c.loading, 100), rodLoading = limitOr(c.rodLoading, 100);
    const std::vector<PumpingUnitRating> units = catalogUnitRatings();
    std::size_t next = 0, left = 0, flagged = 0;
    for (const Row& row : wave.rows) {
      SCOPED_TRACE(row.at("rank"));
      // The next design of the RP 11L list that the card keeps.
      for (; next < plain.rows.size(); ++next, ++left) {
        const Row& candidate = plain.rows[next];
        const WaveResult card = ownWaveSolve(candidate, w);
        const auto unit = std::find_if(units.begin(), units.end(), [&](const auto& u) {
          return u.designation == candidate.at("pumping_unit");
        });
        if (100.0 * card.peakTorque / unit->gearboxRating <= loading &&
            100.0 * card.peakLoad / unit->structureRating <= loading &&
            *card.rodLoading <= rodLoading)
          break;
      }
      ASSERT_LT(next, plain.rows.size()) << "the fixture's RP 11L list must be long enough";
      const Row& expected = plain.rows[next++];
      for (const std::string& name : plain.names) {
        if (name != "rank" && name != "warnings") {
          EXPECT_EQ(row.at(name), expected.at(name)) << name;
        }
      }
      const WaveResult card = ownWaveSolve(row, w);
      EXPECT_EQ(csvFloat(row.at("wave_peakTorque")), card.peakTorque);
      EXPECT_EQ(csvFloat(row.at("wave_peakLoad")), card.peakLoad);
      EXPECT_LE(csvFloat(row.at("wave_gearboxLoading")), loading);
      EXPECT_LE(csvFloat(row.at("wave_structureLoading")), loading);
      EXPECT_LE(csvFloat(row.at("wave_rodLoading")), rodLoading);
      EXPECT_LE(csvFloat(row.at("gearbox_loading")), loading);
      EXPECT_LE(csvFloat(row.at("structure_loading")), loading);
      const bool over = csvFloat(row.at("wave_gearboxLoading")) > 100 ||
                        csvFloat(row.at("wave_structureLoading")) > 100;
      flagged += over;
      EXPECT_EQ(row.at("warnings").find("wave_over_rating") != std::string::npos, over);
    }
    EXPECT_EQ(flagged > 0, c.someFlagged);
    if (!c.someFlagged) {
      EXPECT_GT(left, 0u) << "the fixture must hold a design the card refuses";
    }
  }

  // The wave columns are read as batch mode reads them: a damping below 0 is
  // the well's error.
  Well bad;
  bad.damping = "-1";
  const CsvTable refused = waveRun(designFile({bad}), batchSomeRowFailed);
  ASSERT_EQ(refused.rows.size(), 1u);
  EXPECT_EQ(refused.rows[0].at("error"), "line 2: damping must be 0 or above: -1");
}

// A well whose every RP 11L design the card refuses has no design, and its
// reason counts them under the wave model; the output does not depend on
// how its grid is shared out.
TEST(DesignSearchWave, EveryDesignRefusedByTheCardIsCountedUnderTheWaveModel) {
  Well w;
  w.pumpDepth = "2500";
  w.fluidLevel = "2200";
  w.tubingSize = "2.875";
  w.pumpingUnit = "C-114D-133-54";
  w.crankHole = "1";
  w.strokeLengths = "";
  w.plungerDiameter = "1.75";
  w.targetProduction = "150";
  w.maxRodLoading = "20";
  const CsvTable plain = parseCsvTable(designRun(designFile({w})).out);
  ASSERT_FALSE(plain.rows.empty());
  ASSERT_EQ(plain.rows[0].at("error"), "") << "the fixture must have RP 11L designs";
  std::size_t designs = 0;
  {
    Well all = w;
    all.top = "100000";
    designs = rowsOf(parseCsvTable(designRun(designFile({all})).out), "w").size();
  }
  const CsvTable reference = waveRun(designFile({w}), batchSomeRowFailed, {1, 1});
  ASSERT_EQ(reference.rows.size(), 1u);
  const std::string& error = reference.rows[0].at("error");
  EXPECT_NE(error.find("wave model " + std::to_string(designs)), std::string::npos) << error;
  EXPECT_EQ(reference.rows[0].at("wave_peakTorque"), "");
  for (const DesignParallelism p : {DesignParallelism{4, 3}, DesignParallelism{2, 7}})
    EXPECT_EQ(waveRun(designFile({w}), batchSomeRowFailed, p).rows, reference.rows);
}

// Design rows feed batch mode: each carries the batch input columns of its
// design (the well's own, the design's plunger, rods, stroke, speed, unit,
// crank hole and unit type), so the design file read back by batch mode with
// the wave model recalculates every design, RP 11L and wave figures alike.
// The wells: a conventional one, one whose blank unit type each design takes
// from its unit, a front-lever one with wave inputs of its own (its gearbox
// allowed twice its rating: the wave model's torque on a front-mounted unit
// runs some 40 % above the RP 11L figure), and one without a design.
TEST(DesignSearchWave, DesignRowsReadBackByBatchModeGiveTheSameFigures) {
  const std::string wells =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,rod_type,tubing,tubing_size,"
      "target_production,damping,pump_fillage,casing_pressure,max_gearbox_loading,top\n"
      "A,1,5000,4500,1,D,anchored,2.875,150,,,,,4\n"
      "B,,3000,2500,1,C,2.375,,100,0.3,0.8,,,4\n"
      "C,2,3000,2800,1.05,D,anchored,3.5,150,0.5,0.8,50,200,4\n"
      "F,1,5000,4500,1,D,anchored,2.875,100000,,,,,\n";
  const CsvTable designs = waveRun(wells, batchSomeRowFailed);
  TextSource source([&] {
    std::ostringstream out, err;
    TextSource in(wells);
    runDesignSearch(in, "wells.csv", out, err, strictFoSkrLimit, {}, true);
    return out.str();
  }());
  std::ostringstream out, err;
  BatchWaveOptions wave;
  wave.enabled = true;
  runBatch(source, "designs.csv", out, err, strictFoSkrLimit, {}, wave);
  // rodpump's own columns read back are written anew by batch mode, once each.
  const CsvTable batch = parseCsvTable(out.str());
  ASSERT_EQ(batch.rows.size(), designs.rows.size()) << err.str();
  std::set<std::string> unitTypes;
  for (std::size_t i = 0; i < designs.rows.size(); ++i) {
    const Row& design = designs.rows[i];
    SCOPED_TRACE(design.at("id") + " " + design.at("rank"));
    if (design.at("id") == "F") {
      EXPECT_NE(design.at("error"), "");
      continue;
    }
    if (design.at("id") == "C") {
      const auto unit = findUnit(design.at("pumping_unit"));
      ASSERT_TRUE(unit.ok());
      EXPECT_EQ(unit.value()->lever(), LeverClass::classIII);
    }
    if (design.at("id") == "B") unitTypes.insert(design.at("unit_type"));
    EXPECT_EQ(design.at("error"), "");
    for (const std::string& name : designs.names) {
      ASSERT_EQ(batch.rows[i].count(name), 1u) << name;
      // wave_over_rating too: batch mode raises it against the row's unit.
      EXPECT_EQ(batch.rows[i].at(name), design.at(name)) << name;
    }
  }
  // A blank unit type takes the class of each design's unit.
  EXPECT_FALSE(unitTypes.empty());
  for (const std::string& type : unitTypes) EXPECT_TRUE(type == "1" || type == "2") << type;
}

// A long list solves only its first designs by the wave model: those below
// keep their RP 11L figures, have their wave columns empty and say why.
TEST(DesignSearchWave, TheWaveModelSolvesTheFirstDesignsOfAWellOnly) {
  Well w = smallGridWell();
  w.tubingSize = "2.875";
  w.allowMills = "true";
  w.spmStep = "1";
  // Loadings the card never breaks: every design keeps its place.
  w.maxGearboxLoading = w.maxStructureLoading = w.maxRodLoading = "1000";
  const std::string input = designFile({w});
  const CsvTable plain = parseCsvTable(designRun(input).out);
  ASSERT_GT(plain.rows.size(), maximumWaveDesigns) << "a list longer than the wave model solves";
  TextSource source(input);
  std::ostringstream out, err;
  ASSERT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, true),
            batchEveryRowComputed)
      << err.str();
  const CsvTable wave = parseCsvTable(out.str());
  ASSERT_EQ(wave.rows.size(), plain.rows.size());
  for (std::size_t i = 0; i < wave.rows.size(); ++i) {
    const Row& row = wave.rows[i];
    SCOPED_TRACE("rank " + row.at("rank"));
    EXPECT_EQ(row.at("rank"), std::to_string(i + 1));
    EXPECT_EQ(row.at("peakTorque"), plain.rows[i].at("peakTorque"));
    if (i < maximumWaveDesigns) {
      EXPECT_FALSE(row.at("wave_peakLoad").empty());
      EXPECT_EQ(row.at("error").find("not solved"), std::string::npos) << row.at("error");
    } else {
      EXPECT_EQ(row.at("wave_peakLoad"), "");
      EXPECT_EQ(row.at("wave_peakTorque"), "");
      EXPECT_EQ(row.at("error"),
                "line 2: wave model: not solved: beyond the 100 designs of one well it solves");
      EXPECT_EQ(row.at("warnings"), plain.rows[i].at("warnings"))
          << "no wave_over_rating without a wave card";
    }
  }
}

// Design rows read back by batch mode as they are: batch mode recalculates
// each design to the figures the search gave it,
// each column once; the design's rank, unit and loadings pass on.  With the
// wave model the row's unit drives the rods, in balance, as in the search.
TEST(DesignSearchWave, DesignRowsReadBackByBatchModeGiveTheirOwnFigures) {
  Well w = smallGridWell();
  w.top = "6";
  const std::string input = designFile({w});
  for (const bool wave : {false, true}) {
    SCOPED_TRACE(wave ? "with the wave model" : "RP 11L");
    TextSource source(input);
    std::ostringstream out, err;
    ASSERT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, wave),
              batchEveryRowComputed)
        << err.str();
    const std::string designs = out.str();
    // The rows carry the well's columns: read back as they are.
    const std::string& joined = designs;
    TextSource back(joined);
    std::ostringstream batchOut, batchErr;
    // The rows carry the unit and the wave model's columns: batch mode reads
    // them with the model, which leaves the RP 11L figures as they are.
    ASSERT_EQ(runBatch(back, "designs.csv", batchOut, batchErr, strictFoSkrLimit, {},
                       BatchWaveOptions{true, ""}),
              batchEveryRowComputed)
        << batchErr.str();
    EXPECT_NE(batchErr.str().find("rodpump's own output read back"), std::string::npos);
    const CsvTable design = parseCsvTable(designs);
    const CsvTable batch = parseCsvTable(batchOut.str());
    ASSERT_EQ(batch.rows.size(), design.rows.size());
    ASSERT_FALSE(batch.rows.empty());
    std::set<std::string> names(batch.names.begin(), batch.names.end());
    EXPECT_EQ(names.size(), batch.names.size()) << "each column once";
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
      for (const std::string& name : design.names) {
        if (name == "error") continue;
        // Batch mode raises wave_over_rating against the row's unit as the search does;
        // read back with the model, an RP 11L design's row may gain it.
        std::string got = batch.rows[i].at(name);
        if (!wave && name == "warnings")
          for (const char* flag : {";wave_over_rating", "wave_over_rating"})
            if (const std::size_t at = got.find(flag); at != std::string::npos)
              got.erase(at, std::strlen(flag));
        EXPECT_EQ(got, design.rows[i].at(name)) << name << " of design " << i;
      }
    }
  }
}

// A front-lever well (unit_type 2) is designed on Class III units only, a conventional one on
// Class I units; a pumping_units list that names a unit of the other class is the well's error.
TEST(DesignSearchUnits, AFrontLeverWellPairsWithClassIIIUnitsOnly) {
  constexpr const char* header =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
      "top,pumping_units\n";
  const struct {
    const char* unitType;
    const char* units;
    std::optional<LeverClass> lever;  // of every design's unit; none for an error row
    const char* error;
  } cases[] = {
      {"2", "", LeverClass::classIII, ""},
      {"1", "", LeverClass::classI, ""},
      {"2", "M-114D-143-64;a-114d-173-64", LeverClass::classIII, ""},
      {"2", "M-114D-143-64;C-114D-143-74", std::nullopt,
       "pumping_units: C-114D-143-74 is a Class I unit; unit_type 2 (front lever) takes Class III "
       "units"},
      {"1", "m-114d-143-64", std::nullopt,
       "pumping_units: M-114D-143-64 is a Class III unit; unit_type 1 takes Class I units"},
  };
  UnitCatalog catalog;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unitType) + " " + c.units);
    const RunOutput run = designRun(std::string(header) + "w," + c.unitType +
                                    ",4000,3500,1,anchored,D,120,20," + c.units + "\n");
    const CsvTable table = parseCsvTable(run.out);
    ASSERT_FALSE(table.rows.empty()) << run.err;
    if (!c.lever) {
      EXPECT_EQ(run.status, batchSomeRowFailed);
      ASSERT_EQ(table.rows.size(), 1u);
      EXPECT_EQ(table.rows[0].at("error"), std::string("line 2: ") + c.error);
      continue;
    }
    EXPECT_EQ(run.status, batchEveryRowComputed) << table.rows[0].at("error");
    EXPECT_EQ(table.rows.size(), 20u);
    for (const Row& row : table.rows) {
      const UnitsOutcome<const CatalogUnit*> unit = catalog.find(row.at("pumping_unit"));
      ASSERT_TRUE(unit.ok()) << row.at("pumping_unit");
      EXPECT_EQ(unit.value()->lever(), *c.lever) << row.at("pumping_unit");
    }
  }
}

// crank_rotation turns the unit of every design the wave model solves: blank is each unit's
// usual direction, the other way another card; the RP 11L design is the same either way.
TEST(DesignSearchUnits, CrankRotationTurnsEveryDesignsUnitInTheWaveModel) {
  constexpr const char* header =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
      "top,pumping_units,crank_rotation,max_gearbox_loading,max_structure_loading,max_rod_"
      "loading\n";
  auto designs = [&](const char* rotation) {
    TextSource source(std::string(header) + "w,2,4000,3500,1,anchored,D,120,3,M-114D-143-64," +
                      rotation + ",1000,1000,1000\n");
    std::ostringstream out, err;
    const int status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, true);
    EXPECT_EQ(status, batchEveryRowComputed) << err.str() << out.str();
    return parseCsvTable(out.str());
  };
  const CsvTable usual = designs(""), counter = designs("counterclockwise"),
                 clockwise = designs("Clockwise");
  ASSERT_EQ(usual.rows.size(), 3u);
  // Loadings the card never breaks, so that the designs keep their places;
  // each row echoes its well's crank_rotation.
  ASSERT_EQ(counter.rows.size(), usual.rows.size());
  for (std::size_t i = 0; i < usual.rows.size(); ++i)
    for (const auto& [name, value] : usual.rows[i])
      if (name != "crank_rotation") {
        EXPECT_EQ(counter.rows[i].at(name), value) << name;
      }
  ASSERT_EQ(clockwise.rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Row& row = clockwise.rows[i];
    for (const auto& [name, value] : usual.rows[i])
      if (!name.starts_with("wave_") && name != "warnings" && name != "crank_rotation") {
        EXPECT_EQ(row.at(name), value) << name;
      }
    WellCase well;
    well.unitType = 2;
    well.pumpDepth = 4000;
    well.fluidLevel = 3500;
    well.specificGravity = 1;
    well.tensileStrength = 115000;
    well.plungerDiameter = csvFloat(row.at("plunger_diameter"));
    well.rodNumber = csvFloat(row.at("rod_number"));
    well.strokeLength = csvFloat(row.at("stroke_length"));
    well.strokesPerMinute = csvFloat(row.at("strokes_per_minute"));
    WaveCase turned = waveCaseOf(well);
    turned.surfaceUnit =
        surfaceUnitOf("M-114D-143-64", std::stoi(row.at("crank_hole")), Rotation::clockwise)
            .value();
    const WaveOutcome solved = solveWave(turned);
    ASSERT_TRUE(solved.solved());
    EXPECT_EQ(csvFloat(row.at("wave_peakTorque")), solved.result().peakTorque);
    EXPECT_EQ(csvFloat(row.at("wave_peakLoad")), solved.result().peakLoad);
    EXPECT_NE(row.at("wave_peakTorque"), usual.rows[i].at("wave_peakTorque"));
  }

  TextSource source(std::string(header) +
                    "w,2,4000,3500,1,anchored,D,120,3,M-114D-143-64,left,,,\n");
  std::ostringstream out, err;
  EXPECT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit), batchSomeRowFailed);
  const CsvTable refused = parseCsvTable(out.str());
  ASSERT_EQ(refused.rows.size(), 1u);
  EXPECT_EQ(refused.rows[0].at("error"),
            "line 2: crank_rotation must be clockwise or counterclockwise: left");
}

}  // namespace rodpump

namespace rodpump {
namespace {

// An output that records, at each flush, how many bytes had reached it and
// when: what a reader at the other end of a pipe has seen by then.
class FlushTimes final : public std::stringbuf {
 public:
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<std::size_t, double>> flushes;  // bytes, milliseconds from the start

 protected:
  int sync() override {
    flushes.emplace_back(str().size(),
                         std::chrono::duration<double, std::milli>(Clock::now() - start_).count());
    return 0;
  }

 private:
  Clock::time_point start_ = Clock::now();
};

TEST(DesignSearchWave, RowsGoOutAsSoonAsTheyAndTheRowsBeforeThemAreDone) {
  // Twenty quick wells, then twelve whose 100 designs each take a wave solve:
  // the quick wells' rows are flushed at once, long before the slow ones are
  // done, and each slow well's rows go out when it is done, not all at the end.
  std::string wells =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
      "top,stroke_lengths,min_spm,max_spm,spm_step,allow_mills\n";
  for (int i = 0; i < 20; ++i)
    wells += "q" + std::to_string(i) + ",1,5000,4500,1,anchored,D,150,1,55.5,12,18,2,false\n";
  for (int i = 0; i < 12; ++i)
    wells += "slow" + std::to_string(i) +
             ",1,3000,2500,1,anchored,D,10,100,20;30;40;50;60;70;80,2,30,0.2,true\n";
  TextSource source(wells);
  FlushTimes times;
  std::ostream out(&times);
  std::ostringstream err;
  ASSERT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {2, 1}, true),
            batchEveryRowComputed)
      << err.str();
  const std::string text = times.str();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 20 + 12 * 100);
  const std::size_t quickEnd = text.find("\nslow0,") + 1;  // the bytes up to the slow wells' rows
  const std::size_t firstSlowEnd = text.find("\nslow1,") + 1;
  ASSERT_FALSE(times.flushes.empty());
  const double end = times.flushes.back().second;
  auto firstFlushWith = [&](std::size_t bytes) {
    for (const auto& [flushed, at] : times.flushes)
      if (flushed >= bytes) return at;
    return end;
  };
  // The slow well takes a while: the test means something only then.
  ASSERT_GE(end, 300) << "the slow wells were quick";
  EXPECT_LT(firstFlushWith(quickEnd), end / 2) << "the quick wells waited for the slow one";
  EXPECT_LT(firstFlushWith(firstSlowEnd), end / 2)
      << "the first slow well's rows came out at the end";
}

}  // namespace
}  // namespace rodpump
