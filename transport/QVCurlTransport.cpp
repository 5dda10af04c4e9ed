#include "transport/QVCurlTransport.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kSoapActionHeader = "SOAPAction: \"\"";
// An HTTP/1.1 POST of more than libcurl's threshold would wait for "100 Continue" first;
// an empty value drops the header.
const char* const kNoExpectHeader = "Expect:";
// How many connections a share keeps, in use or idle, before it closes the oldest idle
// one: libcurl's default of 5 would close and open connections under more requests at once.
const long kKeptConnections = 64;
const char* const kSchemes = "http,https";
// The older bitmask forms of the scheme limit, for a libcurl before 7.85 that lacks the text
// ones; by number, as their names are marked deprecated.
const CURLoption kProtocolBits = static_cast<CURLoption>(CURLOPTTYPE_LONG + 181);
const CURLoption kRedirectProtocolBits = static_cast<CURLoption>(CURLOPTTYPE_LONG + 182);
const long kSchemeBits = CURLPROTO_HTTP | CURLPROTO_HTTPS;

// The largest time-out that libcurl takes on every system (a 32-bit long of milliseconds).
const long kLongestTimeoutMs = 0x7fffffffL;

// Appends one piece of the body to the caller's malloc text. Returning less than the piece
// (0 here) makes libcurl end the transfer with a write error, which is what an allocation
// that fails, a length that would overflow or a body past the size limit gets.
std::size_t onWrite(char* piece, std::size_t size, std::size_t count, void* userData)
{
    QVCurlTransport::ResponseSink& sink = *static_cast<QVCurlTransport::ResponseSink*>(userData);
    const bool overflows = count != 0 && size > SIZE_MAX / count;
    const std::size_t bytes = overflows ? SIZE_MAX : size * count;
    if (sink.maxBytes && (overflows || bytes > sink.maxBytes - sink.length)) {
        sink.tooLarge = true;
        return 0;
    }
    if (overflows || bytes > SIZE_MAX - 1 - sink.length) {
        sink.outOfMemory = true;
        return 0;
    }
    char* grown = static_cast<char*>(std::realloc(*sink.text, sink.length + bytes + 1));
    if (!grown) {
        sink.outOfMemory = true;
        return 0;
    }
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

// Hands libcurl's trace of the transfer to its TransferTrace.
int onTrace(CURL*, curl_infotype type, char* data, std::size_t size, void* trace)
{
    static_cast<TransferTrace*>(trace)->take(type, data, size);
    return 0;
}

curl_library::Functions loadedFunctions()
{
    curl_library::load();
    return curl_library::functions();
}

// CURLINFO_SCHEME's answer for HTTPS (libcurl spells it in capitals).
bool isHttps(const char* scheme)
{
    return std::strcmp(scheme, "HTTPS") == 0 || std::strcmp(scheme, "https") == 0;
}

// A URL that names the https scheme, in any case.
bool isHttpsUrl(const std::string& url)
{
    static const char kScheme[] = "https:";
    if (url.size() < sizeof kScheme - 1) return false;
    for (std::size_t i = 0; i + 1 < sizeof kScheme; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

}  // namespace

// The URL is copied before the easy handle exists: a copy that fails (out of memory) then
// leaves nothing behind.
QVCurlTransport::QVCurlTransport(const char* url) : mCurl(loadedFunctions()), mUrl(url ? url : "")
{
    if (mCurl.easyInit) mHandle = mCurl.easyInit();
    applyUrl();
}

QVCurlTransport::~QVCurlTransport()
{
    if (mHandle && mCurl.easyCleanup) mCurl.easyCleanup(static_cast<CURL*>(mHandle));
    // The handle no longer exists, or was never handed the list by a working setopt.
    freeHeaders(mHeaders);
}

void QVCurlTransport::freeHeaders(curl_slist* list) const
{
    if (list && mCurl.slistFreeAll) mCurl.slistFreeAll(list);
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
    if (!mUrl.empty() && mCurl.easySetopt)
        mCurl.easySetopt(static_cast<CURL*>(mHandle), CURLOPT_URL, mUrl.c_str());
    applyCommonOptions();
}

void QVCurlTransport::applyCommonOptions()
{
    curl_slist* headers = mCurl.slistAppend ? mCurl.slistAppend(nullptr, kSoapActionHeader) : nullptr;
    if (headers && mShare) {
        if (curl_slist* both = mCurl.slistAppend(headers, kNoExpectHeader)) headers = both;
    }
    if (const auto setopt = mCurl.easySetopt) {
        CURL* handle = static_cast<CURL*>(mHandle);
        setopt(handle, CURLOPT_WRITEFUNCTION, &onWrite);
        if (mStall.limitMs > 0) {
            setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgressWatchingStall);
            setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&mStall));
        } else {
            setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
            setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&mAbort));
        }
        setopt(handle, CURLOPT_NOPROGRESS, 0L);
        setopt(handle, CURLOPT_HTTPHEADER, headers);
        // Keep-alive needs HTTP/1.1; without a share, every request is HTTP/1.0 as always.
        setopt(handle, CURLOPT_HTTP_VERSION,
               static_cast<long>(mShare ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0));
        // How an HTTPS response ended, beyond the transfer's result: the trace and the error
        // text. Plain HTTP has no use for the trace's cost; an HTTPS transfer without it
        // (by a URL of another spelling) shows no closure alert, and so ends as a cut.
        setopt(handle, CURLOPT_DEBUGFUNCTION, &onTrace);
        setopt(handle, CURLOPT_DEBUGDATA, static_cast<void*>(&mTrace));
        setopt(handle, CURLOPT_VERBOSE, isHttpsUrl(mUrl) ? 1L : 0L);
        setopt(handle, CURLOPT_ERRORBUFFER, mErrorText);
        // Otherwise libcurl sets and restores the process's SIGPIPE disposition around every
        // transfer and wake-up; from many threads at once those interleave, lose the host's
        // handler and cost CPU in the number of requests squared. The worker threads block
        // SIGPIPE themselves instead.
        setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // A service address from configuration must not read local files or speak another
        // protocol, neither itself nor through a redirect. A libcurl that takes neither form
        // of the limit makes no transfer at all.
        const bool limited = setopt(handle, CURLOPT_PROTOCOLS_STR, kSchemes) == CURLE_OK
                             || setopt(handle, kProtocolBits, kSchemeBits) == CURLE_OK;
        const bool redirectsLimited = setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kSchemes) == CURLE_OK
                                      || setopt(handle, kRedirectProtocolBits, kSchemeBits) == CURLE_OK;
        mSchemesLimited = limited && redirectsLimited;
    }
    // The handle now holds the new list (or none), so the one it held before can go.
    freeHeaders(mHeaders);
    mHeaders = headers;
}

int QVCurlTransport::perform(const char* postText, char** response)
{
    if (!mSchemesLimited) return CURLE_UNSUPPORTED_PROTOCOL;
    if (mTlsRefusal != CURLE_OK) return mTlsRefusal;
    mSink.text = response;
    mSink.length = *response ? std::strlen(*response) : 0;
    mSink.tooLarge = mSink.outOfMemory = false;
    mErrorText[0] = '\0';
    CURL* handle = static_cast<CURL*>(mHandle);
    if (mCurl.easySetopt) {
        mCurl.easySetopt(handle, CURLOPT_POSTFIELDS, postText);
        mCurl.easySetopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&mSink));
    }
    if (!mCurl.easyPerform) return 0;
    mTrace.reset();
    mStall.started = mStall.fired = false;
    return resultOf(mStall.limitMs > 0 ? performWatchingStall(handle) : mCurl.easyPerform(handle));
}

// Over TLS a body that only the connection's end delimits is whole only after the server's
// closure alert; anything else may be a cut made on the way.
int QVCurlTransport::resultOf(CURLcode code) const
{
    if ((code != CURLE_OK && code != CURLE_RECV_ERROR) || !bodyEndsWithTheTlsConnection()) return code;
    if (code == CURLE_OK)
        return curl_library::succeedsWithoutClosureAlert() && !mTrace.closureAlertArrived() ? CURLE_RECV_ERROR
                                                                                            : CURLE_OK;
    // Schannel's receive error for a TCP close without the alert: taken for the end when no
    // failure of libcurl's own (a reset on either side) and no broken record came with it.
    return mErrorText[0] == '\0' && mTrace.closedWithoutAlertAfterWholeRecords() ? CURLE_OK : code;
}

// An HTTPS response with a body (not 1xx, 204 or 304) that has neither a Content-Length
// nor the chunked coding.
bool QVCurlTransport::bodyEndsWithTheTlsConnection() const
{
    if (!mCurl.easyGetinfo || mTrace.chunked()) return false;
    CURL* handle = static_cast<CURL*>(mHandle);
    long status = 0;
    curl_off_t announced = 0;
    const char* scheme = nullptr;
    return mCurl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status >= 200
           && status != 204 && status != 304
           && mCurl.easyGetinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK
           && announced < 0 && mCurl.easyGetinfo(handle, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme
           && isHttps(scheme);
}

void QVCurlTransport::setLimits(const QVRequestLimits& limits)
{
    mLimits = limits;
    mSink.maxBytes = limits.maxBytes;
    const auto setopt = mCurl.easySetopt;
    if (!setopt) return;
    CURL* handle = static_cast<CURL*>(mHandle);
    const auto bounded = [](long ms) { return ms < kLongestTimeoutMs ? ms : kLongestTimeoutMs; };
    if (limits.connectTimeoutMs == QVRequestLimits::kNoConnectLimit) {
        setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kLongestTimeoutMs);
    } else if (limits.connectTimeoutMs > 0) {
        setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, bounded(limits.connectTimeoutMs));
    }
    if (limits.timeoutMs > 0) setopt(handle, CURLOPT_TIMEOUT_MS, bounded(limits.timeoutMs));
    if (limits.stallMs > 0)
        watchStalls(bounded(limits.stallMs), limits.stallBytes > 0 ? limits.stallBytes : 1L);
    // An announced length past the limit fails before the body: libcurl checks it.
    if (limits.maxBytes > 0 && limits.maxBytes < static_cast<std::size_t>(INT64_MAX))
        setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
}

void QVCurlTransport::watchStalls(long limitMs, long bytes)
{
    mMulti.init = curl_library::find<decltype(mMulti.init)>("curl_multi_init");
    mMulti.addHandle = curl_library::find<decltype(mMulti.addHandle)>("curl_multi_add_handle");
    mMulti.perform = curl_library::find<decltype(mMulti.perform)>("curl_multi_perform");
    mMulti.poll = curl_library::find<decltype(mMulti.poll)>("curl_multi_poll");
    mMulti.infoRead = curl_library::find<decltype(mMulti.infoRead)>("curl_multi_info_read");
    mMulti.removeHandle = curl_library::find<decltype(mMulti.removeHandle)>("curl_multi_remove_handle");
    mMulti.cleanup = curl_library::find<decltype(mMulti.cleanup)>("curl_multi_cleanup");
    CURL* handle = static_cast<CURL*>(mHandle);
    if (mMulti.init && mMulti.addHandle && mMulti.perform && mMulti.poll && mMulti.infoRead
        && mMulti.removeHandle && mMulti.cleanup) {
        mStall.abort = &mAbort;
        mStall.limitMs = limitMs;
        mStall.bytes = bytes;
        mCurl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgressWatchingStall);
        mCurl.easySetopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&mStall));
        return;
    }
    // libcurl's own limit is a rate over whole seconds.
    const long seconds = limitMs / 1000 + (limitMs % 1000 ? 1 : 0);
    mCurl.easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, (bytes + seconds - 1) / seconds);
    mCurl.easySetopt(handle, CURLOPT_LOW_SPEED_TIME, seconds);
}

// curl_easy_perform's loop, with wake-ups at least every stallPollMs, so that the progress
// callback sees a stall in time. A multi handle that cannot be made or run fails the
// transfer as libcurl's easy interface would.
CURLcode QVCurlTransport::performWatchingStall(CURL* handle)
{
    CURLM* multi = mMulti.init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OUT_OF_MEMORY;
    if (mMulti.addHandle(multi, handle) == CURLM_OK) {
        const int pollMs = static_cast<int>(stallPollMs(mStall.limitMs));
        int running = 1;
        while (running && mMulti.perform(multi, &running) == CURLM_OK
               && (!running || mMulti.poll(multi, nullptr, 0, pollMs, nullptr) == CURLM_OK)) {
        }
        int left = 0;
        while (CURLMsg* message = mMulti.infoRead(multi, &left)) {
            if (message->msg == CURLMSG_DONE) result = message->data.result;
        }
        mMulti.removeHandle(multi, handle);
    }
    mMulti.cleanup(multi);
    return result;
}

void QVCurlTransport::setConnection(const QVConnectionSettings& settings,
                                    std::shared_ptr<ConnectionShare> share)
{
    const auto setopt = mCurl.easySetopt;
    if (!setopt) return;
    CURL* handle = static_cast<CURL*>(mHandle);
    if (share && setopt(handle, CURLOPT_SHARE, share->handle()) == CURLE_OK) {
        mShare = std::move(share);
        setopt(handle, CURLOPT_MAXCONNECTS, kKeptConnections);
        applyCommonOptions();
    }
    applyTls(settings);
}

namespace {

bool given(const char* text) { return text && *text; }

// Whether fileName names a PKCS#12 file (.p12, .pfx), which both TLS back ends take as a
// client certificate with its key.
bool isPkcs12(const char* fileName)
{
    const std::size_t length = std::strlen(fileName);
    if (length < 4) return false;
    const char* ending = fileName + length - 4;
    for (const char* known : {".p12", ".pfx", ".P12", ".PFX"}) {
        if (std::strcmp(ending, known) == 0) return true;
    }
    return false;
}

}  // namespace

// A CA file or folder replaces the other of the system's defaults too, so that only what
// the host gave is trusted (a back end without folders refuses clearing one, which is then
// no default either). Nothing here touches CURLOPT_SSL_VERIFYPEER or _VERIFYHOST. A setting
// that libcurl refuses is kept as the transfer's result: perform makes no transfer then,
// as one with less checking than the host asked for must not go out.
void QVCurlTransport::applyTls(const QVConnectionSettings& settings)
{
    const auto setopt = mCurl.easySetopt;
    CURL* handle = static_cast<CURL*>(mHandle);
    const auto require = [&](CURLoption option, const char* value) {
        if (!given(value)) return;
        const CURLcode code = setopt(handle, option, value);
        if (code != CURLE_OK && mTlsRefusal == CURLE_OK) mTlsRefusal = code;
    };
    const char* const none = nullptr;
    if (given(settings.caFile) && !given(settings.caFolder)) setopt(handle, CURLOPT_CAPATH, none);
    if (given(settings.caFolder) && !given(settings.caFile)) setopt(handle, CURLOPT_CAINFO, none);
    require(CURLOPT_CAINFO, settings.caFile);
    require(CURLOPT_CAPATH, settings.caFolder);
    require(CURLOPT_SSLCERT, settings.clientCertificate);
    if (given(settings.clientCertificate) && isPkcs12(settings.clientCertificate))
        require(CURLOPT_SSLCERTTYPE, "P12");
    require(CURLOPT_SSLKEY, settings.clientKey);
    require(CURLOPT_PINNEDPUBLICKEY, settings.pinnedPublicKey);
}

void QVCurlTransport::abort() { mAbort.store(1, std::memory_order_release); }
