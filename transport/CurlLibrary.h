#pragma once

// The process-wide libcurl, loaded at run time by its file name and never unloaded.
// Functions are looked up on that module only, never in the global namespace: a process
// that decodes also holds Xerces-C's own libcurl build. Safe on any thread.

#include "platform/platform.h"

namespace curl_library {

// Loads libcurl unless a load has already succeeded: one attempt while the module is null.
// Returns the module, or null when the library cannot be loaded (the next call tries again).
void* load();

// The module of the last successful load; null before one. Never loads.
void* module();

// The function name of the loaded libcurl, as type F; null when it or the library is
// missing. Looks it up without trying to load a missing library again.
template <class F>
F find(const char* name)
{
    return reinterpret_cast<F>(platform::findFunction(module(), name));
}

// For the tests of a missing or partial libcurl: forgets the module (it stays loaded) and
// loads fileName from then on. Hidden from hosts: the shared library does not export it.
void useFileNameForTesting(const char* fileName);

// For the tests: how many times load has asked the platform to load the library.
int loadAttemptsForTesting();

}  // namespace curl_library
