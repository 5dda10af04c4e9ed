#pragma once

// Runs a piece of code once for every allocation it makes, with that allocation failing.

#include <cstdint>
#include <functional>
#include <vector>

namespace test_support {

struct FailureRuns {
    std::uint64_t allocations = 0;       // counted in the run without a failure
    std::uint64_t runs = 0;              // runs with one allocation failing
    std::vector<std::uint64_t> leaving;  // the runs (n) after which operator new held more bytes
};

// Calls attempt once with nothing failing, counting its allocations, then once for each
// n = spared + 1, spared + 2, ... with its n-th allocation failing, until an attempt makes
// no allocation fail (it made fewer than n) or maxRuns runs have failed one. After every attempt,
// check(n, failed) looks at what it left (the bytes that operator new holds are compared
// before that, around the attempt alone, allowing other threads two seconds to free what
// they still hold once attempt has returned): n is 0 for the first attempt, failed tells
// whether the chosen allocation failed. attempt must have ended all the work it started
// when it returns.
FailureRuns failEachAllocationInTurn(const std::function<void()>& attempt,
                                     const std::function<void(std::uint64_t n, bool failed)>& check,
                                     std::uint64_t spared = 0, std::uint64_t maxRuns = 100000);

}  // namespace test_support
