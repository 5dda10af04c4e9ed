// How a transfer of QVCurlTransport ended, from libcurl's result code and what libcurl
// tells of the transfer afterwards (curl_easy_getinfo).
#include "transport/QVCurlTransport.h"

namespace {

QVRequestOutcome::Reason reasonFor(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: return QVRequestOutcome::UnsupportedScheme;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QVRequestOutcome::HostNotResolved;
    case CURLE_COULDNT_CONNECT: return QVRequestOutcome::ConnectionRefused;
    case CURLE_SSL_CONNECT_ERROR: return QVRequestOutcome::TlsHandshake;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE: return QVRequestOutcome::TlsCertificate;
    case CURLE_OPERATION_TIMEDOUT: return QVRequestOutcome::TimedOut;
    case CURLE_FILESIZE_EXCEEDED: return QVRequestOutcome::TooLarge;
    case CURLE_OUT_OF_MEMORY: return QVRequestOutcome::OutOfMemory;
    default: return QVRequestOutcome::OtherFailure;
    }
}

}  // namespace

long QVCurlTransport::curlInfo(CURLINFO info) const
{
    long value = 0;
    if (!mCurl.easyGetinfo || mCurl.easyGetinfo(static_cast<CURL*>(mHandle), info, &value) != CURLE_OK)
        return 0;
    return value;
}

curl_off_t QVCurlTransport::curlInfoOffset(CURLINFO info) const
{
    curl_off_t value = 0;
    if (!mCurl.easyGetinfo || mCurl.easyGetinfo(static_cast<CURL*>(mHandle), info, &value) != CURLE_OK)
        return 0;
    return value;
}

// The stall watch says when it fired. libcurl gives one code for its time-outs; which one
// fired follows from how far the transfer got and how long it took. Before the connection
// (the TLS handshake included) stood, the shorter of the connect and whole limits applies,
// libcurl's own 300 s when neither is set; after it, the whole limit when its time is up,
// otherwise the stall limit (libcurl's low-speed limit, where it stands in for the watch).
QVRequestOutcome::Limit QVCurlTransport::limitThatFired() const
{
    if (mStall.fired) return QVRequestOutcome::StallLimit;
    const bool tls = curlInfoOffset(CURLINFO_APPCONNECT_TIME_T) != 0;
    const bool connected =
        curlInfoOffset(CURLINFO_CONNECT_TIME_T) != 0 && (tls || mUrl.compare(0, 8, "https://") != 0);
    const long connectMs = mLimits.connectTimeoutMs;
    const long wholeMs = mLimits.timeoutMs;
    if (!connected) {
        return connectMs > 0 && (wholeMs <= 0 || connectMs <= wholeMs) ? QVRequestOutcome::ConnectLimit
               : wholeMs > 0                                           ? QVRequestOutcome::WholeLimit
                                                                       : QVRequestOutcome::ConnectLimit;
    }
    const curl_off_t elapsedMs = curlInfoOffset(CURLINFO_TOTAL_TIME_T) / 1000;
    if (mLimits.stallMs > 0 && (wholeMs <= 0 || elapsedMs < wholeMs)) return QVRequestOutcome::StallLimit;
    return QVRequestOutcome::WholeLimit;
}

QVRequestOutcome QVCurlTransport::outcome(int code) const
{
    QVRequestOutcome outcome{};
    outcome.curlCode = code;
    outcome.curlMessage = mErrorText;
    outcome.httpStatus = curlInfo(CURLINFO_RESPONSE_CODE);
    if (!mCurl.easyPerform || !mCurl.easySetopt || !mSchemesLimited) {
        outcome.kind = QVRequestOutcome::Failed;
        outcome.reason = QVRequestOutcome::CurlMissing;
        return outcome;
    }
    if (!mHandle) {
        outcome.kind = QVRequestOutcome::Failed;
        outcome.reason = QVRequestOutcome::OutOfMemory;  // curl_easy_init found none
        return outcome;
    }
    if (code == CURLE_OK) {
        outcome.kind = QVRequestOutcome::Answered;
        outcome.length = mSink.length;
        return outcome;
    }
    outcome.kind = QVRequestOutcome::Failed;
    outcome.reason = mSink.tooLarge      ? QVRequestOutcome::TooLarge
                     : mSink.outOfMemory ? QVRequestOutcome::OutOfMemory
                     : mStall.fired      ? QVRequestOutcome::TimedOut
                                         : reasonFor(static_cast<CURLcode>(code));
    // A failure that libcurl names no better, after the response had begun, cut it short.
    if (outcome.reason == QVRequestOutcome::OtherFailure && outcome.httpStatus > 0)
        outcome.reason = QVRequestOutcome::CutShort;
    if (outcome.reason == QVRequestOutcome::TimedOut) {
        outcome.limit = limitThatFired();
        outcome.limitMs = outcome.limit == QVRequestOutcome::StallLimit   ? mLimits.stallMs
                          : outcome.limit == QVRequestOutcome::WholeLimit ? mLimits.timeoutMs
                          : mLimits.connectTimeoutMs > 0                  ? mLimits.connectTimeoutMs
                                                                          : 300000;
    }
    return outcome;
}
