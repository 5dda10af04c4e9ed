#pragma once

// The process-wide libcurl, loaded at run time by its file name and never unloaded.
// Functions are looked up on that module only, never in the global namespace: a process
// that decodes also holds Xerces-C's own libcurl build. Safe on any thread.

#include "platform/platform.h"

namespace curl_library {

// Loads libcurl unless a load has already succeeded. Returns the module, or null when the
// library cannot be loaded (the next call tries again).
void* load();

// The function name of the loaded libcurl, as type F; null when it or the library is missing.
template <class F>
F find(const char* name)
{
    return reinterpret_cast<F>(platform::findFunction(load(), name));
}

// For the tests of a missing or partial libcurl: forgets the module (it stays loaded) and
// loads fileName from then on. Hidden from hosts: the shared library does not export it.
void useFileNameForTesting(const char* fileName);

}  // namespace curl_library
