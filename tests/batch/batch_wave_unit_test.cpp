#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "csv_table.h"
#include "design/range_handling.h"
#include "temporary_directory.h"
#include "text/shortest_float.h"
#include "text_source.h"
#include "units/unit_catalog.h"
#include "wave/wave_solver.h"
#include "worked_example.h"

namespace rodpump {

// Batch rows with the wave model driven by a catalog unit, at a counterbalance and pump
// pressures of the row's own: the figures, the blanks the unit fills, the refusals, the flags.
namespace {

constexpr const char* header =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing,pumping_unit,crank_hole,"
    "counterbalance_moment,service_factor,tubing_pressure,casing_pressure,pump_intake_pressure,"
    "gas_exponent,damping,pump_fillage";
constexpr const char* wellHeader =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(const std::string& input, bool wave = true, const std::string& cards = "") {
  TextSource source(input, 4096);
  std::ostringstream out, err;
  const int status =
      runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {}, BatchWaveOptions{wave, cards});
  return {status, out.str(), err.str()};
}

// The wave columns with the figure of the solver's result each holds; empty for none.
struct WaveFigure {
  const char* column;
  std::optional<float> (*figure)(const WaveResult&);
};
const WaveFigure waveFigures[] = {
    {"wave_peakLoad", [](const WaveResult& r) -> std::optional<float> { return r.peakLoad; }},
    {"wave_minimumLoad", [](const WaveResult& r) -> std::optional<float> { return r.minimumLoad; }},
    {"wave_peakTorque", [](const WaveResult& r) -> std::optional<float> { return r.peakTorque; }},
    {"wave_polishedRodHorsepower",
     [](const WaveResult& r) -> std::optional<float> { return r.polishedRodHorsepower; }},
    {"wave_grossPlungerStroke",
     [](const WaveResult& r) -> std::optional<float> { return r.grossPlungerStroke; }},
    {"wave_plungerStroke",
     [](const WaveResult& r) -> std::optional<float> { return r.netPlungerStroke; }},
    {"wave_pumpDisplacement",
     [](const WaveResult& r) -> std::optional<float> { return r.pumpDisplacement; }},
    {"wave_maximumStress",
     [](const WaveResult& r) -> std::optional<float> { return r.maximumStress; }},
    {"wave_minimumStress",
     [](const WaveResult& r) -> std::optional<float> { return r.minimumStress; }},
    {"wave_strokeLength",
     [](const WaveResult& r) -> std::optional<float> { return r.strokeLength; }},
    {"wave_counterbalanceMoment",
     [](const WaveResult& r) -> std::optional<float> {
       return static_cast<float>(r.counterbalanceMoment);
     }},
    {"wave_counterbalanceEffect",
     [](const WaveResult& r) -> std::optional<float> { return r.counterbalanceEffect; }},
    {"wave_gearboxLoading", [](const WaveResult& r) { return r.gearboxLoading; }},
    {"wave_structureLoading", [](const WaveResult& r) { return r.structureLoading; }},
    {"wave_rodLoading", [](const WaveResult& r) { return r.rodLoading; }},
    {"wave_dischargePressure",
     [](const WaveResult& r) -> std::optional<float> { return r.dischargePressure; }},
    {"wave_intakePressure",
     [](const WaveResult& r) -> std::optional<float> { return r.intakePressure; }},
};

std::string shortest(float value) {
  std::string text;
  appendShortestFloat(text, value);
  return text;
}

// One row of the hand-calculation well (5000 ft, fluid at 4500 ft, 1.5 in plunger, rod 76,
// grade D, anchored) with the unit and wave columns given.
struct UnitRow {
  std::string unitType, stroke, speed;
  std::string unit, hole, moment, serviceFactor, tubingPressure, casingPressure, intakePressure,
      gasExponent, damping, fillage;

  std::string wellFields() const {
    return unitType + ",5000,4500,1.5," + stroke + "," + speed + ",1,76,D,,anchored";
  }
  std::string fields() const {
    return wellFields() + "," + unit + "," + hole + "," + moment + "," + serviceFactor + "," +
           tubingPressure + "," + casingPressure + "," + intakePressure + "," + gasExponent + "," +
           damping + "," + fillage;
  }
};

float numberOr(const std::string& text, float fallback) {
  return text.empty() ? fallback : std::stof(text);
}

TEST(BatchWaveUnit, UnitRowsHaveTheSolversFiguresAndTheRp11lFiguresOfTheUnitsStroke) {
  // The catalog holds Class I units only: each is a different linkage, on each of its holes.
  const UnitRow rows[] = {
      // Stroke and unit type blank: both the unit's.
      {"", "", "10", "C-114D-133-54", "", "", "", "", "", "", "", "", ""},
      {"", "", "12", "c-80d-109-48", "2", "", "", "", "", "", "", "", ""},
      // Both given: the stroke within 1 % of the unit's, the unit type its class's.
      {"1", "55", "10", "C-114D-133-54", "1", "", "", "", "", "", "", "", ""},
      {"1", "27.9", "14", "C-P57D-76-54", "3", "", "", "", "", "", "", "", ""},
      // A unit with two holes only, on its second, with the moment the well has.
      {"", "20.229597", "15", "C-25D-53-30", "2", "150000", "", "", "", "", "", "", ""},
      // The rod loading's service factor and the pump's pressures and gas.
      {"", "", "10", "C-57D-89-42", "", "", "1.4", "100", "50", "", "1.3", "0.2", "0.7"},
      {"", "", "10", "C-40D-76-48", "1", "", "", "", "", "0", "", "", "0.6"},
      // Without a unit: simple harmonic motion of the row's stroke, at a given moment.
      {"1", "64", "15", "", "", "250000", "", "", "", "", "", "", ""},
  };
  for (const UnitRow& row : rows) {
    SCOPED_TRACE(row.fields());
    const Outcome r = run(std::string(header) + "\nU," + row.fields() + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << r.out << r.err;
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 1u);
    const auto& got = table.rows[0];
    EXPECT_EQ(got.at("error"), "");

    // The same case built here: the well's RP 11L inputs, the unit's stroke where the row has
    // none, and every wave input the row gives.
    WellCase c = workedExampleCase(std::stof(row.speed));
    const int hole = row.hole.empty() ? 1 : std::stoi(row.hole);
    WaveCase w;
    if (!row.unit.empty()) {
      const UnitsOutcome<SurfaceUnit> unit = surfaceUnitOf(row.unit, hole);
      ASSERT_TRUE(unit.ok());
      c.strokeLength = row.stroke.empty() ? static_cast<float>(unit.value().kinematics.stroke())
                                          : std::stof(row.stroke);
      w = waveCaseOf(c, numberOr(row.damping, 0.1f), numberOr(row.fillage, 1));
      w.surfaceUnit = unit.value();
    } else {
      c.strokeLength = std::stof(row.stroke);
      w = waveCaseOf(c, numberOr(row.damping, 0.1f), numberOr(row.fillage, 1));
    }
    if (!row.moment.empty()) w.counterbalanceMoment = std::stod(row.moment);
    w.serviceFactor = numberOr(row.serviceFactor, 1);
    w.tubingPressure = numberOr(row.tubingPressure, 0);
    w.casingPressure = numberOr(row.casingPressure, 0);
    if (!row.intakePressure.empty()) w.pumpIntakePressure = std::stof(row.intakePressure);
    w.gasExponent = numberOr(row.gasExponent, 1);
    const WaveOutcome expected = solveWave(w);
    ASSERT_TRUE(expected.solved()) << expected.error().message;
    for (const WaveFigure& f : waveFigures) {
      const std::optional<float> figure = f.figure(expected.result());
      if (figure)
        EXPECT_EQ(csvFloat(got.at(f.column)), *figure) << f.column;
      else
        EXPECT_EQ(got.at(f.column), "") << f.column;
    }
    if (!row.moment.empty()) {
      EXPECT_EQ(csvFloat(got.at("wave_counterbalanceMoment")), std::stof(row.moment));
    }

    // The RP 11L figures are those of the same well with the unit's stroke and class typed in.
    UnitRow typed = row;
    if (typed.stroke.empty()) typed.stroke = shortest(c.strokeLength);
    if (typed.unitType.empty()) typed.unitType = "1";
    const CsvTable plain =
        parseCsvTable(run(std::string(wellHeader) + "\nU," + typed.wellFields() + "\n", false).out);
    ASSERT_EQ(plain.rows.size(), 1u);
    ASSERT_EQ(plain.rows[0].at("error"), "");
    // Its warnings, and wave_over_rating after them where the wave card asks more torque or
    // load than the unit's designation is rated for.
    std::string warnings = plain.rows[0].at("warnings");
    if (!row.unit.empty()) {
      const Designation rated = parseDesignation(row.unit).value();
      if (expected.result().peakTorque > rated.gearboxRating() ||
          expected.result().peakLoad > rated.structureRating())
        warnings.append(warnings.empty() ? "" : ";").append("wave_over_rating");
    }
    EXPECT_EQ(got.at("warnings"), warnings);
    for (const auto& [name, value] : plain.rows[0])
      if (name != "unit_type" && name != "stroke_length" && name != "warnings") {
        EXPECT_EQ(got.at(name), value) << name;
      }
    EXPECT_EQ(got.at("stroke_length"), row.stroke) << "the input is echoed as read";
  }
}

TEST(BatchWaveUnit, TheLoadingsOfAUnitAreEmptyWithoutOneAndTheUnitMovesTheCardsCaption) {
  TemporaryDirectory cards;
  const UnitRow unit{"", "", "10", "C-114D-133-54", "", "", "", "", "", "", "", "", ""};
  const UnitRow harmonic{"1", "64", "10", "", "", "", "", "", "", "", "", "", ""};
  const Outcome r =
      run(std::string(header) + "\nunit," + unit.fields() + "\nshm," + harmonic.fields() + "\n",
          true, cards.path().string());
  ASSERT_EQ(r.status, batchEveryRowComputed) << r.err;
  const CsvTable table = parseCsvTable(r.out);
  ASSERT_EQ(table.rows.size(), 2u);
  for (const WaveFigure& f : waveFigures) {
    EXPECT_NE(table.rows[0].at(f.column), "") << f.column << " of a unit row";
    const bool rated = std::string(f.column) == "wave_gearboxLoading" ||
                       std::string(f.column) == "wave_structureLoading";
    EXPECT_EQ(table.rows[1].at(f.column).empty(), rated) << f.column << " without a unit";
  }
  // The ratings of C-114D-133-54: 114000 in-lb and 13300 lb.
  EXPECT_FLOAT_EQ(csvFloat(table.rows[0].at("wave_gearboxLoading")),
                  100 * csvFloat(table.rows[0].at("wave_peakTorque")) / 114000);
  EXPECT_FLOAT_EQ(csvFloat(table.rows[0].at("wave_structureLoading")),
                  100 * csvFloat(table.rows[0].at("wave_peakLoad")) / 13300);
  EXPECT_EQ(table.rows[1].at("wave_strokeLength"), "64");

  const std::string unitSheet = fileContent(cards.path() / "unit.svg");
  const std::string harmonicSheet = fileContent(cards.path() / "shm.svg");
  EXPECT_NE(unitSheet.find("C-114D-133-54, crank hole 1"), std::string::npos);
  EXPECT_EQ(unitSheet.find("simple harmonic motion"), std::string::npos);
  EXPECT_NE(harmonicSheet.find("simple harmonic motion"), std::string::npos);
  EXPECT_EQ(harmonicSheet.find("crank hole"), std::string::npos);
}

TEST(BatchWaveUnit, BadUnitAndPumpInputsAreErrorRowsNamingTheColumn) {
  struct Case {
    UnitRow row;
    const char* error;  // after "line 2: "
    bool rp11lStands;   // the RP 11L figures are written beside the wave model's refusal
  };
  const UnitRow good{"", "", "10", "C-114D-133-54", "", "", "", "", "", "", "", "", ""};
  auto with = [&](auto change) {
    UnitRow row = good;
    change(row);
    return row;
  };
  const Case cases[] = {
      {with([](UnitRow& r) { r.unit = "C-999D-133-54"; }),
       "pumping_unit: no pumping unit C-999D-133-54 in the catalog (rodpump --units lists the "
       "catalog)",
       false},
      {with([](UnitRow& r) { r.unit = "conventional"; }),
       "pumping_unit: \"conventional\" is not a unit designation: it needs four fields separated "
       "by hyphens (rodpump --units lists the catalog)",
       false},
      {with([](UnitRow& r) {
         r.unit = "C-25D-67-30";
         r.hole = "3";
       }),
       "crank_hole: C-25D-67-30 has crank holes 1 to 2, not 3", false},
      {with([](UnitRow& r) { r.hole = "5"; }),
       "crank_hole: C-114D-133-54 has crank holes 1 to 4, not 5", false},
      {with([](UnitRow& r) { r.hole = "6"; }), "crank_hole must be a whole number from 1 to 5: 6",
       false},
      {with([](UnitRow& r) { r.hole = "0"; }), "crank_hole must be a whole number from 1 to 5: 0",
       false},
      {with([](UnitRow& r) { r.hole = "1.5"; }),
       "crank_hole must be a whole number from 1 to 5: 1.5", false},
      {with([](UnitRow& r) { r.hole = "first"; }), "crank_hole is not a number: first", false},
      {with([](UnitRow& r) {
         r.unit = "";
         r.unitType = "1";
         r.stroke = "64";
         r.hole = "2";
       }),
       "crank_hole needs a pumping_unit: a row without one runs in simple harmonic motion", false},
      {with([](UnitRow& r) { r.stroke = "64"; }),
       "stroke_length 64 in is more than 1 % off the 55.534348 in stroke of C-114D-133-54 on "
       "crank hole 1 (leave stroke_length blank to take the unit's)",
       false},
      {with([](UnitRow& r) { r.stroke = "54.9"; }),
       "stroke_length 54.9 in is more than 1 % off the 55.534348 in stroke of C-114D-133-54 on "
       "crank hole 1 (leave stroke_length blank to take the unit's)",
       false},
      {with([](UnitRow& r) { r.unitType = "2"; }),
       "unit_type 2 contradicts C-114D-133-54, a Class I unit (unit_type 1)", false},
      // An RP 11L input that does not read is refused as without a unit.
      {with([](UnitRow& r) { r.stroke = "long"; }), "stroke_length is not a number: long", false},
      // The wave model's own inputs: the RP 11L figures stand.
      {with([](UnitRow& r) { r.moment = "-1"; }),
       "wave model: counterbalance_moment must be 0 or above (in-lb): -1", true},
      {with([](UnitRow& r) { r.moment = "heavy"; }),
       "wave model: counterbalance_moment is not a number: heavy", true},
      {with([](UnitRow& r) { r.serviceFactor = "0"; }),
       "wave model: service_factor must be above 0: 0", true},
      {with([](UnitRow& r) { r.tubingPressure = "-5"; }),
       "wave model: tubing_pressure must be 0 or above (psi): -5", true},
      {with([](UnitRow& r) { r.casingPressure = "-0.1"; }),
       "wave model: casing_pressure must be 0 or above (psi): -0.1", true},
      {with([](UnitRow& r) { r.intakePressure = "-1"; }),
       "wave model: pump_intake_pressure must be 0 or above (psi): -1", true},
      {with([](UnitRow& r) { r.intakePressure = "1e99"; }),
       "wave model: pump_intake_pressure is outside the float range: 1e99", true},
      {with([](UnitRow& r) { r.gasExponent = "0.9"; }),
       "wave model: gas_exponent must be from 1 (isothermal) to 1.67: 0.9", true},
      {with([](UnitRow& r) { r.gasExponent = "1.7"; }),
       "wave model: gas_exponent must be from 1 (isothermal) to 1.67: 1.7", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.row.fields());
    // A good row after each bad one: it must be solved as if alone.
    const Outcome r =
        run(std::string(header) + "\nbad," + k.row.fields() + "\ngood," + good.fields() + "\n");
    EXPECT_EQ(r.status, batchSomeRowFailed);
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 2u);
    const auto& bad = table.rows[0];
    EXPECT_EQ(bad.at("error"), std::string("line 2: ") + k.error);
    EXPECT_EQ(bad.at("peakLoad").empty(), !k.rp11lStands);
    for (const std::string& name : table.names)
      if (name.rfind("wave_", 0) == 0) {
        EXPECT_EQ(bad.at(name), "") << name;
      }
    EXPECT_EQ(table.rows[1].at("error"), "");
    EXPECT_NE(table.rows[1].at("wave_gearboxLoading"), "");
  }
}

TEST(BatchWaveUnit, DampingAboveOneIsFlaggedExactlyAboveOne) {
  struct Case {
    const char* damping;
    const char* speed;
    const char* warnings;
  };
  const Case cases[] = {
      {"", "10", ""},
      {"0.5", "10", ""},
      {"1", "10", ""},
      {"1.001", "10", "damping_above_one"},
      {"4", "10", "damping_above_one"},
      // After the RP 11L flags.
      {"2", "25", "mills;damping_above_one"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.damping);
    for (const std::string unit : {"", "C-114D-133-54"}) {
      UnitRow row{
          "1", unit.empty() ? "64" : "", k.speed, unit, "", "", "", "", "", "", "", k.damping, "",
      };
      const Outcome r = run(std::string(header) + "\nD," + row.fields() + "\n");
      const CsvTable table = parseCsvTable(r.out);
      ASSERT_EQ(table.rows.size(), 1u);
      // This small unit is overloaded at these speeds; that flag comes last.
      std::string warnings = k.warnings;
      if (!unit.empty() && (csvFloat(table.rows[0].at("wave_peakLoad")) > 13300 ||
                            csvFloat(table.rows[0].at("wave_peakTorque")) > 114000))
        warnings.append(warnings.empty() ? "" : ";").append("wave_over_rating");
      EXPECT_EQ(table.rows[0].at("warnings"), warnings) << unit;
      EXPECT_EQ(table.rows[0].at("error"), "") << unit;
    }
  }
  // A damping above one on a row the wave model refuses for another input still says so.
  UnitRow refused{"1", "64", "10", "", "", "", "", "", "", "", "2", "3", ""};
  const CsvTable table =
      parseCsvTable(run(std::string(header) + "\nD," + refused.fields() + "\n").out);
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0].at("error"),
            "line 2: wave model: gas_exponent must be from 1 (isothermal) to 1.67: 2");
  EXPECT_EQ(table.rows[0].at("warnings"), "damping_above_one");
}

// The wave card over the unit's ratings is flagged, whichever rating it breaks; a card within
// both, or a row without a unit (no ratings), is not.
TEST(BatchWaveUnit, WaveOverRatingFlagsATorqueOrALoadAboveTheUnitsRating) {
  constexpr const char* unitHeader =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tubing,pumping_unit,crank_hole,counterbalance_moment";
  struct Case {
    const char* fields;  // after the well's: unit, hole, moment
    double gearboxRating, structureRating;
    bool torqueOver, loadOver;
  };
  const Case cases[] = {
      {"C-320D-256-74,2,", 320000, 25600, false, false},
      // No counterweight at all: the gearbox carries the rods alone.
      {"C-320D-256-74,2,0", 320000, 25600, true, false},
      // A large gearbox on a light structure.
      {"C-320D-119-144,4,", 320000, 11900, false, true},
      {"C-114D-133-54,,", 114000, 13300, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const Outcome r =
        run(std::string(unitHeader) + "\nR,,5000,4500,1.5,,8,1,76,D,anchored," + c.fields + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << r.out << r.err;
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 1u);
    const auto& row = table.rows[0];
    // The fixture is what it says: each rating broken or kept as the case states.
    EXPECT_EQ(csvFloat(row.at("wave_peakTorque")) > c.gearboxRating, c.torqueOver);
    EXPECT_EQ(csvFloat(row.at("wave_peakLoad")) > c.structureRating, c.loadOver);
    EXPECT_EQ(row.at("warnings"), c.torqueOver || c.loadOver ? "wave_over_rating" : "");
  }
  // Simple harmonic motion has no unit, so no rating to be over, however heavy the card.
  const Outcome plain =
      run(std::string(unitHeader) + "\nS,1,5000,4500,1.5,64,8,1,76,D,anchored,,,0\n");
  const CsvTable table = parseCsvTable(plain.out);
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_GT(csvFloat(table.rows[0].at("wave_peakTorque")), 114000);
  EXPECT_EQ(table.rows[0].at("warnings"), "");
}

// crank_rotation turns the row's unit either way: the card is that of the unit's linkage turned
// so, a blank the unit's usual direction, and the stroke the same both ways.
TEST(BatchWaveUnit, CrankRotationTurnsTheUnitEitherWayAndBlankIsItsUsualOne) {
  constexpr const char* rotationHeader =
      "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
      "specific_gravity,rod_number,rod_type,tubing,pumping_unit,crank_hole,crank_rotation";
  struct Case {
    const char* unit;
    const char* field;
    Rotation turns;
  };
  const Case cases[] = {
      // A front-mounted unit turns counterclockwise, its phased counterweights leading.
      {"M-114D-143-64", "", Rotation::counterclockwise},
      {"M-114D-143-64", " CounterClockwise ", Rotation::counterclockwise},
      {"M-114D-143-64", "clockwise", Rotation::clockwise},
      {"C-114D-133-54", "", Rotation::clockwise},
      {"C-114D-133-54", "COUNTERCLOCKWISE", Rotation::counterclockwise},
      {"A-114D-173-64", "counterclockwise", Rotation::counterclockwise},
  };
  std::map<std::string, std::string> strokes;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " [" + c.field + "]");
    const Outcome r = run(std::string(rotationHeader) + "\nR,,5000,4500,1.5,,10,1,76,D,anchored," +
                          c.unit + ",," + c.field + "\n");
    ASSERT_EQ(r.status, batchEveryRowComputed) << r.out << r.err;
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 1u);
    const auto& got = table.rows[0];
    const SurfaceUnit unit = surfaceUnitOf(c.unit, 1, c.turns).value();
    WellCase well =
        workedExampleCase(10, unit.kinematics.geometry().lever == LeverClass::classI ? 1 : 2);
    well.strokeLength = static_cast<float>(unit.kinematics.stroke());
    WaveCase w = waveCaseOf(well, 0.1f, 1);
    w.surfaceUnit = unit;
    const WaveOutcome expected = solveWave(w);
    ASSERT_TRUE(expected.solved());
    for (const WaveFigure& f : waveFigures) {
      if (const std::optional<float> figure = f.figure(expected.result())) {
        EXPECT_EQ(csvFloat(got.at(f.column)), *figure) << f.column;
      }
    }
    EXPECT_EQ(got.at("crank_rotation"), c.field) << "echoed as read";
    // Either way the linkage's dead points are the same: so is its stroke.
    const auto [at, fresh] = strokes.emplace(c.unit, got.at("wave_strokeLength"));
    if (!fresh) {
      EXPECT_EQ(got.at("wave_strokeLength"), at->second);
    }
  }
  // Turned the other way, the phased counterweights lag the crank: another card.
  const auto torqueOf = [&](const char* field) {
    const Outcome r = run(std::string(rotationHeader) +
                          "\nR,,5000,4500,1.5,,10,1,76,D,anchored,M-114D-143-64,," + field + "\n");
    return parseCsvTable(r.out).rows.at(0).at("wave_peakTorque");
  };
  EXPECT_NE(torqueOf("clockwise"), torqueOf("counterclockwise"));

  const struct {
    const char* fields;
    const char* error;
  } refused[] = {
      {"M-114D-143-64,,cw", "crank_rotation must be clockwise or counterclockwise: cw"},
      {"M-114D-143-64,,anticlockwise",
       "crank_rotation must be clockwise or counterclockwise: anticlockwise"},
      {",,clockwise",
       "crank_rotation needs a pumping_unit: a row without one runs in simple harmonic motion"},
  };
  for (const auto& k : refused) {
    SCOPED_TRACE(k.fields);
    const Outcome r = run(std::string(rotationHeader) +
                          "\nR,1,5000,4500,1.5,64,10,1,76,D,anchored," + k.fields + "\n");
    EXPECT_EQ(r.status, batchSomeRowFailed);
    const CsvTable table = parseCsvTable(r.out);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].at("error"), std::string("line 2: ") + k.error);
    EXPECT_EQ(table.rows[0].at("peakLoad"), "");
  }
}

}  // namespace
}  // namespace rodpump
