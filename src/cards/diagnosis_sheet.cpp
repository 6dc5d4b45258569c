#include "cards/diagnosis_sheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/card_sheet.h"
#include "plot/sheet_text.h"

namespace rodpump {

namespace {

using sheet_text::fixed;

// The readings are doubles; the points file gives each as the float it holds.
std::string shortest(double value) { return sheet_text::shortest(static_cast<float>(value)); }

// One plot of the sheet: a frame in sheet pixels and the range of the data it shows.
struct Plot {
  double left, top, width, height;
  double xLow, xHigh, yLow, yHigh;

  double x(double value) const { return left + (value - xLow) / (xHigh - xLow) * width; }
  double y(double value) const { return top + height - (value - yLow) / (yHigh - yLow) * height; }
};

// A range with a margin of a twentieth on either side, never empty.
std::pair<double, double> padded(double low, double high) {
  const double margin = high > low ? 0.05 * (high - low) : 1;
  return {low - margin, high + margin};
}

void drawPlot(std::string& svg, const Plot& plot,
              const std::vector<std::pair<double, double>>& curve, std::string_view title,
              std::string_view xLabel, std::string_view yLabel) {
  svg += "<rect x=\"" + fixed(plot.left, 1) + "\" y=\"" + fixed(plot.top, 1) + "\" width=\"" +
         fixed(plot.width, 1) + "\" height=\"" + fixed(plot.height, 1) +
         "\" fill=\"none\" stroke=\"#444\"/>\n";
  svg += "<text class=\"plot-title\" x=\"" + fixed(plot.left + plot.width / 2, 1) + "\" y=\"" +
         fixed(plot.top - 10, 1) + "\" text-anchor=\"middle\">" + xmlText(title) + "</text>\n";
  // The ends of each axis, as the data's range with its margin.
  const auto tick = [&](double x, double y, const char* anchor, double value) {
    svg += "<text class=\"tick\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y, 1) +
           "\" text-anchor=\"" + anchor + "\">" + fixed(value, 0) + "</text>\n";
  };
  tick(plot.left, plot.top + plot.height + 16, "start", plot.xLow);
  tick(plot.left + plot.width, plot.top + plot.height + 16, "end", plot.xHigh);
  tick(plot.left - 6, plot.top + plot.height, "end", plot.yLow);
  tick(plot.left - 6, plot.top + 10, "end", plot.yHigh);
  svg += "<text class=\"axis\" x=\"" + fixed(plot.left + plot.width / 2, 1) + "\" y=\"" +
         fixed(plot.top + plot.height + 32, 1) + "\" text-anchor=\"middle\">" + xmlText(xLabel) +
         "</text>\n";
  svg += "<text class=\"axis\" x=\"" + fixed(plot.left - 6, 1) + "\" y=\"" +
         fixed(plot.top + plot.height / 2, 1) + "\" text-anchor=\"end\">" + xmlText(yLabel) +
         "</text>\n";
  svg += "<polygon class=\"card\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" points=\"";
  for (const auto& [x, y] : curve) svg += fixed(plot.x(x), 1) + "," + fixed(plot.y(y), 1) + " ";
  svg += "\"/>\n";
}

}  // namespace

std::pair<double, double> measuredCardAt(const MeasuredCard& measured, double angle) {
  const std::vector<double>& angles = measured.crankAngle;
  if (angles.empty()) return {0, 0};
  if (angle > angles.back()) angle -= 360;
  if (angle < angles.front()) angle += 360;
  const auto after = std::upper_bound(angles.begin(), angles.end(), angle);
  if (after == angles.begin()) return {measured.position.front(), measured.load.front()};
  if (after == angles.end()) return {measured.position.back(), measured.load.back()};
  const std::size_t j = static_cast<std::size_t>(after - angles.begin());
  const std::size_t i = j - 1;
  const double t = (angle - angles[i]) / (angles[j] - angles[i]);
  return {measured.position[i] + t * (measured.position[j] - measured.position[i]),
          measured.load[i] + t * (measured.load[j] - measured.load[i])};
}

std::string composeDiagnosisSheet(std::string_view id, const MeasuredCard& measured,
                                  const Diagnosis& d) {
  std::vector<std::pair<double, double>> surface, pump;
  for (const PumpCardReading& reading : d.pumpCard) {
    surface.push_back(measuredCardAt(measured, reading.crankAngle));
    pump.emplace_back(reading.plungerPosition, reading.load);
  }
  const auto range = [](const std::vector<std::pair<double, double>>& curve, bool second) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& point : curve) {
      low = std::min(low, second ? point.second : point.first);
      high = std::max(high, second ? point.second : point.first);
    }
    return curve.empty() ? std::pair<double, double>(0, 1) : padded(low, high);
  };
  const auto [sx0, sx1] = range(surface, false);
  const auto [sy0, sy1] = range(surface, true);
  const auto [px0, px1] = range(pump, false);
  auto [py0, py1] = range(pump, true);
  py0 = std::min(py0, -0.05 * d.fluidLoad);
  py1 = std::max(py1, 1.05 * d.fluidLoad);
  const Plot surfacePlot{80, 90, 360, 260, sx0, sx1, sy0, sy1};
  const Plot pumpPlot{540, 90, 360, 260, px0, px1, py0, py1};

  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"420\" "
      "viewBox=\"0 0 960 420\" font-family=\"sans-serif\" font-size=\"12\">\n"
      "<rect width=\"960\" height=\"420\" fill=\"white\"/>\n";
  svg += "<text class=\"title\" x=\"480\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" +
         xmlText("Diagnosed pump card: " + std::string(id)) + "</text>\n";
  std::string conditions = conditionName(d.condition);
  for (const std::string& more : d.moreConditions) conditions.append(", ").append(more);
  const std::string figures =
      "fluid load " + fixed(d.fluidLoad, 0) + " lb, net stroke " + fixed(d.netPlungerStroke, 1) +
      " of " + fixed(d.grossPlungerStroke, 1) + " in, fillage " + fixed(d.fillage, 2) +
      ", liquid fillage " + fixed(d.liquidFillage, 2) + ", " + conditions + "; " +
      fixed(d.pumpDisplacement, 0) + " bbl/day";
  svg += "<text class=\"figures\" x=\"480\" y=\"46\" text-anchor=\"middle\">" + xmlText(figures) +
         "</text>\n";
  if (!d.warnings.empty()) {
    std::string warnings = "warnings: ";
    for (std::size_t i = 0; i < d.warnings.size(); ++i)
      warnings.append(i > 0 ? ", " : "").append(d.warnings[i]);
    svg += "<text class=\"warnings\" x=\"480\" y=\"64\" text-anchor=\"middle\">" +
           xmlText(warnings) + "</text>\n";
  }
  drawPlot(svg, surfacePlot, surface, "Measured surface card", "polished rod position, in", "lb");
  drawPlot(svg, pumpPlot, pump, "Pump card", "plunger position, in", "lb");
  for (const double level : {0.0, d.fluidLoad}) {
    svg += "<line class=\"level\" x1=\"" + fixed(pumpPlot.left, 1) + "\" x2=\"" +
           fixed(pumpPlot.left + pumpPlot.width, 1) + "\" y1=\"" + fixed(pumpPlot.y(level), 1) +
           "\" y2=\"" + fixed(pumpPlot.y(level), 1) +
           "\" stroke=\"#a83a1f\" stroke-dasharray=\"6 4\"/>\n";
  }
  svg += "<text class=\"caption\" x=\"480\" y=\"404\" text-anchor=\"middle\">" +
         xmlText("peak " + fixed(d.peakLoad, 0) + " lb, minimum " + fixed(d.minimumLoad, 0) +
                 " lb; polished rod " + fixed(d.polishedRodHorsepower, 2) + " hp, pump " +
                 fixed(d.pumpHorsepower, 2) + " hp") +
         "</text>\n";
  svg += "</svg>\n";
  return svg;
}

std::string composeDiagnosisCsv(const MeasuredCard& measured, const Diagnosis& d) {
  std::string csv =
      "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load\n";
  for (const PumpCardReading& reading : d.pumpCard) {
    const auto [position, load] = measuredCardAt(measured, reading.crankAngle);
    csv += shortest(reading.crankAngle) + "," + shortest(position) + "," + shortest(load) + "," +
           shortest(reading.plungerPosition) + "," + shortest(reading.load) + "\n";
  }
  return csv;
}

}  // namespace rodpump
