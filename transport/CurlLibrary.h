#pragma once

// The process-wide libcurl, loaded at run time by its file name and never unloaded.
// Functions are looked up on that module only, never in the global namespace: a process
// that decodes also holds Xerces-C's own libcurl build. Each is looked up once, when the
// module is loaded, and kept with it. Safe on any thread.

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

// Loads libcurl unless a load has already succeeded: one attempt while no module is
// loaded. Returns the loaded module's functions, all null when the library cannot be
// loaded (the next call tries again).
Functions load();

// The module of the last successful load; null before one. Never loads.
void* module();

// For the tests of a missing or partial libcurl: forgets the module (it stays loaded) and
// loads fileName from then on. Not while another thread loads. Hidden from hosts: the
// shared library does not export it.
void useFileNameForTesting(const char* fileName);

// For the tests: how many times load has asked the platform to load the library.
int loadAttemptsForTesting();

}  // namespace curl_library
