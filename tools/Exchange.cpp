#include "Exchange.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVResponseListener.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Copies the response that onResponse lends and wakes the waiting main thread.
class ResponseWaiter : public QVResponseListener {
public:
    void onResponse(int, char* response) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mReceived = response != nullptr;
        if (response) {
            mBody = response;
        }
        mDelivered = true;
        mDeliveredCondition.notify_all();
    }

    // True once onResponse has come; waits for it up to timeout (without limit when none).
    bool waitForDelivery(std::optional<std::chrono::milliseconds> timeout)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const auto delivered = [this] { return mDelivered; };
        if (!timeout) {
            mDeliveredCondition.wait(lock, delivered);
            return true;
        }
        return mDeliveredCondition.wait_for(lock, *timeout, delivered);
    }

    ExchangeResult result()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mDelivered) {
            return {ExchangeResult::TimedOut, {}};
        }
        return {mReceived ? ExchangeResult::Received : ExchangeResult::NothingReceived, mBody};
    }

private:
    std::mutex mMutex;
    std::condition_variable mDeliveredCondition;
    bool mDelivered = false;
    bool mReceived = false;
    std::string mBody;
};

}  // namespace

ExchangeResult exchange(const std::string& url, const std::string& text, std::optional<long> timeoutMs)
{
    // The waiter outlives the manager: a manager may be destroyed while its requests run,
    // but their listener must stay callable until each has delivered or been interrupted.
    ResponseWaiter waiter;
    QVHttpRequestManager manager(url.c_str(), &waiter);
    const int requestId = 1;
    manager.sendRequest(requestId, text.c_str());

    std::optional<std::chrono::milliseconds> timeout;
    if (timeoutMs) {
        timeout = std::chrono::milliseconds(*timeoutMs);
    }
    if (!waiter.waitForDelivery(timeout)) {
        // After interrupt returns no onResponse is running or will come, so the result is
        // final: a response that beat the interrupt still counts.
        manager.interrupt(requestId);
    }
    return waiter.result();
}
