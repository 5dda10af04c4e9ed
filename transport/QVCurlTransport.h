#pragma once

#include "transport/ConnectionShare.h"
#include "transport/CurlLibrary.h"
#include "transport/QVHttpTransport.h"
#include "transport/StallWatch.h"
#include "transport/TransferTrace.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVOutcomeListener.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

// QVHttpTransport on libcurl's easy interface, loaded at run time (CurlLibrary.h). Every
// request is an HTTP/1.0 POST (HTTP/1.1 on a share object's kept connections, see
// setConnection) with the header "SOAPAction: \"\"" and no time-out but
// setLimits's, over HTTP or HTTPS only (also for a redirect, which is not followed):
// another scheme ends the transfer before any access, and a libcurl that takes no form of
// that limit makes no transfer. libcurl is told to leave signals alone (CURLOPT_NOSIGNAL); a thread that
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

    // The time-outs and size limit of the transfers from now on (see QVRequestLimits); call
    // it after the last setUrl. A stall time-out runs the transfer on libcurl's multi
    // interface, which wakes it often enough to keep the limit; a libcurl without that
    // interface gets its own low-speed limit instead, in whole seconds.
    void setLimits(const QVRequestLimits& limits);
    // How the last perform, which returned code, ended: everything but the body, which is
    // the caller's; curlMessage points into the transport and lives as long as it.
    QVRequestOutcome outcome(int code) const;

    // How the transfers connect from now on (QVConnectionSettings); call it after the last
    // setUrl. share, when given, keeps connections, TLS sessions and name lookups for the
    // next transport that is given it, and makes the transfer HTTP/1.1; a libcurl that
    // refuses it leaves the transfer as it was. A TLS setting that libcurl refuses makes
    // perform fail with libcurl's code for it, without a transfer.
    void setConnection(const QVConnectionSettings& settings, std::shared_ptr<ConnectionShare> share);

    // The URL as last set; empty until one is.
    const std::string& url() const { return mUrl; }

    // Where the write callback appends: the caller's text and its length so far.
    // The write callback stops the transfer, marking why, when the body would pass
    // maxBytes (0: no limit) or memory runs out.
    struct ResponseSink {
        char** text = nullptr;
        std::size_t length = 0;
        std::size_t maxBytes = 0;
        bool tooLarge = false;
        bool outOfMemory = false;
    };

private:
    void applyUrl();
    void applyCommonOptions();
    void applyTls(const QVConnectionSettings& settings);
    void freeHeaders(curl_slist* list) const;
    int resultOf(CURLcode code) const;
    bool bodyEndsWithTheTlsConnection() const;
    QVRequestOutcome::Limit limitThatFired() const;
    long curlInfo(CURLINFO info) const;
    void watchStalls(long limitMs, long bytes);
    CURLcode performWatchingStall(CURL* handle);
    curl_off_t curlInfoOffset(CURLINFO info) const;

    const curl_library::Functions mCurl;
    // Held while the handle may use it: destroyed after the destructor's cleanup.
    std::shared_ptr<ConnectionShare> mShare;
    std::string mUrl;
    void* mHandle = nullptr;          // the CURL easy handle
    std::atomic<int> mAbort{0};       // set by abort on another thread, read by onProgress
    curl_slist* mHeaders = nullptr;   // the header list the handle holds
    bool mSchemesLimited = true;      // false: setopt did not take the scheme limit
    CURLcode mTlsRefusal = CURLE_OK;  // the code of the first TLS setting setopt refused
    ResponseSink mSink;
    TransferTrace mTrace;                   // fed by libcurl's trace of the running transfer
    char mErrorText[CURL_ERROR_SIZE] = {};  // libcurl's error text for it (CURLOPT_ERRORBUFFER)
    QVRequestLimits mLimits;
    StallWatch mStall;
    // The multi interface's functions, found when a stall time-out is set.
    struct Multi {
        CURLM* (*init)() = nullptr;
        CURLMcode (*addHandle)(CURLM*, CURL*) = nullptr;
        CURLMcode (*perform)(CURLM*, int*) = nullptr;
        CURLMcode (*poll)(CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;
        CURLMsg* (*infoRead)(CURLM*, int*) = nullptr;
        CURLMcode (*removeHandle)(CURLM*, CURL*) = nullptr;
        CURLMcode (*cleanup)(CURLM*) = nullptr;
    } mMulti;
};
