#include "support/RecordingOutcomeListener.h"

#include "support/AllocationExemption.h"

#include <chrono>

namespace test_support {

void RecordingOutcomeListener::onOutcome(int requestId, const QVRequestOutcome& outcome)
{
    AllocationExemption exempt;  // the recording is the test's, not the library's
    RecordedOutcome recorded{requestId, outcome, outcome.body == nullptr,
                             outcome.body ? std::string(outcome.body, outcome.length) : std::string(),
                             outcome.curlMessage ? outcome.curlMessage : "(null)"};
    std::lock_guard<std::mutex> guard(mLock);
    mOutcomes.push_back(recorded);
    mChanged.notify_all();
}

std::vector<RecordedOutcome> RecordingOutcomeListener::outcomes() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mOutcomes;
}

bool RecordingOutcomeListener::waitForCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mOutcomes.size() >= count; });
}

}  // namespace test_support
