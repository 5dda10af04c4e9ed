#pragma once

#include "transport/CurlLibrary.h"
#include "transport/QVHttpTransport.h"
#include "transport/TransferTrace.h"

#include <atomic>
#include <cstddef>
#include <string>

// QVHttpTransport on libcurl's easy interface, loaded at run time (CurlLibrary.h). Every
// request is an HTTP/1.0 POST with the header "SOAPAction: \"\"" and no time-out, over
// HTTP or HTTPS only (also for a redirect, which is not followed): another scheme ends
// the transfer before any access, and a libcurl that takes no form of that limit makes no
// transfer. libcurl is told to leave signals alone (CURLOPT_NOSIGNAL); a thread that
// calls perform blocks SIGPIPE (the request workers do), so that a write to a closed
// connection ends the transfer with an error instead of a signal.
//
// libcurl's functions are taken from the library once, by the constructor. A missing
// library or function skips the step that needs it: without libcurl, perform returns 0 at
// once and leaves *response alone. Thread contract as QVHttpTransport's; construct and
// destroy it on any thread, but not while perform runs.
class QVCurlTransport : public QVHttpTransport {
public:
    // Loads libcurl if needed, makes the easy handle, then setUrl(url); url may be null.
    explicit QVCurlTransport(const char* url);
    ~QVCurlTransport() override;
    QVCurlTransport(const QVCurlTransport&) = delete;
    QVCurlTransport& operator=(const QVCurlTransport&) = delete;

    void setUrl(const char* url) override;
    void setUrl(const char* host, const char* port, const char* path) override;
    // libcurl's result, with one rule of its own for an HTTPS body that only the
    // connection's end delimits (neither Content-Length nor chunked): it is whole only
    // after the server's TLS closure alert. A success without the alert (how OpenSSL's
    // back end reports a close or a cut alike) gives CURLE_RECV_ERROR. Schannel reports a
    // TCP close without the alert as CURLE_RECV_ERROR, and wine's Schannel even a close
    // with it: that gives 0 when libcurl's error text is empty (no reset) and its trace
    // shows the records ended whole. A receive error never ends a chunked body or one
    // with a length.
    int perform(const char* postText, char** response) override;
    void abort() override;

    // For the tests of TLS: trusts the certificates of caFile alone (CURLOPT_CAINFO).
    void trustOnlyForTesting(const char* caFile);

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
    void freeHeaders(curl_slist* list) const;
    int outcome(CURLcode code) const;
    bool bodyEndsWithTheTlsConnection() const;

    const curl_library::Functions mCurl;
    std::string mUrl;
    void* mHandle = nullptr;         // the CURL easy handle
    std::atomic<int> mAbort{0};      // set by abort on another thread, read by onProgress
    curl_slist* mHeaders = nullptr;  // the header list the handle holds
    bool mSchemesLimited = true;     // false: setopt did not take the scheme limit
    ResponseSink mSink;
    TransferTrace mTrace;                   // fed by libcurl's trace of the running transfer
    char mErrorText[CURL_ERROR_SIZE] = {};  // libcurl's error text for it (CURLOPT_ERRORBUFFER)
};
