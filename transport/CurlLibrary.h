#pragma once

// The process-wide libcurl, loaded at run time by its file name and never unloaded.
// Functions are looked up on that module only, never in the global namespace: a process
// that decodes also holds Xerces-C's own libcurl build. The transport's functions are
// looked up once, when the module is loaded, and kept with it; find looks up any other.
// The load also makes libcurl's global initialisation (curl_global_init), once per module
// and under the loader's lock, where the library has the function. Safe on any thread.

#include "platform/platform.h"

#include <curl/curl.h>

namespace curl_library {

// The functions of the loaded libcurl that the transport calls; each is null when it or
// the library is missing.
struct Functions {
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
};

// Loads libcurl unless a load has already succeeded: one attempt at a time while no module
// is loaded, which also finds the functions that Functions holds and initialises the
// library. Returns the module, or null when the library cannot be loaded (the next call
// tries again).
void* load();

// The module of the last successful load; null before one. Never loads.
void* module();

// The functions found on module() when it was loaded; all null while none is. Never loads.
Functions functions();

// Whether the loaded libcurl's TLS back end reports a transfer that the server ended
// without a TLS closure alert as a success (OpenSSL's does), so that only its trace of
// the records tells that end from a closed one. False while no library is loaded.
bool succeedsWithoutClosureAlert();

// The function name of the loaded libcurl, as type F, looked up now; null when it or the
// library is missing. Looks it up without trying to load a missing library again.
template <class F>
F find(const char* name)
{
    return reinterpret_cast<F>(platform::findFunction(module(), name));
}

// For the tests of a missing or partial libcurl: forgets the module (it stays loaded) and
// loads fileName from then on. Not while another thread loads. Hidden from hosts: the
// shared library does not export it.
void useFileNameForTesting(const char* fileName);

// For the tests: how many times load has asked the platform to load the library.
int loadAttemptsForTesting();

}  // namespace curl_library
