#include "rows/survey_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "text/visible_text.h"

namespace rodpump {

namespace {

// A survey is some hundreds of stations; a file far beyond that is not one.
constexpr std::size_t largestSurvey = 16u << 20;

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view unquoted(std::string_view s) {
  s = trimmed(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trimmed(s.substr(1, s.size() - 2));
  return s;
}

std::optional<double> numberOf(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double x = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), x);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

constexpr const char* columnNames[] = {"measured_depth", "inclination", "azimuth"};

}  // namespace

bool parseSurvey(std::string_view text, std::vector<SurveyStation>& stations, std::string& error) {
  stations.clear();
  int line = 0;
  bool first = true;
  auto fail = [&](int column, const std::string& what) {
    error = "line " + std::to_string(line) + ": " + columnNames[column] + " " + what;
    return false;
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line;
    if (trimmed(row).empty()) continue;
    std::string_view fields[3];
    std::size_t count = 0;
    for (std::string_view rest = row;; ++count) {
      const std::size_t comma = rest.find(',');
      if (count < 3) fields[count] = unquoted(rest.substr(0, comma));
      if (comma == std::string_view::npos) {
        ++count;
        break;
      }
      rest.remove_prefix(comma + 1);
    }
    double values[3] = {0, 0, 0};
    bool numbers = count >= 3;
    for (std::size_t i = 0; i < 3 && numbers; ++i) {
      const std::optional<double> value = numberOf(fields[i]);
      if (value) values[i] = *value;
      numbers = value.has_value();
    }
    if (!numbers && first) {  // the header
      first = false;
      continue;
    }
    first = false;
    if (count < 3) {
      error = "line " + std::to_string(line) +
              ": a station is measured_depth, inclination and azimuth; this line has " +
              std::to_string(count) + (count == 1 ? " field" : " fields");
      return false;
    }
    for (int i = 0; i < 3; ++i)
      if (!numberOf(fields[i])) {
        std::string shown;
        appendVisible(shown, fields[i]);
        return fail(i, "is not a number: \"" + shown + "\"");
      }
    const SurveyStation station{values[0], values[1], values[2]};
    if (!(station.measuredDepth >= 0)) return fail(0, "must be 0 or more ft");
    if (!stations.empty() && !(station.measuredDepth > stations.back().measuredDepth))
      return fail(0, "does not rise above the station before it");
    if (!(station.inclination >= 0 && station.inclination <= 180))
      return fail(1, "must be within 0 to 180 degrees");
    if (!(station.azimuth >= 0 && station.azimuth <= 360))
      return fail(2, "must be within 0 to 360 degrees");
    stations.push_back(station);
  }
  if (stations.empty()) {
    error = "no stations";
    return false;
  }
  return true;
}

bool readSurveyFile(int folder, std::string_view name, std::vector<SurveyStation>& stations,
                    std::string& error) {
  std::string lead = "survey_file \"";
  appendVisible(lead, name);
  lead += "\": ";
  if (name.find('\0') != std::string_view::npos) {
    error = lead + "the name holds a NUL byte";
    return false;
  }
  const std::string path(name);
  const int fd = ::openat(folder, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = lead + "cannot open it: " + std::strerror(errno);
    return false;
  }
  std::string text;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (!ok) error = lead + "not a regular file";
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = lead + "cannot read it: " + std::strerror(errno);
      ok = false;
    } else if (got == 0) {
      break;
    } else if (text.size() + static_cast<std::size_t>(got) > largestSurvey) {
      error = lead + "larger than 16 MiB, not a survey";
      ok = false;
    } else {
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  if (!ok) return false;
  // A byte order mark at the start, as spreadsheets write one.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (!parseSurvey(text, stations, error)) {
    error.insert(0, lead);
    return false;
  }
  return true;
}

}  // namespace rodpump
