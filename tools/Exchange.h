#pragma once

#include <vavezova/QVOutcomeListener.h>

#include <string>

// One request through a QVHttpRequestManager with an outcome listener, as a host makes it:
// how it ended, with copies of what the outcome lends.
struct ExchangeResult {
    QVRequestOutcome outcome;  // its body and curlMessage are the copies below
    std::string body;          // an answer's body, NUL bytes included
    std::string curlMessage;
};

// Posts text to url under limits and waits for its outcome (the limits bound the wait; with
// none, libcurl's own connect time-out does).
ExchangeResult exchange(const std::string& url, const std::string& text, const QVRequestLimits& limits);

// The line that says why a request to url got no answer: the library's reason in words,
// with libcurl's text; where a probe of the URL (ConnectionProbe.h) agrees with the reason
// and says more (which file libcurl is, what scheme the URL has, where nothing listens),
// the probe's words.
std::string failureLine(const ExchangeResult& result, const std::string& url);
