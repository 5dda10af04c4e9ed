#pragma once

#include <vavezova/export.h>

// One thread waits, for at most a given time, until another thread posts.
//
// Made for two threads: one calls wait, the other post. A post counts only for a wait that
// has already begun: every wait starts on a fresh semaphore. Copies share the semaphore of
// their source, so a post on either ends a wait on the other. A wait that runs out is
// reported through VAZAVUtil::mShowMsgCallBack ("KTRVNH", 50), on the waiting thread.
class VAVEZOVA_API QVTimedWait {
public:
    QVTimedWait();
    QVTimedWait(const QVTimedWait& other);
    QVTimedWait& operator=(const QVTimedWait& other);
    virtual ~QVTimedWait();

    // Waits up to milliseconds (-1: without limit) for a post. Returns 0 when the time ran
    // out, 1 otherwise (a post came, or the wait could not be set up at all).
    int wait(int milliseconds);

    // Wakes the wait in progress. Returns non-zero on success, 0 when there is no
    // semaphore yet or its count is at its maximum.
    int post();

private:
    struct Slot;
    Slot* mSlot;  // the semaphore of the latest wait; semaphores count their owners
};
