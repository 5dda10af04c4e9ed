#pragma once

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>

#include "client/RequestSetup.h"
#include "client/RequestTable.h"

#include <memory>
#include <mutex>
#include <string>

// A manager's own part: its address, limits and connection settings, its share object
// when it keeps connections, and its share of the table that its workers use. Every member
// may be called from any thread: assignment may replace the address while another thread
// sends a request.
struct QVHttpRequestManager::State {
    State(std::string managerAddress, Listeners listeners, const QVRequestLimits& limits = {},
          KeptConnectionSettings connection = {})
        : table(std::make_shared<RequestTable>(listeners))
    {
        mSetup.address = std::move(managerAddress);
        mSetup.limits = limits;
        setConnection(std::move(connection));
    }

    // A copy of what a request takes from the manager, as it is now.
    RequestSetup setup() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mSetup;
    }
    void setAddress(std::string address)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mSetup.address.swap(address);
    }
    void setLimits(const QVRequestLimits& limits)
    {
        std::lock_guard<std::mutex> guard(mLock);
        mSetup.limits = limits;
    }
    // The settings of the requests from now on; a manager that starts keeping connections
    // makes its share object (none when libcurl has none), one that stops lets it go to
    // the requests still holding it.
    void setConnection(KeptConnectionSettings connection)
    {
        std::shared_ptr<ConnectionShare> share;
        if (connection.keepConnections()) {
            {
                std::lock_guard<std::mutex> guard(mLock);
                share = mSetup.share;
            }
            if (!share) share = newConnectionShare();
        }
        // The share given up is destroyed after the lock, when share goes.
        std::lock_guard<std::mutex> guard(mLock);
        mSetup.connection = std::move(connection);
        mSetup.share.swap(share);
    }

    const std::shared_ptr<RequestTable> table;

private:
    mutable std::mutex mLock;
    RequestSetup mSetup;
};
