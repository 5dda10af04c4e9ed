#pragma once

// Marks the allocations of the calling thread as a test fixture's own while it lives (a
// loopback server, a recording listener): runs that make allocations fail on purpose
// neither count nor fail them. Scopes nest. Without the allocation hooks
// (allocation/AllocationHooks.h) it changes nothing.

namespace test_support {

class AllocationExemption {
public:
    AllocationExemption();
    ~AllocationExemption();
    AllocationExemption(const AllocationExemption&) = delete;
    AllocationExemption& operator=(const AllocationExemption&) = delete;

    // Whether the calling thread is inside one now.
    static bool active();
};

}  // namespace test_support
