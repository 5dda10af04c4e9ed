#pragma once

#include <cstddef>
#include <string>

// Generated payload and response texts: the large shapes that services send, and hostile
// shapes that cost a DOM time quadratic in their size.

// A table of rows x cols text cells with one header row and column, numbered as
// services number them: <table ...><row number="r"><column number="c">vr.c</column>...
std::string tablePayload(int rows, int cols);

// A list of count strings of about 80 bytes each, some of them beyond ASCII.
std::string listPayload(int count);

// text with < > & and " escaped, as it may stand in an element's text or an attribute.
std::string escapedText(const std::string& text);

// The base64 text of size bytes, on one line, as services send an archive.
std::string base64Text(const void* bytes, size_t size);

// A SOAP response as services send it, whose one carrying element holds payload as text
// (escaped).
std::string soapEnvelope(const std::string& payload);

// Where attributeHeavy puts its attributes: on a payload's string element (which ignores
// them), on a payload's tree element (whose attributes become a map), or on the carrying
// element of a response whose payload is a small string.
enum class AttributeHost { String, Tree, Envelope };

// A text with one element of count attributes a0="0" a1="1" ... (count 160,000 makes
// about 2.5 MB), placed as where says.
std::string attributeHeavy(AttributeHost where, int count);

// The name of where, for reports ("string", "tree", "envelope").
const char* attributeHostName(AttributeHost where);
