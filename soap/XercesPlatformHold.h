#pragma once

// Keeps the Xerces-C platform up while it lives: XMLPlatformUtils::Initialize when it is
// made, Terminate when it is destroyed, each under one process-wide lock, so that holds
// may be made and destroyed on several threads at once, and may nest.
//
// An XMLException from Initialize is described on standard error and the hold is made
// all the same (isUp() false; it still ends with Terminate, which balances the count that
// Initialize raised). Any other exception (Xerces-C's OutOfMemoryException or
// std::bad_alloc) leaves the constructor after the count it raised has been taken back,
// so that a failed hold leaves the platform as it found it.
class XercesPlatformHold {
public:
    XercesPlatformHold();
    ~XercesPlatformHold();
    XercesPlatformHold(const XercesPlatformHold&) = delete;
    XercesPlatformHold& operator=(const XercesPlatformHold&) = delete;

    // Whether Initialize succeeded.
    bool isUp() const { return mUp; }

private:
    bool mUp = true;
};
