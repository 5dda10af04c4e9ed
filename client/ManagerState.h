#pragma once

#include <vavezova/QVHttpRequestManager.h>

#include "client/RequestTable.h"

#include <memory>
#include <string>

// A manager's own part: its address, and its share of the table that its workers use.
struct QVHttpRequestManager::State {
    State(std::string managerAddress, QVResponseListener* listener)
        : address(std::move(managerAddress)), table(std::make_shared<RequestTable>(listener))
    {
    }

    std::string address;
    std::shared_ptr<RequestTable> table;
};
