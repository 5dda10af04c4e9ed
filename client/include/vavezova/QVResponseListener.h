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
    // NUL-terminated response body (also of an HTTP error status), or null when nothing
    // was received (no connection, no libcurl, an empty body). It is lent for the duration
    // of the call only: the library frees it when onResponse returns, so copy what you
    // want to keep and never free it.
    virtual void onResponse(int requestId, char* response) = 0;

    virtual ~QVResponseListener();
};
