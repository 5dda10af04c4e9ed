#pragma once

// A QVOutcomeListener for the tests: records every onOutcome (the id, the outcome, and
// copies of its body and libcurl's text). Safe on any number of worker threads.

#include <vavezova/QVOutcomeListener.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct RecordedOutcome {
    int id;
    QVRequestOutcome outcome;  // body and curlMessage no longer valid: see the copies
    bool nullBody;
    std::string body;
    std::string curlMessage;
};

class RecordingOutcomeListener : public QVOutcomeListener {
public:
    void onOutcome(int requestId, const QVRequestOutcome& outcome) override;

    std::vector<RecordedOutcome> outcomes() const;
    // Waits until count outcomes have been recorded; false after timeoutMs.
    bool waitForCount(std::size_t count, int timeoutMs) const;

private:
    mutable std::mutex mLock;
    mutable std::condition_variable mChanged;
    std::vector<RecordedOutcome> mOutcomes;
};

}  // namespace test_support
