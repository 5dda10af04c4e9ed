#pragma once

#include <optional>
#include <string>

// Why the library decoded no object from a SOAP response, in one line for the user.
struct Explanation {
    std::string line;
    // The response carries a payload text, which is what decoded to nothing.
    bool payloadUndecoded = false;
};

// Reads the response as the library reads it, with its own event parser and settings
// (surrogate-pair references joined, no document type declaration, bounded entity
// expansion), in one pass that costs time linear in the text, and tells: the response is
// empty or not well-formed XML (with the parser's reason and position); it has more
// elements open at once than the library reads (the 4,096 of XmlParserSettings.h); it
// holds a SOAP fault (under any prefix, in any body element; its faultstring is given); it
// has no soapenv:Body (naming the body element it has instead, such as SOAP-ENV:Body); the
// body has no response element; the response element has no carrying element; the
// carrying element has no text (and says when the value was sent by reference, through an
// href attribute, which is not followed); or the payload decoded to nothing. Control
// characters from the response are shown escaped. Nothing is written to standard error.
Explanation explainUndecodedResponse(const std::string& response);

// Where text stops being well-formed XML, read as explainUndecodedResponse reads it: the
// parser's first fatal error with its line and column; none for well-formed text.
std::optional<std::string> whereNotWellFormed(const std::string& text);
