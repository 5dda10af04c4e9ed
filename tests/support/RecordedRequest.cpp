/*
 * Splits the head of an HTTP request into its request line and header lines, and looks headers up
 * by name without regard to case. fromHead() ends the last header line with a line break too.
 */
#include "support/RecordedRequest.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace test_support {
namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const
{
    // The colon is part of the match, so that "Content" does not find "Content-Length".
    const std::string wanted = lowered(name) + ":";
    std::size_t start = 0;
    while (start < headers.size()) {
        const std::size_t end = headers.find("\r\n", start);
        const std::string line = headers.substr(start, end - start);
        if (lowered(line.substr(0, wanted.size())) == wanted) {
            // Skips the spaces after the colon. The first matching line wins, and an empty value
            // looks the same as a missing header.
            const std::size_t value = line.find_first_not_of(' ', wanted.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return "";
}

RecordedRequest RecordedRequest::fromHead(const std::string& head, std::string body)
{
    RecordedRequest request;
    const std::size_t lineEnd = head.find("\r\n");
    request.requestLine = head.substr(0, lineEnd);
    if (lineEnd != std::string::npos) request.headers = head.substr(lineEnd + 2) + "\r\n";
    request.body = std::move(body);
    return request;
}

}  // namespace test_support
