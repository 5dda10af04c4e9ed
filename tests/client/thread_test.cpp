// QVThread, QVTimedWait and the mutex and semaphore helpers.
#include "client/SyncHandles.h"
#include "platform/platform.h"

#include <vavezova/QVThread.h>
#include <vavezova/QVTimedWait.h>

#include <qkhost/VAZAVUtil.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <string>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

// The cast drops the fraction, so 99.9 ms counts as 99 and a check for at least 100 passes only on
// a full 100 ms.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the host message callback was called with.
struct Messages {
    // Raised last by recordMessage, after the plain fields, so a thread that reads the new count
    // also sees the fields of that call.
    std::atomic<int> calls{0};
    std::string group;
    int number = 0;
    bool argsNull = false;
};
Messages gMessages;

void recordMessage(const char* group, int number, QKListString* args)
{
    gMessages.group = group;
    gMessages.number = number;
    gMessages.argsNull = args == nullptr;
    ++gMessages.calls;
}

class TimedWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the count starts afresh: group, number and argsNull keep what an earlier test left
        // and mean something only once calls is above 0.
        gMessages.calls = 0;
        VAZAVUtil::mShowMsgCallBack = &recordMessage;
    }
    // The callback is a static shared by the whole program, so it is unset here to keep later
    // tests from writing into gMessages.
    void TearDown() override { VAZAVUtil::mShowMsgCallBack = nullptr; }
};

// Posts to target until a post lands, that is until target's wait has begun.
void postOnceWaiting(QVTimedWait& target)
{
    while (!target.post()) platform::sleepMilliseconds(1);
}

}  // namespace

TEST_F(TimedWaitTest, RunningOutReportsThroughTheHostCallback)
{
    QVTimedWait wait;
    EXPECT_EQ(wait.wait(0), 0);
    EXPECT_EQ(gMessages.calls.load(), 1);
    EXPECT_EQ(gMessages.group, "KTRVNH");
    EXPECT_EQ(gMessages.number, 50);
    EXPECT_TRUE(gMessages.argsNull);
}

TEST_F(TimedWaitTest, RunningOutWithoutCallbackCallsNothing)
{
    VAZAVUtil::mShowMsgCallBack = nullptr;
    QVTimedWait wait;
    EXPECT_EQ(wait.wait(0), 0);
    EXPECT_EQ(gMessages.calls.load(), 0);
}

TEST_F(TimedWaitTest, PostFromAnotherThreadEndsTheWait)
{
    QVTimedWait wait;
    // The thread may run before the wait begins, when a post fails, so it retries until one lands.
    std::thread poster([&] { postOnceWaiting(wait); });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(wait.wait(10000), 1);
    EXPECT_LT(msSince(start), 5000);
    // The thread refers to wait and must have ended before it goes; destroying a joinable
    // std::thread would also end the program.
    poster.join();
    EXPECT_EQ(gMessages.calls.load(), 0);
}

TEST_F(TimedWaitTest, PostWithoutAWaitFails)
{
    QVTimedWait wait;
    EXPECT_EQ(wait.post(), 0);
}

TEST_F(TimedWaitTest, PostBeforeTheWaitDoesNotShortenIt)
{
    QVTimedWait wait;
    EXPECT_EQ(wait.wait(0), 0);
    EXPECT_NE(wait.post(), 0);  // counts for the semaphore of the wait that has ended
    const Clock::time_point start = Clock::now();
    // This wait starts with a fresh semaphore at 0. Had it taken over the old one, the post
    // counted there would end it at once with 1.
    EXPECT_EQ(wait.wait(100), 0);
    EXPECT_GE(msSince(start), 100);
    EXPECT_EQ(gMessages.calls.load(), 2);
}

TEST_F(TimedWaitTest, PostOnACopyEndsTheSourcesWait)
{
    QVTimedWait source;
    std::thread poster([&] {
        // A copy shares the semaphore the source had when it was copied, so each try needs a new
        // copy: one taken too early would go on failing.
        for (;;) {
            QVTimedWait copy(source);  // a copy made before the wait began has no semaphore
            if (copy.post()) return;
            platform::sleepMilliseconds(1);
        }
    });
    EXPECT_EQ(source.wait(10000), 1);
    poster.join();
}

TEST_F(TimedWaitTest, AssignedObjectsShareAndOutliveEachOther)
{
    QVTimedWait* first = new QVTimedWait;
    // A wait that has run out still leaves its semaphore in place, which gives the copies below
    // something to share and post to.
    EXPECT_EQ(first->wait(0), 0);
    QVTimedWait second;
    second = *first;
    second = second;
    QVTimedWait third(second);
    delete first;  // the semaphore lives on in second and third
    EXPECT_NE(third.post(), 0);
    EXPECT_NE(second.post(), 0);
    EXPECT_EQ(second.wait(0), 0);  // a fresh semaphore for second; third keeps the old one
    EXPECT_NE(third.post(), 0);
    third = second;
    EXPECT_NE(third.post(), 0);
}

TEST(SyncHandles, MutexTakesAndReleases)
{
    void* mutex = createMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(waitForMutex(mutex), 1);
    // The owner may take the mutex again, and each take needs its own release: two takes, two good
    // releases, and the third fails.
    EXPECT_EQ(waitForMutex(mutex), 1);
    EXPECT_NE(releaseMutex(mutex), 0);
    EXPECT_NE(releaseMutex(mutex), 0);
    EXPECT_EQ(releaseMutex(mutex), 0);
    EXPECT_NE(closeSyncHandle(mutex), 0);
    EXPECT_EQ(waitForMutex(nullptr), 0);
    EXPECT_EQ(closeSyncHandle(nullptr), 0);
}

TEST(SyncHandles, AbandonedMutexGivesZero)
{
    void* mutex = createMutex();
    // join returns after the thread has ended while still owning the mutex, so the next wait meets
    // an abandoned one.
    std::thread([&] { EXPECT_EQ(waitForMutex(mutex), 1); }).join();
    EXPECT_EQ(waitForMutex(mutex), 0);
    closeSyncHandle(mutex);
}

TEST(SyncHandles, SemaphoreMaximumIsTheLargestInt)
{
    // The argument is the starting count; already at the maximum, it leaves no room for one more
    // release.
    void* full = createSemaphore(INT_MAX);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(platform::releaseSemaphore(full, 1));
    closeSyncHandle(full);
}

TEST(QVThreadTest, StartsTheRoutineWithItsArgument)
{
    std::atomic<void*> seenId{nullptr};
    // Only a lambda without captures converts to a function pointer, so the test's state has to
    // travel through arg.
    void* thread = QVThread::create(
        [](void* arg) -> void* {
            static_cast<std::atomic<void*>*>(arg)->store(QVThread::threadId());
            return nullptr;
        },
        &seenId);
    ASSERT_NE(thread, nullptr);
    const Clock::time_point start = Clock::now();
    QVThread::destroy(thread);  // returns as soon as the thread has ended
    EXPECT_LT(msSince(start), 5000);
    EXPECT_NE(seenId.load(), nullptr);
    EXPECT_NE(seenId.load(), QVThread::threadId());
    QVThread assigned;
    assigned = QVThread();
}

TEST(QVThreadTest, DestroyWithoutWaitLeavesTheThreadRunning)
{
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    struct Flags {
        std::atomic<bool>* go;
        std::atomic<bool>* done;
    } flags{&go, &done};
    void* thread = QVThread::create(
        [](void* arg) -> void* {
            Flags* f = static_cast<Flags*>(arg);
            while (!f->go->load()) platform::sleepMilliseconds(1);
            f->done->store(true);
            return nullptr;
        },
        &flags);
    ASSERT_NE(thread, nullptr);
    // go is still false, so the routine cannot have ended when the handle is given up.
    QVThread::destroyWithoutWait(thread);
    go = true;
    const Clock::time_point start = Clock::now();
    while (!done && msSince(start) < 10000) platform::sleepMilliseconds(1);
    EXPECT_TRUE(done);
}

// The one slow case: destroy gives a thread that runs on its full 10 s.
TEST(QVThreadTest, DestroyGivesUpAfterTenSeconds)
{
    struct Gate {
        void* semaphore = createSemaphore(0);
        std::atomic<bool> passed{false};
    } gate;
    void* thread = QVThread::create(
        [](void* arg) -> void* {
            Gate* g = static_cast<Gate*>(arg);
            platform::waitFor(g->semaphore, -1);
            // Last use of the gate by the thread: once passed is seen, the semaphore can be closed
            // and the stack object can go.
            g->passed = true;
            return nullptr;
        },
        &gate);
    ASSERT_NE(thread, nullptr);
    const Clock::time_point start = Clock::now();
    QVThread::destroy(thread);
    EXPECT_GE(msSince(start), 10000);
    EXPECT_LT(msSince(start), 30000);
    // The handle is gone and the thread runs on: let it end before the gate goes.
    platform::releaseSemaphore(gate.semaphore, 1);
    while (!gate.passed) platform::sleepMilliseconds(1);
    closeSyncHandle(gate.semaphore);
}
