// The platform layer against the Win32 behaviour that the library relies on.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

using platform::WaitResult;

namespace {

// A monotonic clock, so that setting the system time cannot upset the measured spans.
typedef std::chrono::steady_clock Clock;

// The cast truncates, so 49.9 ms counts as 49 and a wait that ends slightly early fails a check
// for at least 50.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A semaphore that a thread waits on, and whether that thread got through.
struct Gate {
    // Starting at count 0 makes the first wait block until someone releases.
    void* semaphore = platform::createSemaphore(0, 1);
    std::atomic<bool> passed{false};
    ~Gate() { platform::closeHandle(semaphore); }
};

// Setting passed is the last use of the gate here, so a test that has seen it true may let the
// Gate go out of scope.
void* passGate(void* arg)
{
    Gate* gate = static_cast<Gate*>(arg);
    platform::waitFor(gate->semaphore, -1);
    gate->passed = true;
    return nullptr;
}

}  // namespace

TEST(PlatformThread, RunsAtOnceAndCanBeWaitedOn)
{
    // The thread writes to this local through a pointer, so the test must wait for the thread
    // before returning.
    std::atomic<int> ran{0};
    void* thread = platform::startThread(
        [](void* arg) -> void* {
            static_cast<std::atomic<int>*>(arg)->store(1);
            return nullptr;
        },
        &ran);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(platform::waitFor(thread, -1), WaitResult::Signalled);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(platform::waitFor(thread, 0), WaitResult::Signalled);  // stays signalled
    EXPECT_TRUE(platform::closeHandle(thread));
}

TEST(PlatformThread, HandleClosedWhileTheThreadRunsOn)
{
    Gate gate;
    void* thread = platform::startThread(&passGate, &gate);
    ASSERT_NE(thread, nullptr);
    const Clock::time_point start = Clock::now();
    // The gate is still shut, so the thread cannot have ended and this wait has to run out.
    EXPECT_EQ(platform::waitFor(thread, 50), WaitResult::TimedOut);
    EXPECT_GE(msSince(start), 50);
    EXPECT_TRUE(platform::closeHandle(thread));  // the thread runs on and frees itself
    // The gate opens only after the handle is closed, so passed turning true shows that closing
    // did not stop the thread. With no handle left to wait on, the flag is polled, for 10 seconds
    // at most so that a failure does not hang the run.
    EXPECT_TRUE(platform::releaseSemaphore(gate.semaphore, 1));
    while (!gate.passed && msSince(start) < 10000) platform::sleepMilliseconds(1);
    EXPECT_TRUE(gate.passed);
}

TEST(PlatformThread, NullRoutineStartsNothing)
{
    EXPECT_EQ(platform::startThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(platform::waitFor(nullptr, 0), WaitResult::Failed);
    EXPECT_FALSE(platform::closeHandle(nullptr));
}

TEST(PlatformThread, ThreadIdsDiffer)
{
    const unsigned long mine = platform::currentThreadId();
    // Starts equal to mine, so the comparison fails unless the other thread stores a different id.
    // The join makes the plain variable readable here.
    unsigned long other = mine;
    std::thread([&] { other = platform::currentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(other, mine);
    EXPECT_EQ(platform::currentThreadId(), mine);
}

TEST(PlatformMutex, OwnerTakesItAgainAndEachTakeNeedsARelease)
{
    void* mutex = platform::createMutex();
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(platform::waitFor(mutex, -1), WaitResult::Signalled);
    // The same thread takes the mutex again without blocking, and now owes two releases.
    ASSERT_EQ(platform::waitFor(mutex, 0), WaitResult::Signalled);
    WaitResult seen = WaitResult::Failed;
    // The attempt needs a thread of its own, since the owner would simply get through again.
    // Joining at once makes seen readable, and a timed-out attempt leaves nothing to release.
    auto tryFromOtherThread = [&] { std::thread([&] { seen = platform::waitFor(mutex, 30); }).join(); };

    tryFromOtherThread();
    EXPECT_EQ(seen, WaitResult::TimedOut);
    EXPECT_TRUE(platform::releaseMutex(mutex));
    tryFromOtherThread();
    EXPECT_EQ(seen, WaitResult::TimedOut);  // still held once
    EXPECT_TRUE(platform::releaseMutex(mutex));
    EXPECT_FALSE(platform::releaseMutex(mutex));  // not held any more

    std::thread([&] {
        seen = platform::waitFor(mutex, 30);
        // Released on the thread that took it: ending while holding it would leave the mutex
        // abandoned.
        EXPECT_TRUE(platform::releaseMutex(mutex));
    }).join();
    EXPECT_EQ(seen, WaitResult::Signalled);
    EXPECT_TRUE(platform::closeHandle(mutex));
}

TEST(PlatformMutex, OnlyTheOwnerReleases)
{
    void* mutex = platform::createMutex();
    ASSERT_EQ(platform::waitFor(mutex, -1), WaitResult::Signalled);
    // Starts true, so the false expected below can only come from the call.
    bool released = true;
    std::thread([&] { released = platform::releaseMutex(mutex); }).join();
    EXPECT_FALSE(released);
    EXPECT_TRUE(platform::releaseMutex(mutex));
    platform::closeHandle(mutex);
}

TEST(PlatformMutex, AbandonedWhenItsOwnerEndsHoldingIt)
{
    void* mutex = platform::createMutex();
    // The thread ends without a release, which is what the next wait must report.
    std::thread([&] { EXPECT_EQ(platform::waitFor(mutex, -1), WaitResult::Signalled); }).join();
    EXPECT_EQ(platform::waitFor(mutex, -1), WaitResult::Abandoned);
    // The abandoned wait made us the owner, and the mutex works on.
    WaitResult seen = WaitResult::Failed;
    std::thread([&] { seen = platform::waitFor(mutex, 30); }).join();
    EXPECT_EQ(seen, WaitResult::TimedOut);
    EXPECT_TRUE(platform::releaseMutex(mutex));
    // Signalled, not Abandoned: the abandonment is reported once and cleared by a normal release.
    // This take also leaves the mutex held for the close below.
    EXPECT_EQ(platform::waitFor(mutex, 0), WaitResult::Signalled);
    EXPECT_TRUE(platform::closeHandle(mutex));  // closed while held: released first
}

TEST(PlatformSemaphore, CountsUpToItsMaximum)
{
    // One below the maximum: the first release reaches INT_MAX, and a second would overflow an int
    // if the limit were checked after adding.
    void* semaphore = platform::createSemaphore(INT_MAX - 1, INT_MAX);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_TRUE(platform::releaseSemaphore(semaphore, 1));
    EXPECT_FALSE(platform::releaseSemaphore(semaphore, 1));
    EXPECT_EQ(platform::waitFor(semaphore, 0), WaitResult::Signalled);
    EXPECT_FALSE(platform::releaseSemaphore(semaphore, 2));  // fails whole, changes nothing
    // The count is INT_MAX - 1 here. Had the refused release of 2 added even one, this release
    // would fail.
    EXPECT_TRUE(platform::releaseSemaphore(semaphore, 1));
    EXPECT_FALSE(platform::releaseSemaphore(semaphore, 0));
    platform::closeHandle(semaphore);
}

TEST(PlatformSemaphore, RejectsImpossibleCounts)
{
    // In turn: a negative start, a start above the maximum, and a maximum of zero.
    EXPECT_EQ(platform::createSemaphore(-1, 5), nullptr);
    EXPECT_EQ(platform::createSemaphore(6, 5), nullptr);
    EXPECT_EQ(platform::createSemaphore(0, 0), nullptr);
}

TEST(PlatformSemaphore, TimedWaitRunsOutAndAReleaseEndsAWait)
{
    void* semaphore = platform::createSemaphore(0, INT_MAX);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(platform::waitFor(semaphore, 100), WaitResult::TimedOut);
    EXPECT_GE(msSince(start), 100);

    std::thread poster([&] {
        platform::sleepMilliseconds(50);
        platform::releaseSemaphore(semaphore, 1);
    });
    // Taken after the poster starts, so part of its 50 ms may already be gone. That is why only an
    // upper bound is checked.
    start = Clock::now();
    EXPECT_EQ(platform::waitFor(semaphore, -1), WaitResult::Signalled);
    EXPECT_LT(msSince(start), 5000);
    // The wait can return while the poster is still inside releaseSemaphore, so the join has to
    // come before the handle is closed.
    poster.join();
    EXPECT_EQ(platform::waitFor(semaphore, 0), WaitResult::TimedOut);  // the one count is gone
    platform::closeHandle(semaphore);
}

TEST(PlatformSleep, PausesAtLeastTheTimeGiven)
{
    const Clock::time_point start = Clock::now();
    platform::sleepMilliseconds(0);
    platform::sleepMilliseconds(30);
    EXPECT_GE(msSince(start), 30);
}

TEST(PlatformLibrary, LoadsByNameAndFindsOnTheModuleOnly)
{
    EXPECT_EQ(platform::loadLibrary("libvavezova-no-such-library.so"), nullptr);
    EXPECT_EQ(platform::loadLibrary(nullptr), nullptr);
    // malloc exists in the process, so a null result shows that a null module does not fall back
    // to a process-wide search.
    EXPECT_EQ(platform::findFunction(nullptr, "malloc"), nullptr);

    void* curl = platform::loadLibrary(platform::curlLibraryFileName());
    ASSERT_NE(curl, nullptr);
    // Loading the same library again must give the same handle.
    EXPECT_EQ(platform::loadLibrary(platform::curlLibraryFileName()), curl);
    EXPECT_NE(platform::findFunction(curl, "curl_easy_init"), nullptr);
    EXPECT_EQ(platform::findFunction(curl, "curl_no_such_function"), nullptr);
}
