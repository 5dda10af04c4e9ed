#pragma once

// Keeps the Xerces-C platform up while it lives: XMLPlatformUtils::Initialize when it is
// made, Terminate when it is destroyed, each under one process-wide lock, so that holds
// may be made and destroyed on several threads at once, and may nest.
//
// An XMLException from Initialize is described on standard error and the hold is made
// all the same (isUp() false; it still ends with Terminate, which balances the count that
// Initialize raised). Any other exception (out of memory) passes on: Xerces-C 3.2 cannot
// recover from a first Initialize that fails part way (its Terminate then crashes, and a
// later Initialize finds a half-made platform), so nothing more is done with it.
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
