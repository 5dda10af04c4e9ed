/*
 * Turns the manager's outcome callbacks into a blocking call, and a failed outcome into one line
 * of text. exchange sends one request at a time and sleeps until OutcomeWaiter, whose state one
 * mutex guards, has copied what the callback lends. failureLine works later on that copy alone: it
 * takes a probe's words when they begin as the failure reason calls for, and otherwise joins
 * reasonText with libcurl's message.
 */
#include "Exchange.h"

#include <vavezova/QVConnectionProbe.h>
#include <vavezova/QVHttpRequestManager.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Copies the outcome that onOutcome lends and wakes the waiting main thread.
class OutcomeWaiter : public QVOutcomeListener {
public:
    void onOutcome(int, const QVRequestOutcome& outcome) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mResult.outcome = outcome;
        // Copied by length, not up to a terminator, because a body may hold NUL bytes.
        if (outcome.body) mResult.body.assign(outcome.body, outcome.length);
        mResult.curlMessage = outcome.curlMessage ? outcome.curlMessage : "";
        // The lent pointers are dropped once their texts are copied, so that no result carries a
        // pointer that outlives the callback.
        mResult.outcome.body = nullptr;
        mResult.outcome.curlMessage = nullptr;
        mDelivered = true;
        mDeliveredCondition.notify_all();
    }

    ExchangeResult waitForOutcome()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // Testing the flag covers an outcome that came before the wait began, as well as spurious
        // wake-ups.
        mDeliveredCondition.wait(lock, [this] { return mDelivered; });
        // Cleared so that the next wait does not return at once with this outcome. One flag is
        // enough because exchange never has two requests under way.
        mDelivered = false;
        return mResult;
    }

private:
    std::mutex mMutex;
    std::condition_variable mDeliveredCondition;
    bool mDelivered = false;
    ExchangeResult mResult{};
};

std::string inBrackets(const std::string& text) { return text.empty() ? text : " (" + text + ")"; }

std::string timeLimitText(const QVRequestOutcome& outcome)
{
    const std::string ms = std::to_string(outcome.limitMs) + " ms";
    switch (outcome.limit) {
    case QVRequestOutcome::ConnectLimit:
        return outcome.limitMs == 300000 ? "libcurl's own connect time-out of 300 s fired"
                                         : "the connect time-out of " + ms + " fired";
    case QVRequestOutcome::WholeLimit: return "the time-out of " + ms + " for the whole request fired";
    case QVRequestOutcome::StallLimit: return "the stall time-out of " + ms + " fired";
    case QVRequestOutcome::NoLimit: break;
    }
    // Reached for NoLimit and for a value outside the cases.
    return "a time-out fired";
}

// The library's reason in words.
std::string reasonText(const ExchangeResult& result)
{
    const QVRequestOutcome& outcome = result.outcome;
    // A status of 0 adds nothing; 200 gives " (HTTP status 200)". Only the two reasons that cut
    // off a response under way append it.
    const std::string status =
        outcome.httpStatus ? " (HTTP status " + std::to_string(outcome.httpStatus) + ")" : "";
    switch (outcome.reason) {
    case QVRequestOutcome::UnsupportedScheme: return "the URL's scheme is neither http nor https";
    case QVRequestOutcome::CurlMissing:
        return "libcurl cannot be loaded, or lacks a function that a request needs";
    case QVRequestOutcome::HostNotResolved: return "the host name cannot be resolved";
    case QVRequestOutcome::ConnectionRefused: return "the connection was refused";
    case QVRequestOutcome::TlsHandshake: return "the TLS handshake failed";
    case QVRequestOutcome::TlsCertificate: return "the server's TLS certificate was not accepted";
    case QVRequestOutcome::TimedOut: return timeLimitText(outcome);
    case QVRequestOutcome::CutShort: return "the response was cut short" + status;
    case QVRequestOutcome::TooLarge: return "the response's body passed --max-bytes" + status;
    case QVRequestOutcome::OutOfMemory: return "memory ran out while the response came";
    case QVRequestOutcome::OtherFailure:
    case QVRequestOutcome::NoReason: break;
    }
    return "the transfer failed";
}

// The starts that a probe's line has when it tells more of the same reason; none when a
// probe has nothing to add to it.
std::vector<std::string> probeStartsFor(const ExchangeResult& result)
{
    switch (result.outcome.reason) {
    case QVRequestOutcome::UnsupportedScheme: return {"the URL's scheme is "};
    case QVRequestOutcome::CurlMissing: return {"libcurl (", "the libcurl loaded ("};
    case QVRequestOutcome::ConnectionRefused: return {"the connection was refused"};
    case QVRequestOutcome::HostNotResolved: return {"the host name cannot be resolved"};
    default: break;
    }
    // A malformed URL has no reason of its own in the switch, so curl's code tells it.
    if (result.outcome.curlCode == 3 /* CURLE_URL_MALFORMAT */) return {"the URL is malformed"};
    return {};
}

}  // namespace

ExchangeResult exchange(const std::string& url, const std::string& text, const ExchangeSetup& setup)
{
    // The waiter outlives the manager: a manager may be destroyed while its requests run,
    // but their listener must stay callable until each has delivered.
    OutcomeWaiter waiter;
    QVHttpRequestManager manager(url.c_str(), &waiter);
    manager.setLimits(setup.limits);
    // A refusal is thrown as bad_alloc, which main.cpp's run reports as out of memory.
    if (!manager.setConnectionSettings(setup.connection)) throw std::bad_alloc();
    const auto start = std::chrono::steady_clock::now();
    ExchangeResult result;
    // The counter is both the request's id and the count: with repeat 3 and a failure at the
    // second, sent is 2 and the third is not sent.
    for (int sent = 1; sent <= setup.repeat; ++sent) {
        manager.sendRequest(sent, text.c_str());
        result = waiter.waitForOutcome();
        // Set after the assignment, which replaces the whole result.
        result.sent = sent;
        if (result.outcome.kind != QVRequestOutcome::Answered) break;
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

std::string failureLine(const ExchangeResult& result, const std::string& url)
{
    const std::vector<std::string> starts = probeStartsFor(result);
    if (!starts.empty()) {
        // The probe looks at the URL anew, after the failure, and may meet another state than the
        // request did. Its line is therefore used only when it starts with one of the expected
        // texts.
        const std::string probed = QVConnectionProbe::whyNothingReceived(url.c_str());
        for (const std::string& start : starts) {
            if (probed.compare(0, start.size(), start) == 0) return probed;
        }
    }
    return reasonText(result) + inBrackets(result.curlMessage);
}
