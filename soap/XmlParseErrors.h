#pragma once

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdio>

// The lines that a parse writes to standard error when Xerces-C raises an exception, the
// same for every parser of the decoding half.

// Writes format with message transcoded into it ("" when that gives nothing).
void writeTranscoded(const char* format, const XMLCh* message);

void describeParseError(const XMLCh* message);
void describeDomException(const char* text, const xercesc::DOMException& e);

// Runs parse over text. Xerces-C's SAX, XML and DOM exceptions are described and give
// false; any other exception is described in one line and passed on. True when parse
// returned.
template <class Parse>
bool runDescribingExceptions(const char* text, Parse&& parse)
{
    try {
        parse();
        return true;
    } catch (const xercesc::SAXException& e) {
        describeParseError(e.getMessage());
    } catch (const xercesc::XMLException& e) {
        describeParseError(e.getMessage());
    } catch (const xercesc::DOMException& e) {
        describeDomException(text, e);
    } catch (...) {
        std::fprintf(stderr, "A fatal error occurred while parsing\n");
        throw;
    }
    return false;
}
