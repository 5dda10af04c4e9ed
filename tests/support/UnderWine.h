#pragma once

#include "platform/platform.h"

namespace test_support {

// Whether the program runs under wine, whose ntdll.dll (and only wine's) exports
// wine_get_version; false on any other system.
inline bool underWine()
{
#if defined(_WIN32)
    return platform::findFunction(platform::loadLibrary("ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace test_support
