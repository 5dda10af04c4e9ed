#include "transport/CurlLibrary.h"

#include <atomic>

namespace curl_library {
namespace {

std::atomic<void*> gModule{nullptr};
std::atomic<const char*> gFileName{nullptr};  // null: the platform's name

}  // namespace

void* load()
{
    void* module = gModule.load(std::memory_order_acquire);
    if (module) return module;
    // Two threads may load at once: loading a loaded library gives the same module.
    const char* fileName = gFileName.load(std::memory_order_acquire);
    module = platform::loadLibrary(fileName ? fileName : platform::curlLibraryFileName());
    gModule.store(module, std::memory_order_release);
    return module;
}

void useFileNameForTesting(const char* fileName)
{
    gFileName.store(fileName, std::memory_order_release);
    gModule.store(nullptr, std::memory_order_release);
}

}  // namespace curl_library
