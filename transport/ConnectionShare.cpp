/*
 * Builds a libcurl share object and guards it with platform mutexes. make loads libcurl and hands
 * out an object only if setUp completes; from then on libcurl calls lock and unlock from the
 * requests' threads, reaching the object through the pointer given as user data.
 */
#include "transport/ConnectionShare.h"

#include "platform/platform.h"
#include "transport/CurlLibrary.h"

#include <new>

namespace {

typedef CURLSH* (*ShareInit)();
typedef CURLSHcode (*ShareSetopt)(CURLSH*, CURLSHoption, ...);
typedef CURLSHcode (*ShareCleanup)(CURLSH*);

}  // namespace

std::shared_ptr<ConnectionShare> ConnectionShare::make()
{
    if (!curl_library::load()) return nullptr;
    std::shared_ptr<ConnectionShare> share(new (std::nothrow) ConnectionShare);
    // Returning here destroys a half-built share, so the destructor must cope with a setUp that
    // stopped at any step.
    if (!share || !share->setUp()) return nullptr;
    return share;
}

bool ConnectionShare::setUp()
{
    const ShareInit init = curl_library::find<ShareInit>("curl_share_init");
    const ShareSetopt setopt = curl_library::find<ShareSetopt>("curl_share_setopt");
    const ShareCleanup cleanup = curl_library::find<ShareCleanup>("curl_share_cleanup");
    if (!init || !setopt || !cleanup) return false;
    for (void*& mutex : mLocks) {
        mutex = platform::createMutex();
        if (!mutex) return false;
    }
    mShare = init();
    if (!mShare) return false;
    // Set as soon as mShare exists, so the destructor can clean up even if an option below is
    // refused.
    mCleanup = cleanup;
    return setopt(mShare, CURLSHOPT_LOCKFUNC, &ConnectionShare::lock) == CURLSHE_OK
           && setopt(mShare, CURLSHOPT_UNLOCKFUNC, &ConnectionShare::unlock) == CURLSHE_OK
           && setopt(mShare, CURLSHOPT_USERDATA, static_cast<void*>(this)) == CURLSHE_OK
           && setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK
           && setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK
           && setopt(mShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
}

ConnectionShare::~ConnectionShare()
{
    // Comes before the mutexes are closed, because curl_share_cleanup itself calls lock and
    // unlock.
    if (mShare) mCleanup(mShare);
    for (void* mutex : mLocks) platform::closeHandle(mutex);
}

void ConnectionShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* share)
{
    // The range test keeps data a valid index into mLocks.
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        platform::waitFor(static_cast<ConnectionShare*>(share)->mLocks[data], -1);
}

void ConnectionShare::unlock(CURL*, curl_lock_data data, void* share)
{
    if (data >= 0 && data < CURL_LOCK_DATA_LAST)
        platform::releaseMutex(static_cast<ConnectionShare*>(share)->mLocks[data]);
}
