#pragma once

#include <xercesc/sax/ErrorHandler.hpp>

// The error handler of a stream parser: it swallows every warning and error, so that text
// that is not well-formed neither prints nor throws. Stateless; used by one parser's thread.
class QVXmlErrorReporter : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override;
    void error(const xercesc::SAXParseException&) override;
    void fatalError(const xercesc::SAXParseException&) override;
    void resetErrors() override;

    // Copies the text for a DOM exception code, NUL included, into buffer (which holds
    // at least 28 bytes); unknown codes give "unknown error".
    static void getDOMExceptionText(int code, char* buffer);
};
