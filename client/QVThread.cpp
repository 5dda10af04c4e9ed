/*
 * Passes thread calls to the platform layer; either destroy call closes the handle.
 */
#include <vavezova/QVThread.h>

#include "platform/platform.h"

#include <cstdint>

void* QVThread::create(Routine start, void* arg) { return platform::startThread(start, arg); }

void* QVThread::threadId()
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(platform::currentThreadId()));
}

void QVThread::destroy(void* thread)
{
    // Waits at most 10 seconds; the handle is then closed even if the thread still runs.
    platform::waitFor(thread, 10000);
    platform::closeHandle(thread);
}

void QVThread::destroyWithoutWait(void* thread) { platform::closeHandle(thread); }

QVThread& QVThread::operator=(const QVThread&) { return *this; }
