/*
 * Stores responses under a mutex so that a test can wait for a number of them and then read them
 * by id.
 */
#include "ResponseCollector.h"

#include <vavezova/QVHttpRequestManager.h>

void ResponseCollector::onResponse(int requestId, char* response)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The text is copied, and a repeated id replaces the earlier text while its call count still
    // grows.
    mResponses[requestId] = response ? std::optional<std::string>(response) : std::nullopt;
    ++mCalls[requestId];
    ++mTotal;
    mArrived.notify_all();
}

bool ResponseCollector::waitForResponses(size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Responses that came before the wait count too. The total is of calls, not of distinct ids:
    // two calls for one id satisfy a count of 2.
    return mArrived.wait_for(lock, timeout, [&] { return mTotal >= count; });
}

std::optional<std::string> ResponseCollector::response(int requestId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mResponses[requestId];
}

int ResponseCollector::calls(int requestId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls[requestId];
}

std::optional<std::string> postAndWait(const std::string& url, const std::string& request)
{
    ResponseCollector collector;
    QVHttpRequestManager manager(url.c_str(), &collector);
    manager.sendRequest(1, request.c_str());
    if (!collector.waitForResponses(1, std::chrono::minutes(1))) {
        // The collector must stay callable until the request has ended.
        manager.interrupt(1);
        return std::nullopt;
    }
    return collector.response(1);
}
