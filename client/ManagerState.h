#pragma once

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>

#include "client/RequestTable.h"

#include <memory>
#include <mutex>
#include <string>

// A manager's own part: its address and limits, and its share of the table that its
// workers use. Every member may be called from any thread: assignment may replace the
// address while another thread sends a request.
struct QVHttpRequestManager::State {
    State(std::string managerAddress, Listeners listeners, const QVRequestLimits& limits = {})
        : table(std::make_shared<RequestTable>(listeners)),
          mAddress(std::move(managerAddress)),
          mLimits(limits)
    {
    }

    // A copy of the address as it is now.
    std::string address() const
    {
        std::lock_guard<std::mutex> guard(mAddressLock);
        return mAddress;
    }
    void setAddress(std::string address)
    {
        std::lock_guard<std::mutex> guard(mAddressLock);
        mAddress.swap(address);
    }
    QVRequestLimits limits() const
    {
        std::lock_guard<std::mutex> guard(mAddressLock);
        return mLimits;
    }
    void setLimits(const QVRequestLimits& limits)
    {
        std::lock_guard<std::mutex> guard(mAddressLock);
        mLimits = limits;
    }

    const std::shared_ptr<RequestTable> table;

private:
    mutable std::mutex mAddressLock;  // for the limits too
    std::string mAddress;
    QVRequestLimits mLimits;
};
