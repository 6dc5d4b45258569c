#include "rows/usable_processors.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "rows/row_pipeline.h"
#include "temporary_directory.h"

namespace rodpump {
namespace {

TEST(UsableProcessors, CpuMaxText) {
  struct Case {
    const char* text;
    std::optional<double> processors;
  };
  for (const Case& c : {
           Case{"max 100000\n", std::nullopt},
           Case{"max 100000", std::nullopt},
           Case{"150000 100000\n", 1.5},
           Case{"50000 100000\n", 0.5},
           Case{"400000 100000\n", 4.0},
           Case{"150000\t100000\n", 1.5},
           // Malformed: limits nothing.
           Case{"", std::nullopt},
           Case{"\n", std::nullopt},
           Case{"150000\n", std::nullopt},
           Case{"max\n", std::nullopt},
           Case{"150000 100000 7\n", std::nullopt},
           Case{"-150000 100000\n", std::nullopt},
           Case{"0 100000\n", std::nullopt},
           Case{"150000 0\n", std::nullopt},
           Case{"1.5e5 100000\n", std::nullopt},
           Case{"150000 100000x\n", std::nullopt},
           Case{"max abc\n", std::nullopt},
       }) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(cpuMaxProcessors(c.text), c.processors);
  }
}

TEST(UsableProcessors, UnifiedCgroupPathAndMount) {
  // A hybrid system: v1 controllers beside an empty unified hierarchy.
  const std::string hybridCgroup = "4:memory:/job/7\n1:cpu:/\n0::/user.slice/session-3.scope\n";
  EXPECT_EQ(unifiedCgroupPath(hybridCgroup), "/user.slice/session-3.scope");
  EXPECT_EQ(unifiedCgroupPath("0::/\n"), "/");
  EXPECT_EQ(unifiedCgroupPath("4:memory:/job/7\n1:cpu:/\n"), std::nullopt);
  EXPECT_EQ(unifiedCgroupPath(""), std::nullopt);

  const std::string hybridMounts =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  std::optional<Cgroup2Mount> mount = cgroup2Mount(hybridMounts);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->mountPoint, "/sys/fs/cgroup/unified");
  EXPECT_EQ(mount->root, "/");

  // Optional fields before the separator; a subtree mounted, with a blank in
  // its path written as the kernel escapes it.
  mount = cgroup2Mount(
      "30 22 0:26 /kube\\040pods/p1 /sys/fs/cgroup rw,nosuid shared:4 master:1 - cgroup2 "
      "cgroup2 rw,nsdelegate\n");
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->mountPoint, "/sys/fs/cgroup");
  EXPECT_EQ(mount->root, "/kube pods/p1");

  EXPECT_EQ(cgroup2Mount("37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"),
            std::nullopt);
}

// A hierarchy of folders as the kernel shows it: the tightest quota from the
// process's cgroup up to the mounted root holds, and a level without a
// cpu.max file (the root) or with "max" limits nothing.
TEST(UsableProcessors, TightestQuotaOnTheWayUp) {
  TemporaryDirectory top;
  const std::filesystem::path jobs = top.path() / "jobs", job = jobs / "job 7";
  std::filesystem::create_directories(job / "step");
  writeFile(jobs / "cpu.max", "250000 100000\n");
  writeFile(job / "cpu.max", "max 100000\n");
  writeFile(job / "step" / "cpu.max", "max 100000\n");

  const Cgroup2Mount whole{top.path().string(), "/"};
  EXPECT_EQ(cgroupCpuLimit(whole, "/jobs/job 7/step"), 2.5);
  EXPECT_EQ(cgroupCpuLimit(whole, "/jobs"), 2.5);
  EXPECT_EQ(cgroupCpuLimit(whole, "/"), std::nullopt);
  EXPECT_EQ(cgroupCpuLimit(whole, "/elsewhere"), std::nullopt);

  writeFile(job / "step" / "cpu.max", "50000 100000\n");
  EXPECT_EQ(cgroupCpuLimit(whole, "/jobs/job 7/step"), 0.5);
  EXPECT_EQ(cgroupCpuLimit(whole, "/jobs/job 7"), 2.5);

  // Only the subtree /jobs mounted: the process's path starts with it.
  const Cgroup2Mount subtree{jobs.string(), "/jobs"};
  EXPECT_EQ(cgroupCpuLimit(subtree, "/jobs/job 7/step"), 0.5);
  EXPECT_EQ(cgroupCpuLimit(subtree, "/jobs"), 2.5);
  EXPECT_EQ(cgroupCpuLimit(subtree, "/jobsx/job 7"), std::nullopt);
}

// Pins the calling thread to the first processor of its mask while it lives,
// as taskset -c does for a whole process.
class PinnedToOneProcessor {
 public:
  PinnedToOneProcessor() {
    saved_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    pinned_ = saved_ && sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~PinnedToOneProcessor() {
    if (saved_) sched_setaffinity(0, sizeof before_, &before_);
  }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t before_;
  bool saved_ = false;
  bool pinned_ = false;
};

class NoUnits final : public RowPipeline::Stages {
  class Idle final : public RowPipeline::Worker {
    void calculate(std::size_t) override {}
  };

 public:
  std::unique_ptr<RowPipeline::Worker> makeWorker() override { return std::make_unique<Idle>(); }
  void write(std::size_t) override {}
};

// With one processor to run on, one calculating thread, however many the
// machine has.
TEST(UsableProcessors, OneProcessorInTheAffinityMaskGivesOneThread) {
  {
    PinnedToOneProcessor pin;
    ASSERT_TRUE(pin.pinned());
    EXPECT_EQ(usableProcessors(), 1u);
    EXPECT_EQ(RowPipeline::workerCount(0), 1u);
    NoUnits units;
    RowPipeline pipeline(units, 4, 0);
    EXPECT_EQ(pipeline.threadCount(), 1u);
  }
  // Unpinned again: never more than the machine has.
  EXPECT_GE(usableProcessors(), 1u);
  EXPECT_LE(usableProcessors(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace rodpump
