/*
 * Keeps a moving window over the bytes a transfer has moved, and ends the transfer when the window
 * grows too old.
 */
#include "transport/StallWatch.h"

int onProgressWatchingStall(void* data, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    StallWatch& watch = *static_cast<StallWatch*>(data);
    if (watch.abort->load(std::memory_order_acquire)) return 1;
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = received + sent;
    // The first callback only opens the window.
    if (!watch.started || moved - watch.windowBytes >= watch.bytes) {
        watch.started = true;
        watch.windowStart = now;
        watch.windowBytes = moved;
        return 0;
    }
    if (now - watch.windowStart < std::chrono::milliseconds(watch.limitMs)) return 0;
    watch.fired = true;
    return 1;
}

long stallPollMs(long limitMs)
{
    const long poll = limitMs / 20;
    // 2000 gives 100; 60 gives 3, raised to 5.
    return poll < 5 ? 5 : poll > 1000 ? 1000 : poll;
}
