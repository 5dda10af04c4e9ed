#pragma once

// Axis 1.4 writes a character outside the Basic Multilingual Plane as two character
// references to its UTF-16 surrogates ("&#xD83D;&#xDE00;" for U+1F600), which is not
// well-formed XML: a parser stops there and the text after it is lost. This repair runs on
// a text before the XML scanner sees it. Pure function, safe from any thread.

#include <cstddef>
#include <string>

// Returns text itself (null stays null) when it holds no high-surrogate reference
// (U+D800 to U+DBFF) immediately followed by a low-surrogate reference (U+DC00 to U+DFFF);
// nothing is copied then. Otherwise fills `copy` with the text in which each such pair is
// one hexadecimal reference to the character the two encode ("&#x1F600;"), and returns
// copy.c_str(). Either reference may be decimal ("&#55357;") or hexadecimal ("&#x", digits
// in either case; "&#X" is no reference in XML). Everything else is left as it is: a lone
// or reversed surrogate reference still makes the text not well-formed, and the references
// in a comment, a CDATA section or a processing instruction are text, not references, and
// are never joined. References are matched as the ASCII bytes that every ASCII-compatible
// encoding writes them in, and the copy is never longer than the text. When length is
// given, it receives the length of the text returned (0 for null).
const char* joinSurrogatePairReferences(const char* text, std::string& copy, size_t* length = nullptr);
