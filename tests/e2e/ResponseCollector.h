#pragma once

#include <vavezova/QVResponseListener.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// A listener that keeps a copy of every response by request id (an absent text as
// nullopt) and counts the calls per id. Safe for concurrent onResponse calls.
class ResponseCollector : public QVResponseListener {
public:
    void onResponse(int requestId, char* response) override;

    // Waits until count responses have come, for at most timeout; true when they have.
    bool waitForResponses(size_t count, std::chrono::milliseconds timeout);

    // The response of requestId; nullopt when it was null. The request must have delivered.
    std::optional<std::string> response(int requestId);
    // The number of onResponse calls for requestId.
    int calls(int requestId);

private:
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::map<int, std::optional<std::string>> mResponses;
    std::map<int, int> mCalls;
    size_t mTotal = 0;
};

// Posts request to url through a manager of its own and waits up to a minute for the
// response: the body, or nullopt when none came or it was null.
std::optional<std::string> postAndWait(const std::string& url, const std::string& request);
