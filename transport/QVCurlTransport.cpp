#include "transport/QVCurlTransport.h"

#include "transport/CurlLibrary.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// libcurl's functions as the transport calls them; each is looked up afresh at every use.
typedef CURL* (*EasyInit)();
typedef CURLcode (*EasySetopt)(CURL*, CURLoption, ...);
typedef CURLcode (*EasyPerform)(CURL*);
typedef void (*EasyCleanup)(CURL*);
typedef curl_slist* (*SlistAppend)(curl_slist*, const char*);
typedef void (*SlistFreeAll)(curl_slist*);

const char* const kSoapActionHeader = "SOAPAction: \"\"";

void freeHeaders(curl_slist* list)
{
    if (!list) return;
    if (SlistFreeAll freeAll = curl_library::find<SlistFreeAll>("curl_slist_free_all")) freeAll(list);
}

// Appends one piece of the body to the caller's malloc text. Returning less than the piece
// (0 here) makes libcurl end the transfer with a write error, which is what an allocation
// that fails or a length that would overflow gets.
std::size_t onWrite(char* piece, std::size_t size, std::size_t count, void* userData)
{
    QVCurlTransport::ResponseSink& sink = *static_cast<QVCurlTransport::ResponseSink*>(userData);
    if (count != 0 && size > SIZE_MAX / count) return 0;
    const std::size_t bytes = size * count;
    if (bytes > SIZE_MAX - 1 - sink.length) return 0;
    char* grown = static_cast<char*>(std::realloc(*sink.text, sink.length + bytes + 1));
    if (!grown) return 0;
    std::memcpy(grown + sink.length, piece, bytes);
    sink.length += bytes;
    grown[sink.length] = '\0';
    *sink.text = grown;
    return bytes;
}

// Non-zero stops the transfer; the abort flag is the only thing it reads.
int onProgress(void* abortFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<int>*>(abortFlag)->load(std::memory_order_acquire);
}

}  // namespace

// The URL is copied before the easy handle exists: a copy that fails (out of memory) then
// leaves nothing behind.
QVCurlTransport::QVCurlTransport(const char* url) : mUrl(url ? url : "")
{
    curl_library::load();
    if (EasyInit init = curl_library::find<EasyInit>("curl_easy_init")) mHandle = init();
    applyUrl();
}

QVCurlTransport::~QVCurlTransport()
{
    if (mHandle) {
        if (EasyCleanup cleanup = curl_library::find<EasyCleanup>("curl_easy_cleanup")) {
            cleanup(static_cast<CURL*>(mHandle));
        }
    }
    // The handle no longer exists, or was never handed the list by a working setopt.
    freeHeaders(mHeaders);
}

void QVCurlTransport::setUrl(const char* url)
{
    if (url) mUrl = url;
    applyUrl();
}

void QVCurlTransport::setUrl(const char* host, const char* port, const char* path)
{
    if (host) {
        mUrl = std::string("http://") + host;
        if (port) mUrl.append(":").append(port);
        if (path) mUrl.append(path);
    }
    applyUrl();
}

void QVCurlTransport::applyUrl()
{
    if (!mUrl.empty()) {
        if (EasySetopt setopt = curl_library::find<EasySetopt>("curl_easy_setopt")) {
            setopt(static_cast<CURL*>(mHandle), CURLOPT_URL, mUrl.c_str());
        }
    }
    applyCommonOptions();
}

void QVCurlTransport::applyCommonOptions()
{
    curl_slist* headers = nullptr;
    if (SlistAppend append = curl_library::find<SlistAppend>("curl_slist_append")) {
        headers = append(nullptr, kSoapActionHeader);
    }
    if (EasySetopt setopt = curl_library::find<EasySetopt>("curl_easy_setopt")) {
        CURL* handle = static_cast<CURL*>(mHandle);
        setopt(handle, CURLOPT_WRITEFUNCTION, &onWrite);
        setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
        setopt(handle, CURLOPT_NOPROGRESS, 0L);
        setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&mAbort));
        setopt(handle, CURLOPT_HTTPHEADER, headers);
        setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        // Otherwise libcurl sets and restores the process's SIGPIPE disposition around every
        // transfer and wake-up; from many threads at once those interleave, lose the host's
        // handler and cost CPU in the number of requests squared. The worker threads block
        // SIGPIPE themselves instead.
        setopt(handle, CURLOPT_NOSIGNAL, 1L);
    }
    // The handle now holds the new list (or none), so the one it held before can go.
    freeHeaders(mHeaders);
    mHeaders = headers;
}

int QVCurlTransport::perform(const char* postText, char** response)
{
    mSink.text = response;
    mSink.length = *response ? std::strlen(*response) : 0;
    if (EasySetopt setopt = curl_library::find<EasySetopt>("curl_easy_setopt")) {
        CURL* handle = static_cast<CURL*>(mHandle);
        setopt(handle, CURLOPT_POSTFIELDS, postText);
        setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&mSink));
    }
    EasyPerform performTransfer = curl_library::find<EasyPerform>("curl_easy_perform");
    if (!performTransfer) return 0;
    return performTransfer(static_cast<CURL*>(mHandle));
}

void QVCurlTransport::abort() { mAbort.store(1, std::memory_order_release); }
