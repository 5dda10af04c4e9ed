#pragma once

// Lets the tests look inside a QVHttpRequestManager: its address and its request table.

#include "client/ManagerState.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

struct QVHttpRequestManagerProbe {
    static std::string address(const QVHttpRequestManager& manager)
    {
        return manager.mState->setup().address;
    }
    static std::shared_ptr<RequestTable> table(const QVHttpRequestManager& manager)
    {
        return manager.mState->table;
    }
};

namespace test_support {

// Waits until every worker of table has been destroyed; false after timeoutMs.
inline bool waitForWorkersToEnd(RequestTable& table, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (table.liveWorkers().load(std::memory_order_acquire) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline bool waitForWorkersToEnd(const QVHttpRequestManager& manager, int timeoutMs = 20000)
{
    return waitForWorkersToEnd(*QVHttpRequestManagerProbe::table(manager), timeoutMs);
}

}  // namespace test_support
