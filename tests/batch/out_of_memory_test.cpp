// Rows whose calculation runs out of memory, in a test program of its own:
// it replaces operator new, so that one allocation made by a calculating
// thread (never by the test's own thread) can be made to fail.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "batch/batch_run.h"
#include "csv/csv_writer.h"
#include "design/range_handling.h"
#include "design_run/design_search_run.h"
#include "temporary_directory.h"
#include "text_source.h"

namespace {

// The allocation, counted from 1 among those of the calculating threads,
// that fails; 0 for none.
std::atomic<long> failingAllocation{0};
std::atomic<long> calculatingAllocations{0};
thread_local bool onTestThread = false;
// Allocations of the test's own thread (which fills and writes the rows) of
// this many bytes or more fail, as under a memory limit; 0 for none.
std::atomic<std::size_t> largestOnTestThread{0};

}  // namespace

void* operator new(std::size_t size) {
  if (!onTestThread && failingAllocation.load() != 0 &&
      ++calculatingAllocations == failingAllocation.load())
    throw std::bad_alloc();
  if (onTestThread && largestOnTestThread.load() != 0 && size >= largestOnTestThread.load())
    throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The forms that do not throw (a stable sort's temporary buffer asks for one)
// come from the same malloc, so every delete below frees what it was given.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (!onTestThread && failingAllocation.load() != 0 &&
      ++calculatingAllocations == failingAllocation.load())
    return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace rodpump {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Fails the n-th allocation of the calculating threads during the run.
class FailingAllocation {
 public:
  explicit FailingAllocation(long n) {
    onTestThread = true;
    calculatingAllocations = 0;
    failingAllocation = n;
  }
  ~FailingAllocation() { failingAllocation = 0; }
  bool happened() const { return calculatingAllocations.load() >= failingAllocation.load(); }
};

std::string lines(const std::string& text, std::size_t from, std::size_t to) {
  std::istringstream in(text);
  std::string line, kept;
  for (std::size_t i = 0; std::getline(in, line); ++i)
    if (i >= from && i < to) kept += line + "\n";
  return kept;
}

constexpr const char* batchInput =
    "id,unit_type,pump_depth,fluid_level,plunger_diameter,stroke_length,strokes_per_minute,"
    "specific_gravity,rod_number,rod_type,tensile_strength,tubing\n"
    "a,1,5000,4500,1.5,64,15,1,76,D,,anchored\n"
    "b,1,5000,4500,1.5,64,25,1,76,D,,anchored\n"
    "c,2,5000,4500,1.5,64,25,1,76,D,,anchored\n";

TEST(OutOfMemory, ABatchRowThatRunsOutIsThatRowsErrorAndTheRunGoesOn) {
  onTestThread = true;
  Outcome whole;
  {
    TextSource source(batchInput);
    std::ostringstream out, err;
    whole.status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {1, 256});
    whole.out = out.str();
  }
  ASSERT_EQ(whole.status, batchEveryRowComputed);
  // The first allocation of the calculating thread falls in the first row's work.
  TextSource source(batchInput);
  std::ostringstream out, err;
  int status;
  {
    FailingAllocation failing(1);
    status = runBatch(source, "wells.csv", out, err, strictFoSkrLimit, {1, 256});
    EXPECT_TRUE(failing.happened());
  }
  EXPECT_EQ(status, batchSomeRowFailed);
  EXPECT_EQ(
      err.str(),
      "rodpump: wells.csv: rows with an error: 1 of 3 data records, the first on line 2 (see the "
      "error column)\n");
  const std::string firstRow = lines(out.str(), 1, 2);
  EXPECT_EQ(firstRow.rfind("a,1,5000,4500,1.5,64,15,1,76,D,,anchored,line 2: out of memory while "
                           "calculating this row; the other rows go on,,",
                           0),
            0u)
      << firstRow;
  // The header and the other rows are as without the failure.
  EXPECT_EQ(lines(out.str(), 0, 1), lines(whole.out, 0, 1));
  EXPECT_EQ(lines(out.str(), 2, 4), lines(whole.out, 2, 4));
}

constexpr const char* designInput =
    "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
    "stroke_lengths,min_spm,max_spm,spm_step,top\n"
    "w1,1,5000,4500,1,anchored,D,150,45.8;55.5,12,18,2,3\n"
    "w2,1,5000,4500,1,anchored,D,150,55.5,12,18,2,3\n";

TEST(OutOfMemory, AWellWhoseSearchRunsOutIsThatWellsErrorAndTheRunGoesOn) {
  onTestThread = true;
  std::string whole;
  {
    TextSource source(designInput);
    std::ostringstream out, err;
    ASSERT_EQ(runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {1, 1}),
              batchEveryRowComputed);
    whole = out.str();
  }
  TextSource source(designInput);
  std::ostringstream out, err;
  int status;
  {
    FailingAllocation failing(1);
    status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {1, 1});
    EXPECT_TRUE(failing.happened());
  }
  EXPECT_EQ(status, batchSomeRowFailed);
  EXPECT_EQ(err.str(),
            "rodpump: wells.csv: wells without a design: 1 of 2 data records, the first on line 2 "
            "(see the error column)\n");
  // w1's row: its id, the reason and every other column empty.
  const std::string lead =
      "w1,,,,,,,,,,,,,,,,,,,,,,,,,,line 2: out of memory while searching this well's designs; the "
      "other "
      "wells go on";
  const std::string errorRow = lines(out.str(), 1, 2);
  ASSERT_EQ(errorRow.rfind(lead, 0), 0u) << errorRow;
  EXPECT_EQ(errorRow.find_first_not_of(",\n", lead.size()), std::string::npos) << errorRow;
  EXPECT_EQ(lines(out.str(), 0, 1), lines(whole, 0, 1));
  EXPECT_EQ(lines(out.str(), 2, 5), lines(whole, 4, 7));  // w2's three designs
}

// Allocations of the test's thread from `bytes` on fail while it lives.
class LargeAllocationsFail {
 public:
  explicit LargeAllocationsFail(std::size_t bytes) {
    onTestThread = true;
    largestOnTestThread = bytes;
  }
  ~LargeAllocationsFail() { largestOnTestThread = 0; }
};

TEST(OutOfMemory, AWriterWhoseTextCannotGrowIsDestroyedWithoutEndingTheProcess) {
  // The record's bytes reach the text at endRecord; the text cannot grow, so
  // that throws, and the writer's destructor, which flushes, runs while the
  // exception unwinds.
  std::string text;
  bool threw = false;
  {
    const LargeAllocationsFail limit(4096);
    try {
      CsvWriter writer(text);
      for (int i = 0; i < 100; ++i) writer.text("a field of some forty characters or so..");
      writer.endRecord();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
}

TEST(OutOfMemory, AWellsLongListOfDesignsIsWrittenWithoutHoldingItWhole) {
  // 81 strokes by 141 speeds of a shallow well: 8000 designs listed, some
  // 2 MB of rows.  No allocation of a megabyte is needed to write them.
  std::string strokes;
  for (int tenths = 200; tenths <= 600; tenths += 5)
    strokes += (strokes.empty() ? "" : ";") + std::to_string(tenths / 10) + "." +
               std::to_string(tenths % 10);
  const std::string wells =
      "id,unit_type,pump_depth,fluid_level,specific_gravity,tubing,rod_type,target_production,"
      "top,stroke_lengths,min_spm,max_spm,spm_step,allow_mills\n"
      "long,1,3000,2500,1,anchored,D,10,8000," +
      strokes + ",2,30,0.2,true\nshort,1,5000,4500,1,anchored,D,150,2,55.5,12,18,2,false\n";
  onTestThread = true;
  const TemporaryDirectory folder;
  auto run = [&](const std::string& name) {
    TextSource source(wells);
    std::ofstream out(folder / name);
    std::ostringstream err;
    const int status = runDesignSearch(source, "wells.csv", out, err, strictFoSkrLimit, {1, 1});
    EXPECT_EQ(err.str(), "") << name;
    return status;
  };
  ASSERT_EQ(run("whole.csv"), batchEveryRowComputed);
  const std::string whole = fileContent(folder / "whole.csv");
  ASSERT_GT(whole.size(), std::size_t{2} << 20);
  int status;
  {
    const LargeAllocationsFail limit(std::size_t{1} << 20);
    status = run("limited.csv");
  }
  EXPECT_EQ(status, batchEveryRowComputed);
  EXPECT_TRUE(fileContent(folder / "limited.csv") == whole);
}

}  // namespace
}  // namespace rodpump
