#pragma once

#include <optional>
#include <string>

// One request through a QVHttpRequestManager, as a host makes it.
struct ExchangeResult {
    enum Outcome {
        Received,         // onResponse came with a text
        NothingReceived,  // onResponse came with null
        TimedOut,         // no onResponse within the time; the request was interrupted
    };
    Outcome outcome;
    std::string body;  // the text onResponse received, when Received
};

// Posts text to url and waits for its response; with timeoutMs set, interrupts the request
// once that many milliseconds have passed without one.
ExchangeResult exchange(const std::string& url, const std::string& text, std::optional<long> timeoutMs);
