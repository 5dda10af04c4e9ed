/*
 * Puts Xerces-C's exceptions into words on standard error, turning its UTF-16 messages into local
 * 8-bit text on the way.
 */
#include "soap/xerces/XmlParseErrors.h"

#include "soap/xerces/QVXmlErrorReporter.h"

#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

void writeTranscoded(const char* format, const XMLCh* message)
{
    char* text = XMLString::transcode(message);
    std::fprintf(stderr, format, text ? text : "");
    // transcode allocated this copy with Xerces-C's memory manager, so it goes back through
    // release, not free or delete.
    XMLString::release(&text);
}

void describeParseError(const XMLCh* message)
{
    std::fprintf(stderr, "An error occurred while parsing\n   Message: ");
    writeTranscoded("%s\n", message);
}

void describeDomException(const char* text, const DOMException& e)
{
    char message[2048];
    QVXmlErrorReporter::getDOMExceptionText(e.code, message);
    std::fprintf(stderr, "\nDOM Error during parsing: '%s'\n", text);
    std::fprintf(stderr, "DOMException code is:  %d\n", e.code);
    std::fprintf(stderr, "Message is: %s\n", message);
}
