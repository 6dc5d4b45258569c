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
};

constexpr const char* designHeader =
    "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,tensile_strength,"
    "target_production,max_peak_torque,max_peak_load,stress_factor,stroke_lengths,min_spm,"
    "max_spm,spm_step,allow_mills,top,rank_by,tubing_size,pump_type,pumping_units";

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
                                 &w.pumpingUnits};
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

// The grid of a well whose stroke lengths are listed and whose speeds are
// whole numbers, written out here as batch mode takes them.
std::vector<std::string> strokesOf(const Well& w) {
  std::vector<std::string> strokes;
  std::stringstream list(w.strokeLengths);
  for (std::string stroke; std::getline(list, stroke, ';');) strokes.push_back(stroke);
  return strokes;
}
std::vector<std::string> speedsOf(const Well& w) {
  std::vector<std::string> speeds;
  for (int n = std::stoi(w.minSpm); n <= std::stoi(w.maxSpm); n += std::stoi(w.spmStep))
    speeds.push_back(std::to_string(n));
  return speeds;
}

// ---------------------------------------------------------------------------
// The brute force: every plunger the rod string table names with every rod
// number it names, every stroke and every speed, as rows of a batch file.
// Pairs the table does not hold are batch mode's row errors, not candidates.

struct BatchCandidate {
  float plunger, rod, stroke, spm;
  Row row;  // batch mode's output row
};

struct BruteForce {
  std::vector<std::string> batchNames;  // batch output header
  std::vector<BatchCandidate> candidates;
};

BruteForce everyCombinationThroughBatch(const Well& w, float foSkrLimit) {
  const std::vector<std::string> strokes = strokesOf(w), speeds = speedsOf(w);
  std::set<float> plungers, rods;
  for (const RodStringRow& row : rodStringTable) {
    rods.insert(row.rodNumber);
    if (!row.anyPlunger) plungers.insert(row.plungerDiameter);
  }
  std::string text =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n";
  std::vector<BatchCandidate> inputs;
  for (float p : plungers)
    for (float r : rods)
      for (const std::string& s : strokes)
        for (const std::string& n : speeds) {
          text += std::to_string(inputs.size()) + "," + w.unitType + "," + w.pumpDepth + "," +
                  w.fluidLevel + "," + shortest(p) + "," + s + "," + n + "," + w.specificGravity +
                  "," + shortest(r) + "," + w.rodType + "," + w.tensileStrength + "," + w.tubing +
                  "\n";
          inputs.push_back({p, r, csvFloat(s), csvFloat(n), {}});
        }
  const RunOutput run = batchRun(text, foSkrLimit);
  EXPECT_NE(run.status, batchCannotRun) << run.err;
  const CsvTable table = parseCsvTable(run.out);
  EXPECT_EQ(table.rows.size(), inputs.size());
  BruteForce result;
  result.batchNames = table.names;
  for (std::size_t i = 0; i < std::min(inputs.size(), table.rows.size()); ++i) {
    EXPECT_EQ(table.rows[i].at("id"), std::to_string(i));
    if (table.rows[i].at("error").find("is not in the rod string table") != std::string::npos)
      continue;
    inputs[i].row = table.rows[i];
    result.candidates.push_back(inputs[i]);
  }
  return result;
}

float limitOr(const std::string& text, float otherwise) {
  return text.empty() ? otherwise : csvFloat(text);
}

// The limits a batch row breaks, as the man page states them.
struct Breaks {
  bool calculation = false, charts = false, target = false, stress = false, load = false,
       torque = false, fit = false, unit = false;
  bool any() const {
    return calculation || charts || target || stress || load || torque || fit || unit;
  }
};

// The pumping units a well may have: the catalog, or those pumping_units
// names (any case), of the class its unit type asks for (Class I for a
// conventional unit, Class III for a front-lever one).
std::vector<PumpingUnitRating> unitsOf(const Well& w) {
  std::vector<PumpingUnitRating> units;
  const std::optional<LeverClass> lever = w.unitType == "1"   ? std::optional(LeverClass::classI)
                                          : w.unitType == "2" ? std::optional(LeverClass::classIII)
                                                              : std::nullopt;
  for (const PumpingUnitRating& unit : catalogUnitRatings()) {
    if (lever && unit.lever != *lever) continue;
    bool named = w.pumpingUnits.empty();
    std::stringstream list(w.pumpingUnits);
    for (std::string name; std::getline(list, name, ';');)
      named |=
          std::equal(name.begin(), name.end(), unit.designation.begin(), unit.designation.end(),
                     [](char a, char b) { return std::toupper(a) == std::toupper(b); });
    if (named) units.push_back(unit);
  }
  return units;
}

// The smallest unit (gearbox rating, then structure rating) with a crank
// hole within 1 % of the stroke that carries the peak torque and load.
const PumpingUnitRating* smallestUnit(const std::vector<PumpingUnitRating>& units, float stroke,
                                      float peakTorque, float peakLoad) {
  const PumpingUnitRating* best = nullptr;
  for (const PumpingUnitRating& u : units) {
    bool hole = false;
    for (int h = 0; h < u.holeCount; ++h)
      hole |= std::fabs(u.holeStrokes[h] - stroke) <= 0.01 * stroke;
    if (!hole || u.gearboxRating < peakTorque || u.structureRating < peakLoad) continue;
    if (best == nullptr || std::tie(u.gearboxRating, u.structureRating) <
                               std::tie(best->gearboxRating, best->structureRating))
      best = &u;
  }
  return best;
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

Breaks breaksOf(const BatchCandidate& c, const Well& w) {
  const Row& r = c.row;
  Breaks b;
  if (!fitsTubing(w, c.plunger, c.rod)) {
    b.fit = true;
    return b;
  }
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
  b.unit = smallestUnit(unitsOf(w), c.stroke, csvFloat(r.at("peakTorque")),
                        csvFloat(r.at("peakLoad"))) == nullptr;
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

// The designs the search must list for `w`: the brute force filtered by the
// limits, sorted by the rank key with the stated tie order, cut to top.
// A blank rank_by or `unit` orders by the unit's gearbox rating, then the
// lowest speed, the longest stroke and the smallest peak load.
std::vector<BatchCandidate> expectedDesigns(const BruteForce& all, const Well& w) {
  std::vector<BatchCandidate> kept;
  for (const BatchCandidate& c : all.candidates)
    if (!breaksOf(c, w).any()) kept.push_back(c);
  const std::vector<PumpingUnitRating> units = unitsOf(w);
  const bool byUnit = w.rankBy.empty() || equalIgnoringCase(w.rankBy, "unit");
  auto order = [&](const BatchCandidate& c) {
    if (!byUnit)
      return std::make_tuple(rankKey(c, w.rankBy), 0.0f, 0.0f, 0.0f, c.plunger, c.rod, c.stroke,
                             c.spm);
    const float load = csvFloat(c.row.at("peakLoad"));
    const PumpingUnitRating* unit =
        smallestUnit(units, c.stroke, csvFloat(c.row.at("peakTorque")), load);
    return std::make_tuple(static_cast<float>(unit->gearboxRating), c.spm, -c.stroke, load,
                           c.plunger, c.rod, c.stroke, c.spm);
  };
  std::sort(kept.begin(), kept.end(),
            [&](const BatchCandidate& a, const BatchCandidate& b) { return order(a) < order(b); });
  const std::size_t top = w.top.empty() ? 10 : static_cast<std::size_t>(csvFloat(w.top));
  if (kept.size() > top) kept.resize(top);
  return kept;
}

// The design rows against the batch rows they must repeat, column by column.
void expectDesignRows(const std::vector<Row>& rows, const std::vector<BatchCandidate>& expected,
                      const std::vector<std::string>& batchNames, const Well& w,
                      const std::string& what) {
  const std::vector<PumpingUnitRating> units = unitsOf(w);
  ASSERT_EQ(rows.size(), expected.size()) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const BatchCandidate& c = expected[i];
    const std::string at = what + ", rank " + std::to_string(i + 1);
    EXPECT_EQ(row.at("rank"), std::to_string(i + 1)) << at;
    EXPECT_EQ(csvFloat(row.at("plunger_diameter")), c.plunger) << at;
    EXPECT_EQ(csvFloat(row.at("rod_number")), c.rod) << at;
    EXPECT_EQ(csvFloat(row.at("stroke_length")), c.stroke) << at;
    EXPECT_EQ(csvFloat(row.at("strokes_per_minute")), c.spm) << at;
    // The smallest unit that carries it, on the hole that gives its stroke.
    const float torque = csvFloat(c.row.at("peakTorque")), load = csvFloat(c.row.at("peakLoad"));
    const PumpingUnitRating* unit = smallestUnit(units, c.stroke, torque, load);
    ASSERT_NE(unit, nullptr) << at;
    EXPECT_EQ(row.at("pumping_unit"), unit->designation) << at;
    const int hole = std::stoi(row.at("crank_hole"));
    ASSERT_TRUE(hole >= 1 && hole <= unit->holeCount) << at;
    EXPECT_LE(std::fabs(unit->holeStrokes[hole - 1] - c.stroke), 0.01 * c.stroke) << at;
    EXPECT_NEAR(csvFloat(row.at("gearbox_loading")), 100.0 * torque / unit->gearboxRating, 1e-4)
        << at;
    EXPECT_NEAR(csvFloat(row.at("structure_loading")), 100.0 * load / unit->structureRating, 1e-4)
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
  std::vector<std::string> expected = {"id",
                                       "rank",
                                       "plunger_diameter",
                                       "rod_number",
                                       "stroke_length",
                                       "strokes_per_minute",
                                       "pumping_unit",
                                       "crank_hole",
                                       "gearbox_loading",
                                       "structure_loading"};
  // Batch mode repeats its inputs after the id; a design row has its own
  // inputs instead, then batch mode's columns from error on.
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
    const std::vector<BatchCandidate> expected = expectedDesigns(all, c.well);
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
      {"units whose crank holes give none of the strokes",
       [](Well& w) {
         w.pumpingUnits = "C-25D-53-30;c-25d-67-30";
         w.targetProduction = "1";
       },
       "pumping units"},
      {"1.9 in tubing",
       [](Well& w) {
         w.tubingSize = "1.9";
         w.targetProduction = "100000";
       },
       "tubing fit"},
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
    for (const BatchCandidate& candidate : all.candidates) {
      const Breaks b = breaksOf(candidate, w);
      if (b.target && !b.calculation && !b.charts && !b.stress && !b.load && !b.torque && !b.unit)
        bestWithinLimits = std::max(bestWithinLimits, csvFloat(candidate.row.at("production80")));
      counts["calculation faults"] += b.calculation;
      counts["outside the charts"] += b.charts;
      counts["target_production"] += b.target;
      counts["stress_factor"] += b.stress;
      counts["max_peak_load"] += b.load;
      counts["max_peak_torque"] += b.torque;
      counts["tubing fit"] += b.fit;
      counts["pumping units"] += b.unit;
    }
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
    EXPECT_NE(
        error.find(std::string("most cut by ") + c.mostCutBy + " (" + std::to_string(most->second) +
                   " of " + std::to_string(all.candidates.size()) + " candidates)"),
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
// order, and lifting the limit brings the others back.  Most limits are set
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
    lifted.maxSpm = "24";  // 24 strokes/min leaves the charts for many strings
    lifted.spmStep = "8";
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
// search on those units cuts it under the units; a design on the table's
// largest unit, once it is in the grid, has batch mode's figures for that
// very case.
TEST(DesignSearch, DesignRowsHaveBatchModesFiguresAndTheHandCalculationNeedsALargerUnit) {
  const std::string batchOut =
      batchRun(
          "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
          "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n"
          "N15,1,5000,4500,1.5,64,15,1,76,D,,anchored\n"
          "N15,1,5000,4500,1.75,55.5,15.5,1,65,D,,anchored\n",
          strictFoSkrLimit)
          .out;
  const CsvTable batch = parseCsvTable(batchOut);
  ASSERT_EQ(batch.rows.size(), 2u);
  EXPECT_EQ(batch.rows[0].at("peakTorque"), "178358.66");
  EXPECT_EQ(batch.rows[0].at("production80"), "179");
  const Row& expected = batch.rows[1];
  ASSERT_LE(csvFloat(expected.at("peakTorque")), 114000) << "the catalog's largest unit carries it";

  Well hand;
  hand.id = "N15";
  hand.strokeLengths = "64";
  hand.minSpm = "15";
  hand.maxSpm = "15";
  hand.pumpingUnits = textbookDesignations();
  const RunOutput cut = designRun(designFile({hand}));
  EXPECT_EQ(cut.status, batchSomeRowFailed);
  const std::vector<Row> cutRows = rowsOf(parseCsvTable(cut.out), "N15");
  ASSERT_EQ(cutRows.size(), 1u);
  EXPECT_NE(cutRows[0].at("error").find("most cut by pumping units"), std::string::npos)
      << cutRows[0].at("error");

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
    w.pumpingUnits = textbookDesignations();
    const RunOutput run = designRun(designFile({w}));
    EXPECT_EQ(run.status, batchEveryRowComputed) << grid.what << ": " << run.err;
    const CsvTable design = parseCsvTable(run.out);
    int found = 0;
    for (const Row& row : design.rows) {
      if (row.at("plunger_diameter") != "1.75" || row.at("rod_number") != "65" ||
          row.at("stroke_length") != "55.5" || row.at("strokes_per_minute") != "15.5")
        continue;
      ++found;
      // Every column the two share: the id, the design's inputs that batch
      // mode repeats, and everything from error on.
      for (const std::string& name : batch.names) {
        if (row.count(name) == 0) continue;
        EXPECT_EQ(row.at(name), expected.at(name)) << grid.what << ": " << name;
      }
      EXPECT_EQ(row.count("peakTorque"), 1u);
      EXPECT_EQ(row.at("pumping_unit"), "C-114D-133-54");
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
            "line " + std::to_string(wells.size() + 2) + ": the row has 3 fields, the header 22");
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
      {"unit_type,pump_depth,fluid_level,plunger_diameter,specific_gravity,tubing,rod_type,"
       "target_production\n",
       "rodpump: wells.csv: line 1: unknown column \"plunger_diameter\" (the search chooses "
       "plunger_diameter, rod_number, stroke_length and strokes_per_minute itself)\n"},
      {"id,\"unit_type\"x\n",
       "rodpump: wells.csv: line 1: the header line is malformed: text after the closing quote "
       "of a field\n"},
      // Columns of the file's own named like the output's would be written twice.
      {std::string(designHeader) + ",Rank,notes,wave_peakLoad\n",
       "rodpump: wells.csv: line 1: \"Rank\" and \"wave_peakLoad\" are columns rodpump writes "
       "itself; rename them (say \"Rank_given\")\n"},
      {std::string(designHeader) + ",error,rod_number\n",
       "rodpump: wells.csv: line 1: unknown column \"rod_number\" (the search chooses "
       "plunger_diameter, rod_number, stroke_length and strokes_per_minute itself); \"error\" is "
       "a column rodpump writes itself; rename it (say \"error_given\")\n"},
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
  const RunOutput r = designRun(designFile({w}));
  ASSERT_EQ(r.status, batchEveryRowComputed) << r.err;
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_FALSE(table.rows.empty());
  bool sawFast = false, sawSlow = false;
  for (const Row& row : table.rows) {
    const std::string& warnings = row.at("warnings");
    EXPECT_NE(warnings.find("specific_gravity_out_of_range"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("unknown_unit_type"), std::string::npos) << warnings;
    const bool fast = std::stof(row.at("strokes_per_minute")) > 40;
    (fast ? sawFast : sawSlow) = true;
    EXPECT_EQ(warnings.find("speed_out_of_range") != std::string::npos, fast)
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
  // The strokes are the crank holes' of the catalog's units.
  const std::vector<float> holes = crankHoleStrokes(catalogUnitRatings());
  for (const char* id : {"1", "2"}) {
    const std::vector<Row> rows = rowsOf(table, id);
    ASSERT_EQ(rows.size(), 10u) << id;
    for (const Row& row : rows) {
      const float stroke = csvFloat(row.at("stroke_length"));
      const float spm = csvFloat(row.at("strokes_per_minute"));
      EXPECT_NE(std::find(holes.begin(), holes.end(), stroke), holes.end()) << stroke;
      EXPECT_FALSE(row.at("pumping_unit").empty());
      EXPECT_TRUE(spm >= 4 && spm <= 20 && spm * 2 == std::floor(spm * 2)) << spm;
      EXPECT_EQ(row.at("in_range"), "true");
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
    wells.push_back(w);
  }
  wells[1].targetProduction = "100000";  // no design
  wells[2].spmStep = "0";                // bad data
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
    EXPECT_EQ(request.strokeLengths, c.expectedStrokes) << c.strokes;
    EXPECT_EQ(request.speeds, c.expectedSpeeds) << c.minSpm << " to " << c.maxSpm;
    EXPECT_EQ(request.candidateCount(),
              rodPlungerPairs.size() * c.expectedStrokes.size() * c.expectedSpeeds.size());
  }
}

}  // namespace rodpump

namespace rodpump {

// With the wave model each listed design is solved driven by its unit on the
// crank hole of its stroke: the rows are the search's, with the wave columns
// after them, and wave_over_rating exactly where the wave card asks more
// torque or load than the unit is rated for.
// A long list solves only its first designs by the wave model: those below
// keep their RP 11L figures, have their wave columns empty and say why.
TEST(DesignSearchWave, TheWaveModelSolvesTheFirstDesignsOfAWellOnly) {
  Well w = smallGridWell();
  w.tubingSize = "2.875";
  w.allowMills = "true";
  w.spmStep = "1";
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
                "line 2: wave model: not solved below rank 100, the most designs of one well it "
                "solves");
      EXPECT_EQ(row.at("warnings"), plain.rows[i].at("warnings"))
          << "no wave_over_rating without a wave card";
    }
  }
}

// Design rows read back by batch mode, the well's columns joined to them:
// batch mode recalculates each design to the figures the search gave it,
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
    // The well's columns joined to every design row.
    std::string joined;
    std::stringstream lines(designs);
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false)
      joined += line +
                (first ? ",unit_type,pump_depth,fluid_level,specific_gravity,rod_type,"
                         "tensile_strength,tubing"
                       : "," + w.unitType + "," + w.pumpDepth + "," + w.fluidLevel + "," +
                             w.specificGravity + "," + w.rodType + ",," + w.tubing) +
                "\n";
    TextSource back(joined);
    std::ostringstream batchOut, batchErr;
    ASSERT_EQ(runBatch(back, "designs.csv", batchOut, batchErr, strictFoSkrLimit, {},
                       BatchWaveOptions{wave, ""}),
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
        // Batch mode raises wave_over_rating against the row's unit as the search does.
        EXPECT_EQ(batch.rows[i].at(name), design.rows[i].at(name)) << name << " of design " << i;
      }
    }
  }
}

TEST(DesignSearchWave, ListedDesignsCarryTheWaveColumnsAndAreFlaggedOverTheirRating) {
  Well w;
  w.pumpDepth = "2500";
  w.fluidLevel = "2200";
  w.tubingSize = "2.875";
  w.top = "12";
  const std::string input = designFile({w});
  const CsvTable plain = parseCsvTable(designRun(input).out);
  TextSource source(input);
  std::ostringstream out, err;
  ASSERT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, true),
            batchEveryRowComputed)
      << err.str();
  const CsvTable wave = parseCsvTable(out.str());

  std::vector<std::string> names = plain.names;
  for (const char* name : {"wave_peakLoad", "wave_peakTorque", "wave_pumpDisplacement"})
    ASSERT_NE(std::find(wave.names.begin(), wave.names.end(), name), wave.names.end()) << name;
  ASSERT_GT(wave.names.size(), names.size());
  EXPECT_TRUE(std::equal(names.begin(), names.end(), wave.names.begin()))
      << "the wave columns come after the design's and batch mode's";
  ASSERT_EQ(wave.rows.size(), 12u);
  ASSERT_EQ(plain.rows.size(), wave.rows.size());

  const std::vector<PumpingUnitRating> units = catalogUnitRatings();
  std::size_t flagged = 0;
  for (std::size_t i = 0; i < wave.rows.size(); ++i) {
    const Row& row = wave.rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(row.at("error"), "");
    for (const std::string& name : names)
      if (name != "warnings") {
        EXPECT_EQ(row.at(name), plain.rows[i].at(name)) << name;
      }
    const auto unit = std::find_if(units.begin(), units.end(), [&](const PumpingUnitRating& u) {
      return u.designation == row.at("pumping_unit");
    });
    ASSERT_NE(unit, units.end()) << row.at("pumping_unit");
    // The test's own solve of the same design on the same unit and hole.
    WellCase wellCase;
    wellCase.pumpDepth = 2500;
    wellCase.fluidLevel = 2200;
    wellCase.specificGravity = 1;
    wellCase.tensileStrength = 115000;
    wellCase.plungerDiameter = csvFloat(row.at("plunger_diameter"));
    wellCase.rodNumber = csvFloat(row.at("rod_number"));
    wellCase.strokeLength = csvFloat(row.at("stroke_length"));
    wellCase.strokesPerMinute = csvFloat(row.at("strokes_per_minute"));
    WaveCase waveCase = waveCaseOf(wellCase);
    waveCase.surfaceUnit =
        surfaceUnitOf(unit->designation, std::stoi(row.at("crank_hole"))).value();
    const WaveOutcome solved = solveWave(waveCase);
    ASSERT_TRUE(solved.solved());
    EXPECT_EQ(csvFloat(row.at("wave_peakTorque")), solved.result().peakTorque);
    EXPECT_EQ(csvFloat(row.at("wave_peakLoad")), solved.result().peakLoad);
    const bool over = double{solved.result().peakTorque} > unit->gearboxRating ||
                      double{solved.result().peakLoad} > unit->structureRating;
    flagged += over;
    const std::string expectedWarnings =
        plain.rows[i].at("warnings").empty()
            ? std::string(over ? "wave_over_rating" : "")
            : plain.rows[i].at("warnings") + (over ? ";wave_over_rating" : "");
    EXPECT_EQ(row.at("warnings"), expectedWarnings);
  }
  EXPECT_GT(flagged, 0u) << "the fixture must hold a design the wave card overloads";
  EXPECT_LT(flagged, wave.rows.size()) << "and one it does not";

  // A well without a design has the wave columns empty.
  Well far = w;
  far.targetProduction = "100000";
  TextSource farSource(designFile({far}));
  std::ostringstream farOut, farErr;
  EXPECT_EQ(runDesignSearch(farSource, "wells.csv", farOut, farErr, strictFoSkrLimit, {}, true),
            batchSomeRowFailed);
  const CsvTable none = parseCsvTable(farOut.str());
  ASSERT_EQ(none.rows.size(), 1u);
  EXPECT_EQ(none.rows[0].at("wave_peakTorque"), "");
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
      "top,pumping_units,crank_rotation\n";
  auto designs = [&](const char* rotation) {
    TextSource source(std::string(header) + "w,2,4000,3500,1,anchored,D,120,3,M-114D-143-64," +
                      rotation + "\n");
    std::ostringstream out, err;
    const int status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {}, true);
    EXPECT_EQ(status, batchEveryRowComputed) << err.str() << out.str();
    return parseCsvTable(out.str());
  };
  const CsvTable usual = designs(""), counter = designs("counterclockwise"),
                 clockwise = designs("Clockwise");
  ASSERT_EQ(usual.rows.size(), 3u);
  EXPECT_EQ(counter.rows, usual.rows);
  ASSERT_EQ(clockwise.rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Row& row = clockwise.rows[i];
    for (const auto& [name, value] : usual.rows[i])
      if (!name.starts_with("wave_") && name != "warnings") {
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

  TextSource source(std::string(header) + "w,2,4000,3500,1,anchored,D,120,3,M-114D-143-64,left\n");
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
