#pragma once

#include <vavezova/export.h>

#include <string>

// More of why a request to an address got no response than a request can tell (onResponse
// tells only that none came; an outcome's reason, not which file libcurl is, the URL's
// scheme, or where nothing listens), found out afterwards by the libcurl that the library loads,
// through the library's own loader: whether libcurl loads at all; whether libcurl reads the
// URL (the way a transfer does) and finds the scheme http or https, the only ones the
// library sends; and what a connection to its host and port does (resolving the name,
// connecting, and for https the TLS handshake), which sends no request and gives up after
// kConnectMs. May be called from any thread.
class VAVEZOVA_API QVConnectionProbe {
public:
    // One line, such as "the connection was refused: nothing listens on 127.0.0.1 port 1".
    static std::string whyNothingReceived(const char* url);

    static constexpr long kConnectMs = 5000;
};
