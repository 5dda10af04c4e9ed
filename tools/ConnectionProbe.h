#pragma once

#include <string>

// More of why a request to url got no answer than the library's reason tells (which file
// libcurl is, the URL's scheme, where nothing listens), found out afterwards by the
// libcurl that the library loads, through the library's own loader: whether libcurl loads
// at all; whether libcurl reads the URL (the way a transfer does) and finds the scheme
// http or https, the only ones the library sends; and what a connection to its host and
// port does (resolving the name, connecting, and for https the TLS handshake), which sends
// no request and gives up after kProbeConnectMs. One line, such as "the connection was refused: nothing listens on
// 127.0.0.1 port 1".
std::string whyNothingReceived(const std::string& url);

constexpr long kProbeConnectMs = 5000;
