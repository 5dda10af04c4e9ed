#pragma once

#include <string>

namespace test_support {

// One HTTP request as a test server received it.
struct RecordedRequest {
    std::string requestLine;  // e.g. "POST /soap HTTP/1.0"
    std::string headers;      // the header lines as sent, each ending in "\r\n"
    std::string body;

    // The value of the first header called name (any case), or "" when there is none.
    std::string header(const std::string& name) const;

    // The request whose head (request line and header lines, without the blank line that
    // ends them) is head, with body as its body.
    static RecordedRequest fromHead(const std::string& head, std::string body);
};

}  // namespace test_support
