package vavezova.e2e;

import java.util.concurrent.locks.ReentrantLock;

/**
 * Serialises the Axis engine's work between connections. Axis 1.4 sorts a shared list of
 * operation descriptions on every call, which Java 8 and later report as a
 * ConcurrentModificationException when two calls of one operation overlap; so each
 * connection's worker holds this lock, and only a service that waits lets go of it.
 */
public final class EngineLock {
    private static final ReentrantLock LOCK = new ReentrantLock();

    private EngineLock() {}

    /** Runs work while holding the lock. */
    public static void runLocked(Runnable work) {
        LOCK.lock();
        try {
            work.run();
        } finally {
            LOCK.unlock();
        }
    }

    /** Sleeps with the lock let go, so that other calls go on meanwhile. */
    public static void sleepUnlocked(long milliseconds) throws InterruptedException {
        final boolean held = LOCK.isHeldByCurrentThread();
        if (held) {
            LOCK.unlock();
        }
        try {
            Thread.sleep(milliseconds);
        } finally {
            if (held) {
                LOCK.lock();
            }
        }
    }
}
