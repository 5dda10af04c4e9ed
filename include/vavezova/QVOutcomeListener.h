#pragma once

#include <vavezova/export.h>

#include <cstddef>

// How one request ended, as a QVOutcomeListener is told. Lent for the call to onOutcome:
// body and curlMessage point into the library's own blocks, which are freed when onOutcome
// returns, so copy what you want to keep.
struct QVRequestOutcome {
    enum Kind {
        Answered,  // a whole response came: httpStatus, body and length hold it
        Failed     // none came: reason says why
    };
    // Why a request failed; NoReason for an answered one.
    enum Reason {
        NoReason,
        UnsupportedScheme,  // the address is neither http nor https (nothing was accessed)
        CurlMissing,        // libcurl is not there, or lacks a function the transfer needs
        HostNotResolved,    // the host name did not resolve
        ConnectionRefused,  // nothing accepted the connection
        TlsHandshake,       // the TLS handshake failed
        TlsCertificate,     // the server's certificate was not accepted
        TimedOut,           // a time-out of QVRequestLimits (or libcurl's own) fired: see limit
        CutShort,           // the response had begun to arrive when the transfer failed
        TooLarge,           // the body passed QVRequestLimits::maxBytes
        OutOfMemory,        // memory ran out while the response was gathered
        OtherFailure        // anything else: see curlCode and curlMessage
    };
    // Which time-out fired, for TimedOut; NoLimit otherwise.
    enum Limit {
        NoLimit,
        ConnectLimit,  // connectTimeoutMs, or libcurl's own 300 s when none was set
        WholeLimit,    // timeoutMs
        StallLimit     // stallMs
    };

    Kind kind;
    Reason reason;
    // The HTTP status of the response (also for 4xx and 5xx, which are answers); for a
    // failure, the status of a response that had begun, or 0.
    long httpStatus;
    // Answered: the body as it came (NUL bytes included) followed by one NUL, never null
    // (an empty body is ""); failed: null.
    const char* body;
    // The body's length in bytes, without the NUL that follows it; 0 for a failure.
    std::size_t length;
    // libcurl's result code (0 for an answer) and its error text ("" when it gave none).
    int curlCode;
    const char* curlMessage;
    // For TimedOut: the limit that fired and its value in milliseconds (300000 for
    // libcurl's own connect time-out).
    Limit limit;
    long limitMs;
};

// Time-outs and a size limit for the requests of one manager; every field 0 means none of
// the library's own, which is also the default. A limit that fires ends the transfer at
// once: null to a QVResponseListener, a failure (TimedOut or TooLarge) to a
// QVOutcomeListener.
struct QVRequestLimits {
    // The connection, TLS handshake included, must stand within this many milliseconds.
    // With 0 libcurl still applies its own 300 s; kNoConnectLimit lifts that too.
    long connectTimeoutMs = 0;
    // The whole request, connection included, must end within this many milliseconds.
    long timeoutMs = 0;
    // The transfer stops when fewer than stallBytes bytes (1 when 0 is given) move, sent
    // and received together, within stallMs, from the start of the request on.
    long stallMs = 0;
    long stallBytes = 0;
    // The largest body taken, in bytes: one announced larger fails before its first byte,
    // one that grows past it as soon as it does. 0: unlimited, and then a server that
    // sends without end makes the body grow until memory runs out.
    std::size_t maxBytes = 0;

    // For connectTimeoutMs: no connect time-out at all (libcurl is given the largest one it
    // takes on every system, 24 days).
    static constexpr long kNoConnectLimit = -1;
};

// Implemented by a host that wants to know how each request ended; a manager constructed
// with one calls onOutcome instead of a QVResponseListener's onResponse, once for every
// request that is not interrupted, on the request's own worker thread (calls for different
// requests may overlap). The host keeps the listener alive until every request that a
// manager started for it has ended.
class VAVEZOVA_API QVOutcomeListener {
public:
    // outcome is lent for the call only (see QVRequestOutcome).
    virtual void onOutcome(int requestId, const QVRequestOutcome& outcome) = 0;

    virtual ~QVOutcomeListener();
};
