#pragma once

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVOutcomeListener.h>

#include <string>

// One request through a QVHttpRequestManager with an outcome listener, as a host makes it:
// how it ended, with copies of what the outcome lends.
struct ExchangeResult {
    QVRequestOutcome outcome;  // its body and curlMessage are the copies below
    std::string body;          // an answer's body, NUL bytes included
    std::string curlMessage;
    int sent = 0;        // requests that ended, this one included
    double seconds = 0;  // from the first request's start to this one's end
};

// How the tool's manager sends: its limits and connection settings, and how many times the
// same request goes out, one after the other.
struct ExchangeSetup {
    QVRequestLimits limits;
    QVConnectionSettings connection;
    int repeat = 1;
};

// Posts text to url as setup says, each time when the one before has ended, and waits for
// the outcomes (the limits bound each wait; with none, libcurl's own connect time-out does).
// The first that is no answer ends the run; the result is it, or the last answer.
ExchangeResult exchange(const std::string& url, const std::string& text, const ExchangeSetup& setup);

// The line that says why a request to url got no answer: the library's reason in words,
// with libcurl's text; where a probe of the URL (QVConnectionProbe.h) agrees with the reason
// and says more (which file libcurl is, what scheme the URL has, where nothing listens),
// the probe's words.
std::string failureLine(const ExchangeResult& result, const std::string& url);
