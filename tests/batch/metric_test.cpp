#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "columns/column_table.h"
#include "csv_table.h"
#include "design_run/design_search_run.h"
#include "text_source.h"

namespace rodpump {
namespace {

// A well list run with --metric after every figure of it was converted to
// metric units gives the imperial run's figures, converted: the same wells
// in other units, within the rounding of the floats in between.

std::string shortest(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// A field of the well list in metric units: each number of a column with a
// unit (each item of a ";"-list) times its factor; text and blanks as they are.
std::string metricField(const std::string& name, const std::string& field) {
  const Quantity quantity = quantityOfColumn(name);
  if (quantity == Quantity::none || field.empty()) return field;
  std::string converted;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = field.find(';', start);
    const std::string item = field.substr(start, end - start);
    double value = 0;
    const auto [at, problem] = std::from_chars(item.data(), item.data() + item.size(), value);
    EXPECT_TRUE(problem == std::errc() && at == item.data() + item.size()) << name << ": " << item;
    converted += shortest(value * unitOf(quantity).toMetric);
    if (end == std::string::npos) break;
    converted += ';';
    start = end + 1;
  }
  return converted;
}

std::string metricWellList(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c > 0) text += ',';
      text += r == 0 ? rows[r][c] : metricField(rows[0][c], rows[r][c]);
    }
    text += '\n';
  }
  return text;
}

std::string wellList(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) text += (c > 0 ? "," : "") + row[c];
    text += '\n';
  }
  return text;
}

bool isNumber(const std::string& text, double& value) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && problem == std::errc() && end == text.data() + text.size();
}

// Every field of the metric run against the imperial run's: the inputs as the
// metric list gave them, each figure the imperial one converted, the rest the same.
void expectConverted(const CsvTable& imperial, const CsvTable& metric,
                     const std::vector<std::string>& inputNames, const std::string& metricList) {
  ASSERT_EQ(metric.names, imperial.names);
  ASSERT_EQ(metric.rows.size(), imperial.rows.size());
  const CsvTable metricInput = parseCsvTable(metricList);
  std::size_t converted = 0;
  for (std::size_t r = 0; r < metric.rows.size(); ++r) {
    for (const std::string& name : metric.names) {
      const std::string& expected = imperial.rows[r].at(name);
      const std::string& got = metric.rows[r].at(name);
      const bool echoed = std::find(inputNames.begin(), inputNames.end(), name) != inputNames.end();
      if (echoed && name != "id") {
        EXPECT_EQ(got, metricInput.rows[r].at(name)) << name << " is echoed as read";
        continue;
      }
      double imperialValue = 0, metricValue = 0;
      if (!isNumber(expected, imperialValue)) {
        EXPECT_EQ(got, expected) << "row " << r + 1 << ", " << name;
        continue;
      }
      ASSERT_TRUE(isNumber(got, metricValue)) << name << ": " << got;
      const double factor = unitOf(quantityOfColumn(name)).toMetric;
      if (factor != 1) ++converted;
      // The floats of the inputs differ by their last digit; the figures by
      // a few float steps (a chart read between two points).
      EXPECT_NEAR(metricValue, imperialValue * factor,
                  2e-5 * std::abs(imperialValue * factor) + 1e-9)
          << "row " << r + 1 << ", " << name << ": " << got << " against " << expected;
    }
  }
  EXPECT_GT(converted, metric.rows.size() * 10) << "the figures with units were compared";
}

const std::vector<std::vector<std::string>> wells = {
    {"id", "unit_type", "pump_depth", "fluid_level", "plunger_diameter", "stroke_length",
     "strokes_per_minute", "specific_gravity", "rod_number", "rod_type", "tensile_strength",
     "tubing", "pumping_unit", "counterbalance_moment", "tubing_pressure", "casing_pressure",
     "pump_intake_pressure", "damping"},
    {"N15", "1", "5000", "4500", "1.5", "64", "15", "1", "76", "D", "", "anchored", "", "", "", "",
     "", ""},
    {"deep", "2", "8000", "6200", "1.25", "144", "9", "0.95", "86", "S", "105000", "2.875", "", "",
     "", "", "", "0.2"},
    {"unit", "1", "4000", "2000", "1.75", "55.5", "11", "1.02", "76", "C", "", "anchored",
     "C-114D-133-54", "500000", "100", "50", "", ""},
    {"pressured", "1", "6500", "3000", "2", "100", "8.5", "0.9", "87", "K", "", "2.375", "", "",
     "75", "30", "400", "0.05"},
};

TEST(MetricRun, BatchModeGivesTheImperialFiguresConverted) {
  std::vector<std::vector<std::string>> rp11l;
  for (const auto& row : wells) rp11l.emplace_back(row.begin(), row.begin() + 12);
  for (const bool wave : {false, true}) {
    const auto& rows = wave ? wells : rp11l;
    TextSource imperialInput(wellList(rows));
    const std::string metricList = metricWellList(rows);
    TextSource metricInput(metricList);
    std::ostringstream imperialOut, metricOut, err;
    const BatchWaveOptions options{wave, ""};
    EXPECT_EQ(runBatch(imperialInput, "wells.csv", imperialOut, err, strictFoSkrLimit, {}, options),
              batchEveryRowComputed)
        << imperialOut.str();
    EXPECT_EQ(runBatch(metricInput, "wells.csv", metricOut, err, strictFoSkrLimit, {}, options,
                       UnitSystem::metric),
              batchEveryRowComputed)
        << metricOut.str();
    SCOPED_TRACE(wave ? "with the wave model" : "RP 11L");
    expectConverted(parseCsvTable(imperialOut.str()), parseCsvTable(metricOut.str()), rows[0],
                    metricList);
  }
}

TEST(MetricRun, TheDesignSearchGivesTheImperialDesignsConverted) {
  const std::vector<std::vector<std::string>> designWells = {
      {"id", "unit_type", "pump_depth", "fluid_level", "specific_gravity", "tubing", "rod_type",
       "target_production", "max_peak_torque", "max_peak_load", "stroke_lengths", "top"},
      {"T150", "1", "5000", "4500", "1", "anchored", "D", "150", "", "",
       "55.534348;45.837643;36.4111", "4"},
      {"T300", "1", "2500", "2200", "1", "anchored", "D", "300", "640000", "25000", "", "3"},
  };
  const std::string metricList = metricWellList(designWells);
  for (const bool wave : {false, true}) {
    TextSource imperialInput(wellList(designWells));
    TextSource metricInput(metricList);
    std::ostringstream imperialOut, metricOut, err;
    EXPECT_EQ(
        runDesignSearch(imperialInput, "wells.csv", imperialOut, err, strictFoSkrLimit, {}, wave),
        batchEveryRowComputed)
        << imperialOut.str();
    EXPECT_EQ(runDesignSearch(metricInput, "wells.csv", metricOut, err, strictFoSkrLimit, {}, wave,
                              UnitSystem::metric),
              batchEveryRowComputed)
        << metricOut.str();
    SCOPED_TRACE(wave ? "with the wave model" : "RP 11L");
    // The design search echoes none of its inputs: its own columns are figures.
    expectConverted(parseCsvTable(imperialOut.str()), parseCsvTable(metricOut.str()), {"id"},
                    metricList);
  }
}

// A bound broken in metric units is named in them.
TEST(MetricRun, ABrokenBoundNamesTheMetricUnit) {
  std::vector<std::vector<std::string>> rows = {wells[0], wells[1]};
  rows[1][14] = "-5";  // tubing_pressure
  TextSource input(metricWellList(rows));
  std::ostringstream out, err;
  EXPECT_EQ(
      runBatch(input, "wells.csv", out, err, strictFoSkrLimit, {}, {true, ""}, UnitSystem::metric),
      batchSomeRowFailed);
  EXPECT_NE(out.str().find("tubing_pressure must be 0 or above (kPa): -34.4737"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace rodpump
