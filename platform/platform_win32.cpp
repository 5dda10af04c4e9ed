// Win32 implementation of platform.h: every operation is the kernel call it stands for, and
// a handle is the Win32 handle itself.
#include "platform/platform.h"

#include <new>

#include <process.h>
#include <windows.h>

namespace platform {
namespace {

// What a new thread runs; the thread frees it before it calls the routine.
struct ThreadStart {
    ThreadRoutine routine;
    void* arg;
};

unsigned __stdcall threadBody(void* start)
{
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    what.routine(what.arg);
    return 0;
}

}  // namespace

WaitResult waitFor(Handle handle, int milliseconds)
{
    if (!handle) return WaitResult::Failed;
    const DWORD limit = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    switch (WaitForSingleObject(handle, limit)) {
    case WAIT_OBJECT_0: return WaitResult::Signalled;
    case WAIT_ABANDONED: return WaitResult::Abandoned;
    case WAIT_TIMEOUT: return WaitResult::TimedOut;
    default: return WaitResult::Failed;
    }
}

bool closeHandle(Handle handle)
{
    if (!handle) return false;
    // A mutex that the caller holds is let go first, every take of it; for a handle of
    // another kind, or a mutex held by nobody or by another thread, ReleaseMutex fails
    // at once and changes nothing.
    while (ReleaseMutex(handle)) {
    }
    return CloseHandle(handle) != 0;
}

Handle startThread(ThreadRoutine start, void* arg)
{
    if (!start) return nullptr;
    ThreadStart* what = new (std::nothrow) ThreadStart{start, arg};
    if (!what) return nullptr;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &threadBody, what, 0, nullptr);
    if (thread == 0) {
        delete what;
        return nullptr;
    }
    return reinterpret_cast<Handle>(thread);
}

unsigned long currentThreadId() { return GetCurrentThreadId(); }

void blockPipeSignalInThisThread() {}

Handle createMutex() { return CreateMutexA(nullptr, FALSE, nullptr); }

bool releaseMutex(Handle mutex) { return mutex && ReleaseMutex(mutex) != 0; }

Handle createSemaphore(int initialCount, int maximumCount)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    return CreateSemaphoreA(nullptr, initialCount, maximumCount, nullptr);
}

bool releaseSemaphore(Handle semaphore, int count)
{
    return semaphore && count > 0 && ReleaseSemaphore(semaphore, count, nullptr) != 0;
}

// Large pages of the ordinary heap need a privilege that a host does not hold.
void adviseWrittenWhole(void*, std::size_t) {}

void sleepMilliseconds(int milliseconds) { Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds)); }

void* loadLibrary(const char* fileName)
{
    if (!fileName) return nullptr;
    return reinterpret_cast<void*>(LoadLibraryA(fileName));
}

Function findFunction(void* module, const char* name)
{
    if (!module || !name) return nullptr;
    return reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(module), name));
}

const char* curlLibraryFileName() { return "libcurl.dll"; }

}  // namespace platform
