#pragma once

#include <curl/curl.h>

#include <memory>

// One libcurl share object, through which the requests of one manager keep their
// connections, TLS sessions and name lookups for the next. libcurl takes a lock of its
// own for each kind of data it keeps here, one of our platform's mutexes each, so that the
// requests' threads may use it at once.
//
// Shared-owned: the manager and every transport that uses it hold it, so it lives as long
// as the manager and its last request, whichever ends later; a transport cleans up its easy
// handle before it lets go. Make and destroy it on any thread.
class ConnectionShare {
public:
    // A share object of connections, TLS sessions and name lookups; null when libcurl is
    // missing, lacks the share functions, refuses one of those kinds or a lock, or memory
    // or a mutex cannot be had. Loads libcurl if needed.
    static std::shared_ptr<ConnectionShare> make();
    ~ConnectionShare();
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    // What CURLOPT_SHARE takes.
    CURLSH* handle() const { return mShare; }

private:
    ConnectionShare() = default;
    bool setUp();

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* share);
    static void unlock(CURL*, curl_lock_data data, void* share);

    CURLSH* mShare = nullptr;
    CURLSHcode (*mCleanup)(CURLSH*) = nullptr;
    // One mutex for each kind of data libcurl may lock, the share object's own included.
    void* mLocks[CURL_LOCK_DATA_LAST] = {};
};
