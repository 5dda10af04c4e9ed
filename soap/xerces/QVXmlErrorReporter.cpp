/*
 * Ignores parse problems through empty handlers and, separately, turns DOM exception codes into
 * fixed texts by table lookup.
 */
#include "soap/xerces/QVXmlErrorReporter.h"

#include <cstring>

void QVXmlErrorReporter::warning(const xercesc::SAXParseException&) {}
void QVXmlErrorReporter::error(const xercesc::SAXParseException&) {}
void QVXmlErrorReporter::fatalError(const xercesc::SAXParseException&) {}
void QVXmlErrorReporter::resetErrors() {}

void QVXmlErrorReporter::getDOMExceptionText(int code, char* buffer)
{
    // Indexed by the W3C DOM exception code; code 1 has no text of its own.
    static const char* const texts[] = {
        nullptr,
        nullptr,
        "DOM string size error",
        "DOM hierarchy request error",
        "wrong document error",
        "invalid character",
        "no data allowed",
        "no message allowed",
        "not found error",
        "not supported",
        "inuse attribute error",
        "invalid state",
        "syntax error",
        "invalid modification error",
        "namespace error",
        "invalid access error",
    };
    // Codes 0 and 1 are in range but hold null, so they fall back like -1 or 16 does.
    const bool known = code >= 0 && code < static_cast<int>(sizeof texts / sizeof texts[0]) && texts[code];
    // The copy is unchecked: the longest text, "DOM hierarchy request error", takes 27 characters
    // plus the NUL, hence the 28 bytes asked of the caller.
    std::strcpy(buffer, known ? texts[code] : "unknown error");
}
