#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>

// The stall time-out of one transfer, kept by its progress callback: fewer than `bytes`
// bytes moved (sent and received) within `limitMs` of each other stops the transfer.
// libcurl's own low-speed limit counts whole seconds and fires seconds late; this one fires
// at the first progress callback past the limit, which a transfer that polls every
// stallPollMs calls often enough. Used on the transfer's thread only.
struct StallWatch {
    const std::atomic<int>* abort = nullptr;  // the transport's abort flag, read as before
    long limitMs = 0;                         // 0: not watched
    curl_off_t bytes = 1;
    bool fired = false;
    bool started = false;
    std::chrono::steady_clock::time_point windowStart;
    curl_off_t windowBytes = 0;
};

// The progress callback with a stall watch: the abort flag's value, or 1 (marking the
// watch fired) once too few bytes moved within the limit.
int onProgressWatchingStall(void* watch, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);

// How long the transfer may wait between progress callbacks for the watch to fire within
// a twentieth of limitMs (at least 5 ms, at most a second).
long stallPollMs(long limitMs);
