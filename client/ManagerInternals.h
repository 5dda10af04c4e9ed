#pragma once

#include "client/ManagerState.h"
#include "client/RequestStart.h"

#include <memory>

// What the C interface's manager, which wraps a QVHttpRequestManager, needs beyond its
// public members.
struct ManagerInternals {
    // For a manager that owns its listener: it lives with the manager's table, so requests
    // still running when the manager is destroyed deliver to it, and it goes with the last
    // of them. Call once, before the manager's first request.
    static void keepListener(QVHttpRequestManager& manager, std::shared_ptr<void> listener)
    {
        manager.mState->table->keepAlive(std::move(listener));
    }
    // sendRequest that tells whether the request started (startRequest).
    static bool send(QVHttpRequestManager& manager, int id, const char* text)
    {
        return startRequest(manager.mState->table, id, text, manager.mState->setup());
    }
};
