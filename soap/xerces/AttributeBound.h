#pragma once

// The bound on the attributes of one element (kXmlMaxAttributes): Xerces-C's scanner
// builds every attribute of a start tag before it reports the element (at 34 to 51 times
// the text's bytes, even for an element that the handler skips), so the element past the
// bound is found in the text before the scanner sees it, and the scan is given the text
// up to that element's '<': it ends there as a text cut there does, what came before it
// reported, nothing of it. Pure functions, safe from any thread (a transcoder is made
// through the Xerces-C platform, which the caller holds up).

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>

// How many of text's length bytes the scan may read: length, or where the first start tag
// with more than kXmlMaxAttributes attributes starts. encoding (UTF-16, null for none) is
// the one forced over the text's declaration. A text whose markup is not written in ASCII
// bytes (an EBCDIC text, or a declared encoding outside the ASCII-based ones) is read
// through its transcoder; one that cannot be made leaves the text whole, as the scanner
// then reads nothing of its elements.
size_t attributeBoundLength(const char* text, size_t length, const XMLCh* encoding);

// The text to scan for text: text itself, or the part before the element past the bound,
// copied into storage (which text may already be). length is updated.
const char* boundAttributes(const char* text, size_t& length, const XMLCh* encoding, std::string& storage);
