// POSIX implementation of platform.h: pthreads, robust recursive mutexes, and semaphores
// made of a mutex and a condition variable on the monotonic clock.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

// Every handle points at one of these; waitFor and closeHandle dispatch on it.
class Object {
public:
    virtual ~Object() = default;
    virtual WaitResult wait(int milliseconds) = 0;
    virtual void close() { delete this; }
};

timespec deadlineAfter(clockid_t clock, int milliseconds)
{
    timespec t;
    clock_gettime(clock, &t);
    t.tv_sec += milliseconds / 1000;
    t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

// A mutex and a condition variable whose timed waits run on the monotonic clock: the state
// of threads and semaphores lives behind one of these.
class Monitor {
public:
    Monitor()
    {
        pthread_mutex_init(&mMutex, nullptr);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&mCondition, &attr);
        pthread_condattr_destroy(&attr);
    }
    ~Monitor()
    {
        pthread_cond_destroy(&mCondition);
        pthread_mutex_destroy(&mMutex);
    }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void lock() { pthread_mutex_lock(&mMutex); }
    void unlock() { pthread_mutex_unlock(&mMutex); }
    void wakeAll() { pthread_cond_broadcast(&mCondition); }

    // With the monitor locked: waits until ready() holds or milliseconds (-1: no limit)
    // have passed. Returns whether ready() held.
    template <class Ready>
    bool waitUntil(int milliseconds, Ready ready)
    {
        const timespec deadline = deadlineAfter(CLOCK_MONOTONIC, milliseconds < 0 ? 0 : milliseconds);
        while (!ready()) {
            if (milliseconds < 0) {
                pthread_cond_wait(&mCondition, &mMutex);
            } else if (pthread_cond_timedwait(&mCondition, &mMutex, &deadline) == ETIMEDOUT) {
                return ready();
            }
        }
        return true;
    }

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
};

// Shared by the handle and the running thread; whichever lets go last frees it, so a
// handle may be closed while the thread runs on.
class Thread : public Object {
public:
    Thread(ThreadRoutine start, void* arg) : mStart(start), mArg(arg) {}

    bool launch()
    {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t id;
        const bool started = pthread_create(&id, &attr, &Thread::body, this) == 0;
        pthread_attr_destroy(&attr);
        return started;
    }

    WaitResult wait(int milliseconds) override
    {
        mMonitor.lock();
        const bool ended = mMonitor.waitUntil(milliseconds, [this] { return mEnded; });
        mMonitor.unlock();
        return ended ? WaitResult::Signalled : WaitResult::TimedOut;
    }

    void close() override { letGo(); }

private:
    static void* body(void* self)
    {
        Thread* thread = static_cast<Thread*>(self);
        thread->mStart(thread->mArg);
        thread->mMonitor.lock();
        thread->mEnded = true;
        thread->mMonitor.wakeAll();
        thread->mMonitor.unlock();
        thread->letGo();
        return nullptr;
    }

    void letGo()
    {
        if (mHolders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

    ThreadRoutine mStart;
    void* mArg;
    Monitor mMonitor;
    bool mEnded = false;
    std::atomic<int> mHolders{2};  // the handle and the thread
};

// A robust recursive pthread mutex that also knows its owner and depth, so that a release
// by another thread fails without touching it (as ReleaseMutex does).
class Mutex : public Object {
public:
    bool init()
    {
        pthread_mutexattr_t attr;
        if (pthread_mutexattr_init(&attr) != 0) return false;
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        const bool made = pthread_mutex_init(&mMutex, &attr) == 0;
        pthread_mutexattr_destroy(&attr);
        return made;
    }

    WaitResult wait(int milliseconds) override
    {
        int rc;
        if (milliseconds < 0) {
            rc = pthread_mutex_lock(&mMutex);
        } else {
            // timedlock measures on the real-time clock; a clock step only stretches or
            // shortens this one wait.
            const timespec deadline = deadlineAfter(CLOCK_REALTIME, milliseconds);
            rc = pthread_mutex_timedlock(&mMutex, &deadline);
        }
        switch (rc) {
        case 0:
            if (mDepth++ == 0) mOwner.store(gettid(), std::memory_order_relaxed);
            return WaitResult::Signalled;
        case EOWNERDEAD:
            // We own it now, as a Win32 waiter would after WAIT_ABANDONED; the dead
            // owner's takes are gone with it.
            pthread_mutex_consistent(&mMutex);
            mDepth = 1;
            mOwner.store(gettid(), std::memory_order_relaxed);
            return WaitResult::Abandoned;
        case ETIMEDOUT: return WaitResult::TimedOut;
        default: return WaitResult::Failed;
        }
    }

    bool release()
    {
        if (!heldByCaller()) return false;
        if (--mDepth == 0) mOwner.store(0, std::memory_order_relaxed);
        return pthread_mutex_unlock(&mMutex) == 0;
    }

    void close() override
    {
        // A held robust mutex sits on its owner's robust list, which the C library and the
        // kernel walk later: let go of every take of ours before the memory goes.
        while (release()) {
        }
        pthread_mutex_destroy(&mMutex);
        delete this;
    }

private:
    // Only the owner finds its own id here; others find another id, or 0 when unowned.
    // Kernel thread ids, unlike pthread_t values, are not reused as soon as a thread ends.
    bool heldByCaller() const { return mOwner.load(std::memory_order_relaxed) == gettid(); }

    pthread_mutex_t mMutex;
    std::atomic<pid_t> mOwner{0};
    int mDepth = 0;  // takes of the owner; touched only while holding the mutex
};

class Semaphore : public Object {
public:
    Semaphore(int count, int maximum) : mCount(count), mMaximum(maximum) {}

    WaitResult wait(int milliseconds) override
    {
        mMonitor.lock();
        const bool taken = mMonitor.waitUntil(milliseconds, [this] { return mCount > 0; });
        if (taken) --mCount;
        mMonitor.unlock();
        return taken ? WaitResult::Signalled : WaitResult::TimedOut;
    }

    bool release(int count)
    {
        mMonitor.lock();
        const bool fits = count > 0 && count <= mMaximum - mCount;
        if (fits) {
            mCount += count;
            mMonitor.wakeAll();
        }
        mMonitor.unlock();
        return fits;
    }

private:
    Monitor mMonitor;
    int mCount;
    const int mMaximum;
};

template <class Kind>
Kind* as(Handle handle)
{
    return dynamic_cast<Kind*>(static_cast<Object*>(handle));
}

}  // namespace

WaitResult waitFor(Handle handle, int milliseconds)
{
    if (!handle) return WaitResult::Failed;
    return static_cast<Object*>(handle)->wait(milliseconds);
}

bool closeHandle(Handle handle)
{
    if (!handle) return false;
    static_cast<Object*>(handle)->close();
    return true;
}

Handle startThread(ThreadRoutine start, void* arg)
{
    if (!start) return nullptr;
    Thread* thread = new (std::nothrow) Thread(start, arg);
    if (thread && thread->launch()) return static_cast<Object*>(thread);
    delete thread;
    return nullptr;
}

unsigned long currentThreadId() { return static_cast<unsigned long>(gettid()); }

Handle createMutex()
{
    Mutex* mutex = new (std::nothrow) Mutex;
    if (mutex && mutex->init()) return static_cast<Object*>(mutex);
    delete mutex;
    return nullptr;
}

bool releaseMutex(Handle mutex)
{
    Mutex* m = as<Mutex>(mutex);
    return m && m->release();
}

Handle createSemaphore(int initialCount, int maximumCount)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) return nullptr;
    Semaphore* semaphore = new (std::nothrow) Semaphore(initialCount, maximumCount);
    return static_cast<Object*>(semaphore);
}

bool releaseSemaphore(Handle semaphore, int count)
{
    Semaphore* s = as<Semaphore>(semaphore);
    return s && s->release(count);
}

void adviseWrittenWhole(void* block, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (at + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (at + size) & ~(kLargePage - 1);
    // A hint only: a system that refuses it loses nothing but the speed.
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void sleepMilliseconds(int milliseconds)
{
    if (milliseconds <= 0) {
        sched_yield();
        return;
    }
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void* loadLibrary(const char* fileName)
{
    if (!fileName) return nullptr;
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

Function findFunction(void* module, const char* name)
{
    if (!module || !name) return nullptr;
    return reinterpret_cast<Function>(dlsym(module, name));
}

void blockPipeSignalInThisThread()
{
    // A signal blocked in this thread stays pending for it and goes with the thread; the
    // host's disposition of SIGPIPE is never touched.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

const char* curlLibraryFileName() { return "libcurl.so.4"; }

}  // namespace platform
