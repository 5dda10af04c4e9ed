#include "support/allocation/FailureRuns.h"

#include "support/allocation/AllocationHooks.h"

#include <chrono>
#include <thread>

namespace test_support {

namespace {

// Whether the bytes that operator new holds come back to held or below. Work run on other
// threads frees its last blocks just after it has said that it ended (a worker counts itself
// out in its destructor, before its own storage goes): the previous attempt's may go during
// this one, and this one's are waited for, up to two seconds; a real leak stays.
bool heapReturnsTo(std::size_t held)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (heapInUse() > held) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

FailureRuns failEachAllocationInTurn(const std::function<void()>& attempt,
                                     const std::function<void(std::uint64_t n, bool failed)>& check,
                                     std::uint64_t spared, std::uint64_t maxRuns)
{
    FailureRuns result;
    auto attemptHolding = [&](std::uint64_t n) {
        const std::size_t held = heapInUse();
        attempt();
        AllocationExemption exempt;  // the record is the driver's
        if (!heapReturnsTo(held)) result.leaving.push_back(n);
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
