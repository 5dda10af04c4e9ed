/*
 * Output passes through stdio's buffer, so a failure may surface only at the final flush.
 */
#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool Output::write(const char* data, std::size_t size)
{
    if (mError) return false;
    // Cleared so that a failure that sets no errno becomes EIO, not a stale reason.
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) == size) return true;
    mError = errno ? errno : EIO;
    return false;
}

std::string Output::finish()
{
    errno = 0;
    if (!mError && std::fflush(stdout) != 0) mError = errno ? errno : EIO;
    return mError ? std::strerror(mError) : "";
}
