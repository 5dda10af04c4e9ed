#pragma once

// The library's only door to the operating system: threads, mutexes, semaphores,
// sleeping, signal masks, loading shared libraries at run time and a hint about memory
// use. Every other folder calls these and nothing below them. Each platform supplies one
// implementation file (platform_posix.cpp, platform_win32.cpp).
//
// Objects are held as untyped handles. A handle is given up with closeHandle, whatever its
// kind. All operations may be called from any thread.
#include <cstddef>

namespace platform {

typedef void* Handle;
typedef void* (*ThreadRoutine)(void* arg);
// A function found in a loaded library; cast it to its real type before calling it.
typedef void (*Function)();

enum class WaitResult {
    Signalled,  // thread ended, mutex now owned, or one semaphore count taken
    Abandoned,  // mutex now owned, but its former owner thread ended while holding it
    TimedOut,
    Failed,  // null or unusable handle
};

// Waits on a thread, mutex or semaphore for up to milliseconds; -1 waits without limit.
WaitResult waitFor(Handle handle, int milliseconds);

// Gives up a handle of any kind. Returns false for a null handle. A thread runs on after
// its handle is closed and frees what it holds when it ends; a mutex that the calling
// thread still holds is released first.
bool closeHandle(Handle handle);

// Starts a thread running start(arg) at once. Returns its handle, or null on failure. The
// library's code stays mapped while the thread runs, also when the host unloads the library
// meanwhile (Windows: the thread holds a reference to the module; Linux: the library is
// linked never to be unmapped).
Handle startThread(ThreadRoutine start, void* arg);

// Makes the calling thread's exception state now, so that a throw later on this thread
// needs no memory for it. mingw-w64's C++ runtime allocates that state at a thread's first
// throw and ends the process when the allocation fails, as it does when memory has run
// out; so every thread the library starts, every decoding call and every function of the
// C interface make it first. A no-op on POSIX, whose C++ runtime needs no allocation there.
void prepareExceptionsInThisThread();

// The calling thread's numeric id.
unsigned long currentThreadId();

// A mutex owned by one thread at a time, taken again by its owner (each take needs its own
// release) and reported Abandoned to the next waiter when its owner thread ends holding it.
// Returns null on failure.
Handle createMutex();
// Releases one take of a mutex held by the calling thread. Returns false otherwise.
bool releaseMutex(Handle mutex);

// A counting semaphore holding initialCount (0 ... maximumCount). Returns null on failure.
Handle createSemaphore(int initialCount, int maximumCount);
// Adds count; fails, changing nothing, when that would pass the maximum.
bool releaseSemaphore(Handle semaphore, int count);

// Pauses the calling thread; 0 gives up the rest of its time slice.
void sleepMilliseconds(int milliseconds);

// Tells the system that the size bytes at block, a heap block just allocated, are about
// to be written whole: where it can back such memory with large pages (Linux's transparent
// huge pages), it is asked to, so that a large buffer costs a few page faults instead of
// one per 4 KiB. Only whole large pages inside the block are concerned; nothing else
// changes, and a system without the means ignores it.
void adviseWrittenWhole(void* block, std::size_t size);

// Loads a shared library and returns its module, or null. Loading a library again gives the
// same module. A file name with a folder is loaded from there. A bare file name is looked
// for through the system's search order on POSIX; on Windows only in the folder of the
// module holding this library (vavezova.dll, or the program it is linked into) and then in
// the system folder, never in the current folder or on PATH, where anyone may have put a
// file of that name. The library's own imports are looked for in its folder and the
// system folder.
void* loadLibrary(const char* fileName);
// Finds an exported function of module by name; null when module is null or lacks it.
Function findFunction(void* module, const char* name);

// Blocks SIGPIPE for the calling thread; a no-op where writing to a closed connection
// raises no signal.
void blockPipeSignalInThisThread();

// The file name under which the platform installs libcurl.
const char* curlLibraryFileName();

}  // namespace platform
