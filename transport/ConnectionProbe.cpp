// The standard headers come first: mingw-w64's GCC exports from the DLL the type
// information of each class that a file defines after an exported class and then uses.
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <vavezova/QVConnectionProbe.h>

#include "platform/platform.h"
#include "transport/CurlLibrary.h"

#include <curl/curl.h>

namespace {

// EasyCleanup, UrlCleanup and Free also serve as deleter types of the unique_ptrs below, so what
// libcurl allocated goes back through the same loaded library.
typedef void (*EasyCleanup)(CURL*);
typedef CURLU* (*UrlNew)();
typedef CURLUcode (*UrlSet)(CURLU*, CURLUPart, const char*, unsigned int);
typedef CURLUcode (*UrlGet)(const CURLU*, CURLUPart, char**, unsigned int);
typedef void (*UrlCleanup)(CURLU*);
typedef const char* (*UrlStrerror)(CURLUcode);
typedef void (*Free)(void*);

// The functions of the loaded libcurl that the probe calls: the transfer's, as the loader
// keeps them, and the URL parser's, looked up here.
struct Curl {
    // These initialisers look functions up on the module loaded when a Curl is made, so
    // curl_library::load must have succeeded first; a function the library lacks is left null.
    curl_library::Functions transfer = curl_library::functions();
    UrlNew urlNew = curl_library::find<UrlNew>("curl_url");
    UrlSet urlSet = curl_library::find<UrlSet>("curl_url_set");
    UrlGet urlGet = curl_library::find<UrlGet>("curl_url_get");
    UrlCleanup urlCleanup = curl_library::find<UrlCleanup>("curl_url_cleanup");
    UrlStrerror urlStrerror = curl_library::find<UrlStrerror>("curl_url_strerror");
    Free free = curl_library::find<Free>("curl_free");

    // Covers each function that the probe calls, so that none is called through a null pointer
    // later. The two slist functions in transfer are not tested because the probe builds no header
    // list.
    bool complete() const
    {
        return transfer.easyInit && transfer.easySetopt && transfer.easyPerform && transfer.easyGetinfo
               && transfer.easyCleanup && urlNew && urlSet && urlGet && urlCleanup && urlStrerror && free;
    }
};

// The parts of a URL that the messages name.
struct Url {
    std::string scheme, host, port;
};

// Reads url as libcurl reads the URL of a transfer (which guesses a missing scheme); on
// failure, problem says why.
std::optional<Url> readUrl(const Curl& curl, const std::string& url, std::string& problem)
{
    const std::unique_ptr<CURLU, UrlCleanup> parsed(curl.urlNew(), curl.urlCleanup);
    if (!parsed) return std::nullopt;
    // CURLU_NON_SUPPORT_SCHEME lets a scheme foreign to libcurl parse, so that whyNothingReceived
    // can name the scheme instead of calling the URL malformed.
    const CURLUcode result =
        curl.urlSet(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
    if (result != CURLUE_OK) {
        problem = std::string("the URL is malformed: ") + curl.urlStrerror(result);
        return std::nullopt;
    }
    const auto part = [&](CURLUPart which) {
        char* text = nullptr;
        // With CURLU_DEFAULT_PORT, a URL that names no port still yields its scheme's own, such as
        // 443 for https. A part that cannot be had leaves text null and becomes an empty string.
        curl.urlGet(parsed.get(), which, &text, CURLU_DEFAULT_PORT);
        // libcurl allocated the text, so curl_free must release it, which happens only after the
        // returned string has copied it.
        const std::unique_ptr<char, Free> owned(text, curl.free);
        return std::string(text ? text : "");
    };
    return Url{part(CURLUPART_SCHEME), part(CURLUPART_HOST), part(CURLUPART_PORT)};
}

// Gathers the codes that connectTo reports as a failed handshake, certificate trouble included. A
// code not listed gets connectTo's general message.
bool isTlsFailure(CURLcode result)
{
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return true;
    default: return false;
    }
}

// libcurl's own words for a failure, in brackets; "" when it gave none.
std::string detail(const char* error) { return *error ? std::string(" (") + error + ")" : std::string(); }

// What connecting to the URL's server does, told for server ("HOST port PORT").
std::string connectTo(const Curl& curl, const std::string& url, const std::string& server)
{
    const std::unique_ptr<CURL, EasyCleanup> handle(curl.transfer.easyInit(), curl.transfer.easyCleanup);
    if (!handle) return "libcurl could not make a transfer";
    CURL* const easy = handle.get();
    char error[CURL_ERROR_SIZE] = "";
    curl.transfer.easySetopt(easy, CURLOPT_ERRORBUFFER, error);
    curl.transfer.easySetopt(easy, CURLOPT_URL, url.c_str());
    curl.transfer.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Stops once the connection is made, for https after the TLS handshake, and sends no request.
    // The literal is a long because easySetopt is variadic and converts nothing.
    curl.transfer.easySetopt(easy, CURLOPT_CONNECT_ONLY, 1L);
    curl.transfer.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The limit covers the name lookup and the TLS handshake as well as the TCP connection, so a
    // timeout may come from any of them.
    curl.transfer.easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, QVConnectionProbe::kConnectMs);
    const CURLcode result = curl.transfer.easyPerform(easy);
    // Lookup, connection and handshake have just worked, which leaves the exchange after them to
    // blame.
    if (result == CURLE_OK) {
        return "the server at " + server
               + " accepts connections, but sent no complete response (it closed the connection, or the "
                 "transfer broke off)";
    }
    if (result == CURLE_COULDNT_RESOLVE_HOST) return "the host name cannot be resolved" + detail(error);
    if (result == CURLE_COULDNT_CONNECT) {
        // CURLINFO_OS_ERRNO writes a long, so the variable must be one. If it stays 0, the general
        // message below is used.
        long systemError = 0;
        curl.transfer.easyGetinfo(easy, CURLINFO_OS_ERRNO, &systemError);
        if (systemError == ECONNREFUSED) return "the connection was refused: nothing listens on " + server;
        return "no connection could be made to " + server + detail(error);
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        return "no connection to " + server + " within "
               + std::to_string(QVConnectionProbe::kConnectMs / 1000) + " s";
    }
    if (isTlsFailure(result)) return "the TLS handshake with " + server + " failed" + detail(error);
    return "connecting to " + server + " failed" + detail(error);
}

}  // namespace

// Goes from the nearest cause to the farthest: library, functions, URL, scheme, then a real
// connection. The first that fails gives the answer, and each step relies on those before it. The
// caller's thread blocks while connectTo tries the server.
std::string QVConnectionProbe::whyNothingReceived(const char* address)
{
    const std::string url = address ? address : "";
    if (!curl_library::load()) {
        return std::string("libcurl (") + platform::curlLibraryFileName()
               + ") cannot be loaded, and every request needs it";
    }
    const Curl curl;
    if (!curl.complete()) {
        return std::string("the libcurl loaded (") + platform::curlLibraryFileName()
               + ") lacks functions that a request needs";
    }
    std::string problem;
    const std::optional<Url> parts = readUrl(curl, url, problem);
    if (!parts) return problem;
    if (parts->scheme != "http" && parts->scheme != "https") {
        return "the URL's scheme is " + parts->scheme
               + ", and the library sends only http and https requests";
    }
    return connectTo(curl, url, parts->host + " port " + parts->port);
}
