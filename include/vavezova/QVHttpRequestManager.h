#pragma once

#include <vavezova/export.h>

class QVOutcomeListener;
class QVResponseListener;
struct QVConnectionSettings;
struct QVRequestLimits;

// An asynchronous SOAP client for one service address and one listener.
//
// Every sendRequest posts a copy of its text (HTTP/1.0 POST, HTTP/1.1 on connections kept
// by setConnectionSettings; header "SOAPAction: \"\""; no time-out of the library's own
// unless setLimits gives one; http or https only, also for a redirect) on a worker thread
// of its own and hands the response to the listener's onResponse on that thread; calls for
// different requests may overlap. Every request that is not interrupted gets exactly one
// onResponse, whatever the transfer's outcome.
//
// Lifetime: the host keeps the listener alive until every request of the manager has
// ended. The manager itself may be destroyed with requests in flight: it neither stops nor
// waits for them, and they still deliver to the listener and then end by themselves.
//
// Threads: any host thread may call any operation. Inside onResponse the listener may call
// sendRequest, and interrupt for its own id (it returns after the 200 ms pause, and the text
// it was given stays valid until onResponse returns). interrupt waits out a delivery that is
// running, so two listeners that interrupt each other's requests from inside onResponse wait
// for each other forever: don't (two requests of one id delivering at once, each
// interrupting that id, are such a pair).
//
// A manager constructed with a QVOutcomeListener tells it how each request ended instead
// (QVOutcomeListener.h); setLimits gives either kind time-outs and a largest body, and
// setConnectionSettings kept connections and TLS settings (QVConnectionSettings.h).
// Without them a manager behaves as it always has: a fresh connection for every request,
// libcurl's default trust store, libcurl's own 300 s connect time-out as the only one, and
// a server that sends without end makes the body grow until memory runs out.
//
// Unloading: a host may unload the library (dlclose, FreeLibrary) once its managers are
// destroyed and each of their requests has had its onResponse or been interrupted. A
// request's thread still on its way out of the library then keeps the library's code in
// place: on Linux the library is never unmapped once loaded, on Windows every thread that
// the library starts holds a reference to the DLL until it has ended.
class VAVEZOVA_API QVHttpRequestManager {
public:
    // A manager for address (a URL handed to libcurl unchanged; another scheme than http
    // or https gets onResponse(id, null) without any access).
    QVHttpRequestManager(const char* address, QVResponseListener* listener);
    // A manager for host, then ":" port when port is given, then path when given; nothing
    // else is added (the scheme belongs in host).
    QVHttpRequestManager(const char* host, const char* port, const char* path, QVResponseListener* listener);
    // A manager for address that calls listener's onOutcome, with the same contract as
    // onResponse above.
    QVHttpRequestManager(const char* address, QVOutcomeListener* listener);
    // Same address, listener, limits and connection settings; an empty request table and
    // connections of its own.
    QVHttpRequestManager(const QVHttpRequestManager& other);
    // Takes other's address, listener, limits and connection settings and forgets this manager's requests, which run on
    // and deliver to the listener taken over. Self-assignment changes nothing.
    QVHttpRequestManager& operator=(const QVHttpRequestManager& other);
    // Forgets the running requests without stopping or waiting for them.
    ~QVHttpRequestManager();

    // Starts request id with a copy of text (null counts as empty) and returns without
    // waiting for it. A request sent under an id that is already running runs beside the
    // earlier one: both deliver, and interrupt(id) stops both. Nothing happens when the
    // request cannot be set up.
    virtual void sendRequest(int id, const char* text);
    // Stops every request of id that is running, so that its listener is not called: for
    // each, waits for a delivery in progress to finish, then blocks for 200 ms while the
    // transfer is aborted. Returns at once for an unknown id. After it returns, no
    // onResponse for id runs or comes, also when id was sent more than once, unless id is
    // sent again meanwhile.
    virtual void interrupt(int id);

    // The delivery step for a caller's text from malloc: with interrupted 0, calls
    // onResponse(id, text) (for an outcome listener: an answer of status 0 with text, whose
    // length is its strlen) and then frees text; otherwise does nothing and text stays the
    // caller's.
    void notify(int id, char* text, int interrupted);
    // Forgets every request of id; they run on and still deliver, but interrupt no longer
    // finds them.
    void removeThreadFromTable(int id);

    // The time-outs and size limit of the requests sent from now on (QVOutcomeListener.h);
    // requests already running keep theirs. May be called at any time, from any thread.
    void setLimits(const QVRequestLimits& limits);
    // How the requests sent from now on connect (QVConnectionSettings.h); requests already
    // running keep theirs. Turning keepConnections off lets the kept connections go once no
    // request uses them. Returns false, changing nothing, when memory runs out copying the
    // settings. May be called at any time, from any thread.
    bool setConnectionSettings(const QVConnectionSettings& settings);

private:
    friend struct QVHttpRequestManagerProbe;  // tests look at the table
    friend struct ManagerInternals;           // for the C interface, which wraps a manager
    struct State;
    State* mState;
};
