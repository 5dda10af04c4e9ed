#pragma once

#include <vavezova/export.h>

// Implemented by the host to receive the responses of a QVHttpRequestManager.
//
// onResponse runs on the request's own worker thread; calls for different requests may
// overlap, so an implementation must be safe to run on several threads at once. The host
// keeps the listener alive until every request that a manager started for it has ended.
class VAVEZOVA_API QVResponseListener {
public:
    // Called once for every request that was not interrupted. response is the
    // NUL-terminated body of a completed transfer (also of an HTTP error status), or null
    // when none completed (no connection, no libcurl, a URL scheme other than http or
    // https, a transfer cut short or failed part-way) or the body was empty. A body that
    // ends where the server closes the connection (no Content-Length) is complete, over
    // TLS also without a TLS close_notify. It is lent for the duration
    // of the call only: the library frees it when onResponse returns, so copy what you
    // want to keep and never free it.
    virtual void onResponse(int requestId, char* response) = 0;

    virtual ~QVResponseListener();
};
