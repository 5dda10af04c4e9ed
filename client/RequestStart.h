#pragma once

#include <memory>

class RequestTable;
struct RequestSetup;

// Starts request id with a copy of text (null counts as empty) as setup says, on a worker
// thread of its own entered in table, and returns without waiting for it. False when no
// thread, or the request's mutex, could be made; throws std::bad_alloc when memory runs
// out. Either way nothing stays entered for a request that did not start, and no delivery
// comes for it.
bool startRequest(const std::shared_ptr<RequestTable>& table, int id, const char* text,
                  const RequestSetup& setup);
