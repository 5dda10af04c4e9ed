/*
 * Raises and measures the process's use of file descriptors, through the resource limits and the
 * /proc/self/fd folder.
 */
#include "support/OpenFiles.h"

#include <dirent.h>
#include <sys/resource.h>

namespace test_support {

long raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited setting is reported as 1048576, so that callers get an ordinary positive
    // number.
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
}

long countOpenFiles()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return -1;
    long count = -1;  // the folder's own descriptor is listed too
    while (const dirent* entry = ::readdir(folder)) {
        // Skips the "." and ".." entries, which are not descriptors.
        if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(folder);
    return count;
}

}  // namespace test_support
