#pragma once

#include <xercesc/dom/DOMDocument.hpp>

#include <memory>
#include <string>

// A response text parsed into a Xerces-C DOM, with the library's safe settings: any
// document type declaration ends the parse as not well-formed, nothing is fetched, no
// external entity is resolved and entity expansion is bounded. Names keep their prefixes
// (no namespace processing), as the library reads them. Nothing is written to standard
// error. The Xerces-C platform is up while the instance lives; one thread uses it.
class ResponseDocument {
public:
    explicit ResponseDocument(const std::string& text);
    ~ResponseDocument();
    ResponseDocument(const ResponseDocument&) = delete;
    ResponseDocument& operator=(const ResponseDocument&) = delete;

    // The document element, or null when the text is not well-formed XML.
    const xercesc::DOMElement* root() const;
    // Why the text is not well-formed, in one line with its position; "" when it is.
    const std::string& error() const { return mError; }

private:
    struct Parser;
    std::unique_ptr<Parser> mParser;
    std::string mError;
};

// text as UTF-8 (null gives "").
std::string utf8(const XMLCh* text);
