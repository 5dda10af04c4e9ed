#pragma once

#include <vavezova/QVHttpRequestManager.h>

#include "client/RequestTable.h"

#include <memory>
#include <mutex>
#include <string>

// A manager's own part: its address, and its share of the table that its workers use.
// Every member may be called from any thread: assignment may replace the address while
// another thread sends a request.
struct QVHttpRequestManager::State {
    State(std::string managerAddress, QVResponseListener* listener)
        : table(std::make_shared<RequestTable>(listener)),
          mAddress(std::move(managerAddress))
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

    const std::shared_ptr<RequestTable> table;

private:
    mutable std::mutex mAddressLock;
    std::string mAddress;
};
