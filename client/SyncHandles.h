#pragma once

// The request dispatch layer's helpers over the platform's mutexes and semaphores. Handles
// are untyped; any thread may call these.

// An unowned mutex that its owner may take again (each take needs its own release).
// Returns null on failure.
void* createMutex();
// Releases one take held by the calling thread. Returns non-zero on success.
int releaseMutex(void* mutex);
// Waits without limit. Returns 1 when the mutex is now held; 0 when the wait failed or the
// mutex was abandoned by a thread that ended holding it: the caller then acts as if it did
// not hold the mutex and does not release it.
int waitForMutex(void* mutex);
// Gives up a mutex, semaphore or thread handle. Returns non-zero on success.
int closeSyncHandle(void* handle);
// A semaphore holding initialCount, with maximum 2147483647. Returns null on failure.
void* createSemaphore(int initialCount);
