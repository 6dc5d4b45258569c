#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rodpump {

// How many processors the calculating threads can really have: the ones the
// process may be scheduled on (its CPU affinity mask, as taskset or a
// container's cpuset sets it), fewer when a cgroup v2 CPU quota allows less
// time than that.  More threads than this only take turns on the same
// processors, each holding its own rows, stack and memory.

// The processors a cgroup v2 `cpu.max` file allows: its quota over its
// period, "150000 100000" giving 1.5.  None for "max" (no quota) and for text
// that does not read as a quota and a period, both whole numbers above 0: a
// file that cannot be understood limits nothing.
std::optional<double> cpuMaxProcessors(std::string_view text);

// The cgroup v2 path of the process from the text of /proc/self/cgroup: the
// path of its "0::" line.  None on a system without the unified hierarchy.
std::optional<std::string> unifiedCgroupPath(std::string_view procSelfCgroup);

// Where the cgroup v2 file system is mounted, from the text of
// /proc/self/mountinfo: the mount point, and the cgroup its root is (not "/"
// when only a subtree is mounted, as in some containers).
struct Cgroup2Mount {
  std::string mountPoint;
  std::string root;
};
std::optional<Cgroup2Mount> cgroup2Mount(std::string_view mountinfo);

// The tightest quota on the way from the cgroup `cgroupPath` up to the root
// of the hierarchy mounted at `mount`, in processors: a parent's quota holds
// for every cgroup below it.  None when no level sets one.
std::optional<double> cgroupCpuLimit(const Cgroup2Mount& mount, std::string_view cgroupPath);

// The processors of the affinity mask, capped by the cgroup's quota rounded
// up (a quota of 1.5 processors keeps two threads busy), at least 1.
unsigned usableProcessors();

}  // namespace rodpump
