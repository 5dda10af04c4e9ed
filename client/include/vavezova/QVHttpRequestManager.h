#pragma once

#include <vavezova/export.h>

class QVResponseListener;

// An asynchronous SOAP client for one service address and one listener.
//
// Every sendRequest posts its text on a worker thread of its own and hands the response to
// the listener's onResponse on that thread. The host keeps the listener alive until every
// request of the manager has ended.
class VAVEZOVA_API QVHttpRequestManager {
public:
    // A manager for address (a URL handed to libcurl unchanged).
    QVHttpRequestManager(const char* address, QVResponseListener* listener);
    // A manager for host, then ":" port when port is given, then path when given.
    QVHttpRequestManager(const char* host, const char* port, const char* path,
                         QVResponseListener* listener);
    // Same address and listener; an empty request table.
    QVHttpRequestManager(const QVHttpRequestManager& other);
    QVHttpRequestManager& operator=(const QVHttpRequestManager& other);
    ~QVHttpRequestManager();

    // Starts request id with a copy of text and returns without waiting for it.
    virtual void sendRequest(int id, const char* text);
    // Stops request id, if it is running, so that its listener is not called.
    virtual void interrupt(int id);

    // The delivery step for a caller's text: with interrupted 0, calls onResponse(id, text)
    // and then frees text; otherwise does nothing and text stays the caller's.
    void notify(int id, char* text, int interrupted);
    // Forgets request id; the request runs on and still delivers.
    void removeThreadFromTable(int id);

private:
    struct State;
    State* mState;
};
