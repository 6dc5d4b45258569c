#include "cards/card_sheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "text/shortest_float.h"

namespace rodpump {

namespace {

// Fixed-point text of a number, independent of the locale.
std::string fixed(double value, int decimals) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
  return std::string(buffer, end);
}

// The shortest text that reads back as the same float.
std::string shortest(float value) {
  std::string text;
  appendShortestFloat(text, value);
  return text;
}

// A whole number with thousands separated by commas, for the title and the tick labels.
std::string grouped(double value) {
  std::string digits = fixed(std::fabs(value), 0);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
  return (value < 0 && digits != "0" ? "-" : "") + digits;
}

std::string escapeXml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// An axis from `low` to `high` in steps of 1, 2 or 5 times a power of ten, about six of them.
struct Axis {
  double low, high, step;
};
Axis niceAxis(double low, double high) {
  if (!(high > low)) high = low + 1;
  const double raw = (high - low) / 6;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// One plot: a frame, ticks and labels on both axes, the closed card and any dashed levels.
class Plot {
 public:
  Plot(double left, double top, double width, double height, Axis x, Axis y)
      : left_(left), top_(top), width_(width), height_(height), x_(x), y_(y) {}

  double px(double x) const { return left_ + (x - x_.low) / (x_.high - x_.low) * width_; }
  double py(double y) const { return top_ + height_ - (y - y_.low) / (y_.high - y_.low) * height_; }

  void frame(std::string& svg, std::string_view title, std::string_view xLabel,
             std::string_view yLabel) const {
    svg += "<rect x='" + fixed(left_, 1) + "' y='" + fixed(top_, 1) + "' width='" +
           fixed(width_, 1) + "' height='" + fixed(height_, 1) +
           "' fill='none' stroke='#444' stroke-width='1'/>\n";
    for (double x = x_.low; x <= x_.high + x_.step / 2; x += x_.step) {
      const std::string at = fixed(px(x), 1);
      svg += "<line x1='" + at + "' y1='" + fixed(top_ + height_, 1) + "' x2='" + at + "' y2='" +
             fixed(top_ + height_ + 5, 1) + "' stroke='#444'/>\n";
      svg += "<line x1='" + at + "' y1='" + fixed(top_, 1) + "' x2='" + at + "' y2='" +
             fixed(top_ + height_, 1) + "' stroke='#ddd'/>\n";
      svg += "<text x='" + at + "' y='" + fixed(top_ + height_ + 20, 1) +
             "' text-anchor='middle'>" + grouped(x) + "</text>\n";
    }
    for (double y = y_.low; y <= y_.high + y_.step / 2; y += y_.step) {
      const std::string at = fixed(py(y), 1);
      svg += "<line x1='" + fixed(left_ - 5, 1) + "' y1='" + at + "' x2='" + fixed(left_, 1) +
             "' y2='" + at + "' stroke='#444'/>\n";
      svg += "<line x1='" + fixed(left_, 1) + "' y1='" + at + "' x2='" + fixed(left_ + width_, 1) +
             "' y2='" + at + "' stroke='#ddd'/>\n";
      svg += "<text x='" + fixed(left_ - 8, 1) + "' y='" + fixed(py(y) + 4, 1) +
             "' text-anchor='end'>" + grouped(y) + "</text>\n";
    }
    svg += "<text x='" + fixed(left_ + width_ / 2, 1) + "' y='" + fixed(top_ - 10, 1) +
           "' text-anchor='middle' font-weight='bold'>" + std::string(title) + "</text>\n";
    svg += "<text x='" + fixed(left_ + width_ / 2, 1) + "' y='" + fixed(top_ + height_ + 42, 1) +
           "' text-anchor='middle'>" + std::string(xLabel) + "</text>\n";
    const std::string middle = fixed(top_ + height_ / 2, 1);
    const std::string side = fixed(left_ - 62, 1);
    svg += "<text x='" + side + "' y='" + middle + "' text-anchor='middle' transform='rotate(-90 " +
           side + " " + middle + ")'>" + std::string(yLabel) + "</text>\n";
  }

  void card(std::string& svg, const std::vector<std::pair<double, double>>& points,
            std::string_view colour) const {
    svg += "<polygon fill='none' stroke='" + std::string(colour) +
           "' stroke-width='2' stroke-linejoin='round' points='";
    for (const auto& [x, y] : points) svg += fixed(px(x), 1) + "," + fixed(py(y), 1) + " ";
    svg += "'/>\n";
  }

  void level(std::string& svg, double y, std::string_view label) const {
    const std::string at = fixed(py(y), 1);
    svg += "<line x1='" + fixed(left_, 1) + "' y1='" + at + "' x2='" + fixed(left_ + width_, 1) +
           "' y2='" + at + "' stroke='#c0392b' stroke-width='1.5' stroke-dasharray='8 5'/>\n";
    svg += "<text x='" + fixed(left_ + width_ - 4, 1) + "' y='" + fixed(py(y) - 5, 1) +
           "' text-anchor='end' fill='#c0392b'>" + std::string(label) + "</text>\n";
  }

 private:
  double left_, top_, width_, height_;
  Axis x_, y_;
};

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

constexpr std::size_t maximumName = 64;
constexpr std::size_t hashDigits = 16;

// A name ending in '-' and sixteen lowercase hex digits is one this function made by hashing.
bool looksHashed(std::string_view name) {
  if (name.size() < hashDigits + 1 || name[name.size() - hashDigits - 1] != '-') return false;
  return std::all_of(name.end() - hashDigits, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string composeCardSheet(std::string_view id, const WaveCase& wave, const WaveResult& r,
                             const DesignResults& rp11l) {
  double lowLoad = std::min<double>(r.minimumLoad, rp11l.minimumLoad);
  double highLoad = std::max<double>(r.peakLoad, rp11l.peakLoad);
  lowLoad = std::min(lowLoad, 0.0);
  const Axis surfaceX = niceAxis(0, wave.strokeLength);
  const Axis surfaceY = niceAxis(lowLoad, highLoad);
  const Axis pumpX = niceAxis(0, std::max(r.grossPlungerStroke, 1.0f));
  const Axis pumpY = niceAxis(0, std::max(r.fluidLoad, 1.0f) * 1.1);
  const Plot surface(110, 130, 440, 360, surfaceX, surfaceY);
  const Plot pump(700, 130, 440, 360, pumpX, pumpY);

  std::string svg =
      "<?xml version='1.0' encoding='UTF-8'?>\n"
      "<svg xmlns='http://www.w3.org/2000/svg' width='1200' height='580' viewBox='0 0 1200 580' "
      "font-family='DejaVu Sans, Arial, sans-serif' font-size='13'>\n"
      "<rect width='1200' height='580' fill='white'/>\n";
  svg += "<text x='600' y='30' text-anchor='middle' font-size='18' font-weight='bold'>Well " +
         escapeXml(id) + ": dynamometer cards</text>\n";
  svg += "<text x='600' y='56' text-anchor='middle' fill='#1f4e9c'>Wave equation (damping " +
         fixed(wave.damping, 2) + ", fillage " + fixed(wave.pumpFillage, 2) + "): peak " +
         grouped(r.peakLoad) + " lb, minimum " + grouped(r.minimumLoad) + " lb, peak torque " +
         grouped(r.peakTorque) + " in-lb, PRHP " + fixed(r.polishedRodHorsepower, 2) +
         " hp, net stroke " + fixed(r.netPlungerStroke, 1) + " in</text>\n";
  svg += "<text x='600' y='78' text-anchor='middle' fill='#c0392b'>RP 11L: peak " +
         grouped(rp11l.peakLoad) + " lb, minimum " + grouped(rp11l.minimumLoad) +
         " lb, peak torque " + grouped(rp11l.peakTorque) + " in-lb, PRHP " +
         fixed(rp11l.polishedRodHorsepower, 2) + " hp, plunger stroke " +
         fixed(rp11l.plungerStroke, 1) + " in</text>\n";

  surface.frame(svg, "Surface card", "Polished-rod position (in)", "Polished-rod load (lb)");
  pump.frame(svg, "Pump card", "Plunger position (in)", "Pump load (lb)");
  std::vector<std::pair<double, double>> surfacePoints, pumpPoints;
  for (const CardPoint& p : r.card) {
    surfacePoints.emplace_back(p.polishedRodPosition, p.polishedRodLoad);
    pumpPoints.emplace_back(p.plungerPosition, p.pumpLoad);
  }
  surface.card(svg, surfacePoints, "#1f4e9c");
  surface.level(svg, rp11l.peakLoad, "RP 11L peak " + grouped(rp11l.peakLoad) + " lb");
  surface.level(svg, rp11l.minimumLoad, "RP 11L minimum " + grouped(rp11l.minimumLoad) + " lb");
  pump.card(svg, pumpPoints, "#1f4e9c");
  svg += "</svg>\n";
  return svg;
}

std::string composeCardCsv(const WaveResult& r) {
  std::string csv =
      "crank_angle,polished_rod_position,polished_rod_load,plunger_position,pump_load\n";
  for (const CardPoint& p : r.card) {
    csv += shortest(p.crankAngle) + "," + shortest(p.polishedRodPosition) + "," +
           shortest(p.polishedRodLoad) + "," + shortest(p.plungerPosition) + "," +
           shortest(p.pumpLoad) + "\n";
  }
  return csv;
}

std::string safeFileName(std::string_view id) {
  std::string name;
  for (char c : id) name += isNameCharacter(c) ? c : '_';
  for (char& c : name) {
    if (c != '.') break;
    c = '_';
  }
  if (name == id && !name.empty() && name.size() <= maximumName && !looksHashed(name)) return name;
  name.resize(std::min(name.size(), maximumName - hashDigits - 1));
  if (name.empty()) name = "case";
  static constexpr char hex[] = "0123456789abcdef";
  std::uint64_t hash = fnv1a(id);
  std::string digits(hashDigits, '0');
  for (std::size_t i = hashDigits; i-- > 0; hash >>= 4) digits[i] = hex[hash & 15];
  return name + "-" + digits;
}

}  // namespace rodpump
