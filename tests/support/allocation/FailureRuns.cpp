#include "support/allocation/FailureRuns.h"

#include "support/allocation/AllocationHooks.h"

namespace test_support {

FailureRuns failEachAllocationInTurn(const std::function<void()>& attempt,
                                     const std::function<void(std::uint64_t n, bool failed)>& check,
                                     std::uint64_t spared, std::uint64_t maxRuns)
{
    FailureRuns result;
    auto attemptHolding = [&](std::uint64_t n) {
        const std::size_t held = heapInUse();
        attempt();
        AllocationExemption exempt;  // the record is the driver's
        if (heapInUse() != held) result.leaving.push_back(n);
    };
    const std::uint64_t before = allocationCount();
    attemptHolding(0);
    result.allocations = allocationCount() - before;
    check(0, false);
    for (std::uint64_t n = spared + 1; n <= spared + maxRuns; ++n) {
        failNthAllocation(n);
        attemptHolding(n);
        const bool failed = allocationFailed();
        failNthAllocation(0);
        check(n, failed);
        if (!failed) break;
        ++result.runs;
    }
    return result;
}

}  // namespace test_support
