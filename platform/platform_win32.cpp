// Win32 implementation of platform.h: every operation is the kernel call it stands for, and
// a handle is the Win32 handle itself.
#include "platform/platform.h"

#include <cxxabi.h>

#include <new>
#include <string>

#include <process.h>
#include <windows.h>

namespace platform {
namespace {

// What a new thread runs, and the reference to this module that it holds: the thread
// frees the record before it calls the routine.
struct ThreadStart {
    ThreadRoutine routine;
    void* arg;
    HMODULE module;
};

// A host may unload the DLL while one of its threads is still on its way out of it: each
// thread holds a reference to the module, taken before it starts and given back as it
// leaves the module's code for good, so that the DLL stays mapped until the last has left.
unsigned __stdcall threadBody(void* start)
{
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    prepareExceptionsInThisThread();
    what.routine(what.arg);
    FreeLibraryAndExitThread(what.module, 0);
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
    ThreadStart* what = new (std::nothrow) ThreadStart{start, arg, nullptr};
    if (!what) return nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&threadBody),
                            &what->module)) {
        delete what;
        return nullptr;
    }
    const uintptr_t thread = _beginthreadex(nullptr, 0, &threadBody, what, 0, nullptr);
    if (thread == 0) {
        FreeLibrary(what->module);  // the thread never started: the record is still ours
        delete what;
        return nullptr;
    }
    return reinterpret_cast<Handle>(thread);
}

void prepareExceptionsInThisThread()
{
    // The state lives in emulated thread-local storage, made at its first access. Its
    // address is kept in a volatile, since the function is declared const and an unused
    // call to it could be left out.
    abi::__cxa_eh_globals* volatile globals = abi::__cxa_get_globals();
    (void)globals;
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

namespace {

// The folder of the module that holds this code, with its trailing separator.
std::wstring folderOfThisModule()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&folderOfThisModule), &self)) {
        return std::wstring();
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &result[0], length);
    result.resize(static_cast<std::size_t>(length - 1));
    return result;
}

void* loadFrom(const std::wstring& path, DWORD search)
{
    return reinterpret_cast<void*>(LoadLibraryExW(path.c_str(), nullptr, search));
}

}  // namespace

void* loadLibrary(const char* fileName)
{
    if (!fileName) return nullptr;
    const DWORD besideAndSystem = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
    try {
        const std::wstring name = wide(fileName);
        if (name.find_first_of(L"\\/:") != std::wstring::npos) return loadFrom(name, besideAndSystem);
        const std::wstring folder = folderOfThisModule();
        void* beside = folder.empty() ? nullptr : loadFrom(folder + name, besideAndSystem);
        if (beside) return beside;
        return loadFrom(name, LOAD_LIBRARY_SEARCH_SYSTEM32);
    } catch (const std::bad_alloc&) {
        return nullptr;  // no memory for the path: the library is not loaded
    }
}

Function findFunction(void* module, const char* name)
{
    if (!module || !name) return nullptr;
    return reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(module), name));
}

const char* curlLibraryFileName() { return "libcurl.dll"; }

}  // namespace platform
