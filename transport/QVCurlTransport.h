#pragma once

#include "transport/QVHttpTransport.h"

#include <atomic>
#include <cstddef>
#include <string>

struct curl_slist;

// QVHttpTransport on libcurl's easy interface, loaded at run time (CurlLibrary.h). Every
// request is an HTTP/1.0 POST with the header "SOAPAction: \"\"" and no time-out. libcurl
// is told to leave signals alone (CURLOPT_NOSIGNAL); a thread that calls perform blocks
// SIGPIPE (the request workers do), so that a write to a closed connection ends the
// transfer with an error instead of a signal.
//
// A missing library or function skips the step that needs it: without libcurl, perform
// returns 0 at once and leaves *response alone. Thread contract as QVHttpTransport's;
// construct and destroy it on any thread, but not while perform runs.
class QVCurlTransport : public QVHttpTransport {
public:
    // Loads libcurl if needed, makes the easy handle, then setUrl(url); url may be null.
    explicit QVCurlTransport(const char* url);
    ~QVCurlTransport() override;
    QVCurlTransport(const QVCurlTransport&) = delete;
    QVCurlTransport& operator=(const QVCurlTransport&) = delete;

    void setUrl(const char* url) override;
    void setUrl(const char* host, const char* port, const char* path) override;
    int perform(const char* postText, char** response) override;
    void abort() override;

    // The URL as last set; empty until one is.
    const std::string& url() const { return mUrl; }

    // Where the write callback appends: the caller's text and its length so far.
    struct ResponseSink {
        char** text = nullptr;
        std::size_t length = 0;
    };

private:
    void applyUrl();
    void applyCommonOptions();

    std::string mUrl;
    void* mHandle = nullptr;         // the CURL easy handle
    std::atomic<int> mAbort{0};      // set by abort on another thread, read by onProgress
    curl_slist* mHeaders = nullptr;  // the header list the handle holds
    ResponseSink mSink;
};
