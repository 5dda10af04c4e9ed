#pragma once

// The outcome of a host library call. Statuses are process-wide constants that the host
// library owns: a caller reads the one it is given and never deletes it.
class QKStatus {
public:
    // The status of a call that did what it was asked.
    static QKStatus* ok();
    bool isOk() const { return mOk; }

private:
    explicit QKStatus(bool ok) : mOk(ok) {}
    bool mOk;
};
