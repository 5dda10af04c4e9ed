#pragma once

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdio>
#include <utility>

// The lines that a parse writes to standard error when Xerces-C raises an exception, the
// same for every parser of the decoding half.

// Writes format with message transcoded into it ("" when that gives nothing).
void writeTranscoded(const char* format, const XMLCh* message);

void describeParseError(const XMLCh* message);
void describeDomException(const char* text, const xercesc::DOMException& e);

// Runs parse over text. Xerces-C's SAX, XML and DOM exceptions are described and give
// false; any other exception is passed on, described in one line first unless
// handlerThrew() says that it is a document handler's own, not the parser's. True when
// parse returned.
template <class Parse, class HandlerThrew>
bool runDescribingExceptions(const char* text, Parse&& parse, HandlerThrew&& handlerThrew)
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
        if (!handlerThrew()) std::fprintf(stderr, "A fatal error occurred while parsing\n");
        throw;
    }
    return false;
}

// The same for a parser whose document handler is Xerces-C's own.
template <class Parse>
bool runDescribingExceptions(const char* text, Parse&& parse)
{
    return runDescribingExceptions(text, std::forward<Parse>(parse), [] { return false; });
}
