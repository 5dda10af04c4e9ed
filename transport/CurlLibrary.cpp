#include "transport/CurlLibrary.h"

#include <atomic>

namespace curl_library {
namespace {

std::atomic<void*> gModule{nullptr};
std::atomic<const char*> gFileName{nullptr};  // null: the platform's name
std::atomic<int> gLoadAttempts{0};

}  // namespace

void* load()
{
    void* loaded = module();
    if (loaded) return loaded;
    // Two threads may load at once: loading a loaded library gives the same module.
    const char* fileName = gFileName.load(std::memory_order_acquire);
    gLoadAttempts.fetch_add(1, std::memory_order_relaxed);
    loaded = platform::loadLibrary(fileName ? fileName : platform::curlLibraryFileName());
    // A failed load leaves the module null, also when another thread's load succeeded.
    if (loaded) gModule.store(loaded, std::memory_order_release);
    return loaded;
}

void* module() { return gModule.load(std::memory_order_acquire); }

void useFileNameForTesting(const char* fileName)
{
    gFileName.store(fileName, std::memory_order_release);
    gModule.store(nullptr, std::memory_order_release);
}

int loadAttemptsForTesting() { return gLoadAttempts.load(std::memory_order_relaxed); }

}  // namespace curl_library
