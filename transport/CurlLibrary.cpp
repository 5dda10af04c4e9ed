#include "transport/CurlLibrary.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace curl_library {
namespace {

// The functions that Functions holds, in its order.
const char* const kNames[] = {"curl_easy_init",     "curl_easy_setopt",  "curl_easy_perform",
                              "curl_easy_getinfo",  "curl_easy_cleanup", "curl_slist_append",
                              "curl_slist_free_all"};
const int kCount = sizeof kNames / sizeof kNames[0];

// The TLS back ends, by the start of curl_version_info's ssl_version, that end a transfer
// with success when the server closes the connection without a TLS closure alert: OpenSSL
// and its forks, whose libcurl reads that end as the alert's.
const char* const kSuccessWithoutAlert[] = {"OpenSSL", "LibreSSL", "BoringSSL"};

// Taken by load alone: one thread loads and initialises libcurl while the others wait.
std::mutex gLoadLock;
std::atomic<void*> gModule{nullptr};
// What findFunction gave for each name on gModule, stored before gModule is published.
std::atomic<platform::Function> gFound[kCount];
std::atomic<bool> gSuccessWithoutClosureAlert{false};
std::atomic<const char*> gFileName{nullptr};  // null: the platform's name
std::atomic<int> gLoadAttempts{0};

template <class F>
void take(F& function, int index)
{
    function = reinterpret_cast<F>(gFound[index].load(std::memory_order_relaxed));
}

// libcurl's global initialisation, which curl_easy_init would otherwise make lazily, and
// not thread-safe before 7.84. A libcurl without curl_global_init is left to do so.
void initialise(void* loaded)
{
    const auto globalInit =
        reinterpret_cast<CURLcode (*)(long)>(platform::findFunction(loaded, "curl_global_init"));
    if (globalInit) globalInit(CURL_GLOBAL_DEFAULT);
}

bool endsWithSuccessWithoutClosureAlert(void* loaded)
{
    const auto versionInfo = reinterpret_cast<curl_version_info_data* (*)(CURLversion)>(
        platform::findFunction(loaded, "curl_version_info"));
    const curl_version_info_data* info = versionInfo ? versionInfo(CURLVERSION_NOW) : nullptr;
    if (!info || !info->ssl_version) return false;
    for (const char* name : kSuccessWithoutAlert) {
        if (std::strncmp(info->ssl_version, name, std::strlen(name)) == 0) return true;
    }
    return false;
}

}  // namespace

void* load()
{
    void* loaded = module();
    if (loaded) return loaded;
    std::lock_guard<std::mutex> guard(gLoadLock);
    loaded = module();
    if (loaded) return loaded;
    const char* fileName = gFileName.load(std::memory_order_acquire);
    gLoadAttempts.fetch_add(1, std::memory_order_relaxed);
    loaded = platform::loadLibrary(fileName ? fileName : platform::curlLibraryFileName());
    if (!loaded) return nullptr;
    for (int i = 0; i < kCount; ++i) {
        gFound[i].store(platform::findFunction(loaded, kNames[i]), std::memory_order_relaxed);
    }
    initialise(loaded);
    gSuccessWithoutClosureAlert.store(endsWithSuccessWithoutClosureAlert(loaded), std::memory_order_relaxed);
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

bool succeedsWithoutClosureAlert()
{
    return module() && gSuccessWithoutClosureAlert.load(std::memory_order_relaxed);
}

void useFileNameForTesting(const char* fileName)
{
    gFileName.store(fileName, std::memory_order_release);
    gModule.store(nullptr, std::memory_order_release);
}

int loadAttemptsForTesting() { return gLoadAttempts.load(std::memory_order_relaxed); }

}  // namespace curl_library
