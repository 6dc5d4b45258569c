#include "wave/rod_string.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

#include "roddata/rod_string_data.h"

namespace rodpump {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> number(std::string_view s) {
  double x = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

// 0.875, 7/8 or 1-1/2.
std::optional<double> diameterOf(std::string_view s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return number(s);
  double whole = 0;
  std::string_view fraction = s;
  if (const std::size_t dash = s.find('-'); dash != std::string_view::npos && dash < slash) {
    const auto w = number(s.substr(0, dash));
    if (!w) return std::nullopt;
    whole = *w;
    fraction = s.substr(dash + 1);
  }
  const std::size_t bar = fraction.find('/');
  const auto top = number(fraction.substr(0, bar));
  const auto bottom = number(fraction.substr(bar + 1));
  if (!top || !bottom || !(*bottom > 0)) return std::nullopt;
  return whole + *top / *bottom;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool near(double a, double b) { return std::fabs(a - b) < 0.005; }

std::string inches(double d) {
  char text[32];
  std::snprintf(text, sizeof text, "%g in", d);
  return text;
}

Taper roundBar(double length, double diameter, double weightPerFoot, double modulus) {
  Taper t;
  t.length = length;
  t.diameter = diameter;
  t.sizeEighths = static_cast<int>(std::lround(diameter * 8));
  t.area = std::numbers::pi / 4 * diameter * diameter;
  t.weightPerFoot = weightPerFoot;
  t.stiffness = modulus * t.area;
  t.waveSpeed = std::sqrt(t.stiffness * gravity / t.weightPerFoot);
  return t;
}

// One taper, or what is wrong with it.
std::variant<Taper, std::string> taperOf(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view rest = text; !(rest = trimmed(rest)).empty();) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (words.size() < 2 || words.size() > 3)
    return std::string("write it as LENGTH DIAMETER [MATERIAL], e.g. 2150 1 D");
  const auto length = number(words[0]);
  if (!length || !(*length > 0))
    return "the length must be a positive number of feet, not \"" + std::string(words[0]) + "\"";
  const auto diameter = diameterOf(words[1]);
  if (!diameter || !(*diameter > 0))
    return "the diameter must be a positive number of inches (0.875 or 7/8), not \"" +
           std::string(words[1]) + "\"";
  const std::string material = words.size() == 3 ? lowered(words[2]) : std::string();

  if (material == "sinker") {
    const double eighths = *diameter * 8;
    if (!(*diameter >= smallestSinkerBar - 0.005 && *diameter <= largestSinkerBar + 0.005) ||
        !near(eighths / 8, std::round(eighths) / 8))
      return "sinker bars are 1 to 2-1/2 in by eighths, not " + inches(*diameter);
    const double d = std::round(eighths) / 8;
    const double area = std::numbers::pi / 4 * d * d;
    Taper t = roundBar(*length, d, steelDensity / 144 * area, sinkerBarModulus);
    t.kind = RodKind::sinkerBar;
    t.tensileStrength = gradeCTensileStrength;
    return t;
  }
  if (material == "fiberglass") {
    for (const FiberglassSize& size : fiberglassSizes)
      if (near(*diameter, size.diameter)) {
        Taper t = roundBar(*length, size.diameter, size.weightPerFoot, fiberglassModulus);
        t.kind = RodKind::fiberglass;
        t.density = size.weightPerFoot * 144 / t.area;
        return t;
      }
    return "fiberglass rods are 3/4, 7/8, 1 and 1-1/4 in, not " + inches(*diameter);
  }

  double strength = 0;
  if (material == "c")
    strength = gradeCTensileStrength;
  else if (material == "k")
    strength = gradeKTensileStrength;
  else if (material == "d" || material == "kd")
    strength = gradeDTensileStrength;
  else if (material.starts_with("hs:")) {
    const auto t = number(std::string_view(material).substr(3));
    if (!t || !(*t > 0))
      return "a high-strength rod is HS:NNNNNN with its tensile strength in psi, not \"" +
             std::string(words[2]) + "\"";
    strength = *t;
  } else if (!material.empty())
    return "the material must be C, K, D, KD, HS:NNNNNN, sinker or fiberglass, not \"" +
           std::string(words[2]) + "\"";
  for (int i = 0; i < rodSizeCount; ++i)
    if (near(*diameter, rodSizeEighths[i] / 8.0)) {
      Taper t = straightTaperOf(i, *length);
      t.tensileStrength = strength;
      return t;
    }
  return "steel rods are 1/2 to 1-1/4 in by eighths, not " + inches(*diameter);
}

}  // namespace

std::variant<std::vector<Taper>, std::string> parseRodString(std::string_view text) {
  std::vector<Taper> tapers;
  int index = 0;
  for (std::string_view rest = text;;) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view item = trimmed(rest.substr(0, semicolon));
    ++index;
    // A `;` closing the last taper leaves nothing after it, which is no taper.
    if (!(item.empty() && semicolon == std::string_view::npos && index > 1)) {
      if (item.empty()) return "taper " + std::to_string(index) + " is empty";
      std::variant<Taper, std::string> taper = taperOf(item);
      if (const std::string* error = std::get_if<std::string>(&taper))
        return "taper " + std::to_string(index) + " (\"" + std::string(item) + "\"): " + *error;
      tapers.push_back(std::get<Taper>(taper));
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return tapers;
}

double stringLength(const std::vector<Taper>& tapers) {
  double length = 0;
  for (const Taper& t : tapers) length += t.length;
  return length;
}

}  // namespace rodpump
