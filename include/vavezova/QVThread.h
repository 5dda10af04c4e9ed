#pragma once

#include <vavezova/export.h>

// Threads of the platform, behind untyped handles. Stateless: every operation may be
// called from any thread.
class VAVEZOVA_API QVThread {
public:
    typedef void* (*Routine)(void* arg);

    // Starts a thread running start(arg) at once. Returns its handle, or null when no
    // thread could be started. On Windows the thread holds a reference to the library's DLL
    // until it ends, so the DLL stays loaded while it runs.
    static void* create(Routine start, void* arg);

    // The calling thread's id.
    static void* threadId();

    // Waits up to 10000 ms for the thread to end, then gives up the handle whether it has
    // ended or not (a thread still running runs on).
    static void destroy(void* thread);

    // Gives up the handle at once; the thread runs on and cleans up after itself.
    static void destroyWithoutWait(void* thread);

    QVThread& operator=(const QVThread&);
};
