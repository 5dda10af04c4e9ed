#include "transport/CurlLibrary.h"

#include <atomic>

namespace curl_library {
namespace {

// The functions that Functions holds, in its order.
const char* const kNames[] = {"curl_easy_init",     "curl_easy_setopt",  "curl_easy_perform",
                              "curl_easy_getinfo",  "curl_easy_cleanup", "curl_slist_append",
                              "curl_slist_free_all"};
const int kCount = sizeof kNames / sizeof kNames[0];

std::atomic<void*> gModule{nullptr};
// What findFunction gave for each name on gModule, stored before gModule is published.
std::atomic<platform::Function> gFound[kCount];
std::atomic<const char*> gFileName{nullptr};  // null: the platform's name
std::atomic<int> gLoadAttempts{0};

template <class F>
void take(F& function, int index)
{
    function = reinterpret_cast<F>(gFound[index].load(std::memory_order_relaxed));
}

}  // namespace

void* load()
{
    void* loaded = module();
    if (loaded) return loaded;
    // Two threads may load at once: loading a loaded library gives the same module, and
    // both store the same functions.
    const char* fileName = gFileName.load(std::memory_order_acquire);
    gLoadAttempts.fetch_add(1, std::memory_order_relaxed);
    loaded = platform::loadLibrary(fileName ? fileName : platform::curlLibraryFileName());
    // A failed load leaves the module null, also when another thread's load succeeded.
    if (!loaded) return nullptr;
    for (int i = 0; i < kCount; ++i) {
        gFound[i].store(platform::findFunction(loaded, kNames[i]), std::memory_order_relaxed);
    }
    gModule.store(loaded, std::memory_order_release);
    return loaded;
}

Functions functions()
{
    Functions found;
    if (!module()) return found;
    take(found.easyInit, 0);
    take(found.easySetopt, 1);
    take(found.easyPerform, 2);
    take(found.easyGetinfo, 3);
    take(found.easyCleanup, 4);
    take(found.slistAppend, 5);
    take(found.slistFreeAll, 6);
    return found;
}

void* module() { return gModule.load(std::memory_order_acquire); }

void useFileNameForTesting(const char* fileName)
{
    gFileName.store(fileName, std::memory_order_release);
    gModule.store(nullptr, std::memory_order_release);
}

int loadAttemptsForTesting() { return gLoadAttempts.load(std::memory_order_relaxed); }

}  // namespace curl_library
