#pragma once

#include <curl/curl.h>

#include <cstddef>

// What libcurl's trace of one transfer (CURLOPT_VERBOSE with CURLOPT_DEBUGFUNCTION) tells
// about how its response ended, which the transfer's result alone does not: whether the
// body came chunked, whether a TLS closure alert arrived (OpenSSL's back end traces each
// record it reads), and whether Schannel's report of a connection closed without one
// came after the records ended cleanly, with nothing undecrypted and no failed read.
// Fed and read on the thread that runs the transfer; reset before each transfer.
class TransferTrace {
public:
    // Forgets what an earlier transfer showed.
    void reset();

    // Takes one piece of the trace, as libcurl hands it to the debug callback.
    void take(curl_infotype type, const char* data, std::size_t size);

    // A response header named Transfer-Encoding listed the chunked coding.
    bool chunked() const { return mChunked; }
    // The server's TLS closure alert arrived, as OpenSSL's back end traces it.
    bool closureAlertArrived() const { return mClosureAlert; }
    // Schannel ended the transfer on a TCP close without a closure alert, after the last
    // record was decrypted whole, and no read had failed before.
    bool closedWithoutAlertAfterWholeRecords() const { return mClosedAfterWholeRecords && !mReadFailed; }

private:
    void takeText(const char* text, std::size_t size);
    void takeHeader(const char* line, std::size_t size);

    bool mChunked = false;
    bool mClosureAlert = false;
    bool mUndecrypted = false;  // Schannel holds part of a record that no data came from since
    bool mClosedAfterWholeRecords = false;
    bool mReadFailed = false;
};
