#pragma once

#include <xercesc/util/XercesDefs.hpp>

// UTF-16 texts from the scanner converted to UTF-8 by our own code, the same on every
// platform: a surrogate pair gives its 4-byte character and a lone surrogate gives U+FFFD,
// as Xerces-C's local transcoder does where the local code page is UTF-8. Pure functions,
// safe from any thread.

// Converts length characters at chars to UTF-8 at out, which has room for 3 bytes per
// character; pendingHigh carries a high surrogate from one piece of a text to the next
// (0 at a text's start). Returns the end of what was written.
char* writeUtf8(const XMLCh* chars, XMLSize_t length, XMLCh& pendingHigh, char* out);

// Ends a text: a high surrogate still pending becomes U+FFFD (3 bytes at out). Returns the end.
char* endUtf8(XMLCh& pendingHigh, char* out);

// The NUL-terminated text in UTF-8, allocated for XMLString::release; null for a null
// text. Unlike XMLString::transcode, which gives the local code page (the ANSI code page
// on Windows), it keeps every character; unlike Xerces-C's UTF-8 transcoder, it neither
// throws at nor mangles a lone surrogate. It is the form in which a payload taken out of
// an envelope is parsed again. Needs the Xerces-C platform up.
char* transcodeToUtf8(const XMLCh* text);
