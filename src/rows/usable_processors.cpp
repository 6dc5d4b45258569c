#include "rows/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace rodpump {

namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// Calls `each` with every line of `text`, without its line end.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::uint64_t> wholeNumberAboveZero(std::string_view word) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value == 0) return std::nullopt;
  return value;
}

// The kernel writes blanks, tabs, newlines and backslashes in the paths of
// mountinfo as a backslash and three octal digits.
std::string unescapeMountPath(std::string_view word) {
  std::string path;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\' && i + 3 < word.size()) {
      const std::string_view digits = word.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        path +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    path += word[i];
  }
  return path;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processors of the calling thread's affinity mask; 0 when it cannot be
// read.  The mask is grown until it holds every processor the kernel knows.
unsigned affinityProcessors() {
  for (int size = 1024; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const int result = sched_getaffinity(0, bytes, set);
    const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
    const bool tooSmall = result != 0 && errno == EINVAL;
    CPU_FREE(set);
    if (!tooSmall) return static_cast<unsigned>(count);
  }
  return 0;
}

}  // namespace

std::optional<double> cpuMaxProcessors(std::string_view text) {
  std::optional<std::string_view> line;
  forEachLine(text, [&line](std::string_view l) {
    if (!line) line = l;
  });
  if (!line) return std::nullopt;
  const std::vector<std::string_view> words = wordsOf(*line);
  if (words.size() != 2) return std::nullopt;
  const std::optional<std::uint64_t> period = wholeNumberAboveZero(words[1]);
  if (!period || words[0] == "max") return std::nullopt;
  const std::optional<std::uint64_t> quota = wholeNumberAboveZero(words[0]);
  if (!quota) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<std::string> unifiedCgroupPath(std::string_view procSelfCgroup) {
  std::optional<std::string> path;
  forEachLine(procSelfCgroup, [&path](std::string_view line) {
    if (!path && line.substr(0, 3) == "0::") path = std::string(line.substr(3));
  });
  return path;
}

std::optional<Cgroup2Mount> cgroup2Mount(std::string_view mountinfo) {
  std::optional<Cgroup2Mount> mount;
  forEachLine(mountinfo, [&mount](std::string_view line) {
    if (mount) return;
    // ID, parent, device, root, mount point, options, optional fields, "-",
    // then the file system type.
    const std::vector<std::string_view> words = wordsOf(line);
    std::size_t separator = 6;
    while (separator < words.size() && words[separator] != "-") ++separator;
    if (separator + 1 >= words.size() || words[separator + 1] != "cgroup2") return;
    mount = Cgroup2Mount{unescapeMountPath(words[4]), unescapeMountPath(words[3])};
  });
  return mount;
}

std::optional<double> cgroupCpuLimit(const Cgroup2Mount& mount, std::string_view cgroupPath) {
  // The part of the path below the mounted root; a path outside it (the
  // process was moved after the mount) has nothing of its own to read here.
  std::string_view below = cgroupPath;
  const std::string_view root = mount.root == "/" ? std::string_view() : mount.root;
  if (below.substr(0, root.size()) != root) return std::nullopt;
  below.remove_prefix(root.size());
  if (!below.empty() && below.front() != '/') return std::nullopt;

  // Every level from the mounted root down to the process's own cgroup.
  std::optional<double> tightest;
  std::filesystem::path level(mount.mountPoint);
  for (;;) {
    const std::optional<double> quota = cpuMaxProcessors(fileText(level / "cpu.max"));
    if (quota && (!tightest || *quota < *tightest)) tightest = quota;
    while (!below.empty() && below.front() == '/') below.remove_prefix(1);
    if (below.empty()) break;
    const std::size_t end = std::min(below.find('/'), below.size());
    level /= std::string(below.substr(0, end));
    below.remove_prefix(end);
  }
  return tightest;
}

unsigned usableProcessors() {
  unsigned processors = affinityProcessors();
  if (processors == 0) processors = std::thread::hardware_concurrency();
  const std::optional<std::string> path = unifiedCgroupPath(fileText("/proc/self/cgroup"));
  const std::optional<Cgroup2Mount> mount = cgroup2Mount(fileText("/proc/self/mountinfo"));
  if (path && mount) {
    if (const std::optional<double> quota = cgroupCpuLimit(*mount, *path)) {
      const double whole = std::ceil(*quota);
      if (whole < static_cast<double>(processors)) processors = static_cast<unsigned>(whole);
    }
  }
  return processors == 0 ? 1 : processors;
}

}  // namespace rodpump
