/*
 * Forwards to the platform layer's mutex, semaphore and handle calls, turning success flags and
 * wait results into 1 or 0.
 */
#include "client/SyncHandles.h"

#include "platform/platform.h"

#include <climits>

void* createMutex() { return platform::createMutex(); }

int releaseMutex(void* mutex) { return platform::releaseMutex(mutex) ? 1 : 0; }

int waitForMutex(void* mutex)
{
    // -1 is passed as the time-out for an unlimited wait.
    const platform::WaitResult result = platform::waitFor(mutex, -1);
    return result == platform::WaitResult::Failed || result == platform::WaitResult::Abandoned ? 0 : 1;
}

int closeSyncHandle(void* handle) { return platform::closeHandle(handle) ? 1 : 0; }

void* createSemaphore(int initialCount) { return platform::createSemaphore(initialCount, INT_MAX); }
