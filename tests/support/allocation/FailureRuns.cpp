#include "support/allocation/FailureRuns.h"

#include "support/allocation/AllocationHooks.h"

namespace test_support {

FailureRuns failEachAllocationInTurn(const std::function<void()>& attempt,
                                     const std::function<void(std::uint64_t n, bool failed)>& check,
                                     std::uint64_t spared, std::uint64_t maxRuns)
{
    FailureRuns result;
    const std::uint64_t before = allocationCount();
    attempt();
    result.allocations = allocationCount() - before;
    check(0, false);
    for (std::uint64_t n = spared + 1; n <= spared + maxRuns; ++n) {
        failNthAllocation(n);
        attempt();
        const bool failed = allocationFailed();
        failNthAllocation(0);
        check(n, failed);
        if (!failed) break;
        ++result.runs;
    }
    return result;
}

}  // namespace test_support
