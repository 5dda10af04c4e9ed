#include <vavezova/QVTimedWait.h>

#include "client/SyncHandles.h"
#include "platform/platform.h"

#include <qkhost/VAZAVUtil.h>

#include <atomic>
#include <mutex>

namespace {

// One semaphore and the count of those that refer to it: timed-wait objects, and a wait in
// progress. The last to let go closes it, so that it is closed exactly once.
class CountedSemaphore {
public:
    explicit CountedSemaphore(void* handle) : mHandle(handle) {}
    CountedSemaphore(const CountedSemaphore&) = delete;
    CountedSemaphore& operator=(const CountedSemaphore&) = delete;

    void* handle() const { return mHandle; }
    void hold() { mOwners.fetch_add(1, std::memory_order_relaxed); }
    void letGo()
    {
        if (mOwners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

private:
    ~CountedSemaphore() { closeSyncHandle(mHandle); }

    void* const mHandle;
    std::atomic<int> mOwners{1};
};

}  // namespace

// The semaphore an object refers to. The lock covers only the swap of the pointer and the
// taking of a hold, so that a post on one thread never uses a semaphore that a wait on
// another thread has just replaced and let go.
struct QVTimedWait::Slot {
    std::mutex lock;
    CountedSemaphore* current = nullptr;

    // A hold on the current semaphore, or null; the caller lets go of it.
    CountedSemaphore* take()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (current) current->hold();
        return current;
    }

    // Refers to next (whose hold passes to the slot) and lets go of the one before.
    void replace(CountedSemaphore* next)
    {
        CountedSemaphore* before;
        {
            std::lock_guard<std::mutex> guard(lock);
            before = current;
            current = next;
        }
        if (before) before->letGo();
    }
};

QVTimedWait::QVTimedWait() : mSlot(new Slot) {}

QVTimedWait::QVTimedWait(const QVTimedWait& other) : mSlot(new Slot) { mSlot->current = other.mSlot->take(); }

QVTimedWait& QVTimedWait::operator=(const QVTimedWait& other)
{
    if (this != &other) mSlot->replace(other.mSlot->take());
    return *this;
}

QVTimedWait::~QVTimedWait()
{
    mSlot->replace(nullptr);
    delete mSlot;
}

int QVTimedWait::wait(int milliseconds)
{
    void* handle = createSemaphore(0);
    if (!handle) {
        mSlot->replace(nullptr);
        return 1;
    }
    CountedSemaphore* semaphore = new CountedSemaphore(handle);
    semaphore->hold();  // this wait's own hold, so a copy or a later wait cannot close it under us
    mSlot->replace(semaphore);
    const platform::WaitResult result = platform::waitFor(handle, milliseconds);
    semaphore->letGo();
    if (result != platform::WaitResult::TimedOut) return 1;
    if (auto* const show = VAZAVUtil::mShowMsgCallBack) {
        char group[] = "KTRVNH";  // a text the callback may take as char* as well
        show(group, 50, nullptr);
    }
    return 0;
}

int QVTimedWait::post()
{
    CountedSemaphore* semaphore = mSlot->take();
    int released = 0;
    if (semaphore) {
        released = platform::releaseSemaphore(semaphore->handle(), 1) ? 1 : 0;
        semaphore->letGo();
    }
    platform::sleepMilliseconds(0);  // let the waiting thread run
    return released;
}
