#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "design/case_calculation.h"
#include "design/range_handling.h"
#include "design/rp11l.h"
#include "worked_example.h"

// The calculation runs in bulk, so it must not touch the heap, not even to
// word a fault.  Every allocation of this test program passes through here.
namespace {
long allocationCount = 0;
}

void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace rodpump {

TEST(NoAllocation, WholeCalculationsAndFaults) {
  CaseRecords cases[] = {{workedExampleCase(15), {}, 0, {}},
                         {workedExampleCase(25, 2), {}, 0, {}},
                         {workedExampleCase(-15), {}, 0, {}}};
  const long before = allocationCount;
  int faults = 0;
  for (CaseRecords& records : cases) {
    CalculationFault fault = calculateCase(records, 0.5f).fault;
    if (!fault) fault = applyMillsCalculation(records.wellCase, 0, records.results);
    faults += fault ? 1 : 0;
  }
  const long during = allocationCount - before;
  EXPECT_EQ(faults, 3);  // the negative speed, then each zero area
  EXPECT_EQ(during, 0);
}

}  // namespace rodpump
