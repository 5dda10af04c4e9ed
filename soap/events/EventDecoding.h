#pragma once

class QKObject;

// The event-driven decoding path: each text is read by Xerces-C's SAX2 reader, and the
// host objects are built as its events arrive, with the results of the DOM path (the
// same objects, the same standard-error lines, the same platform sessions) and without
// holding any document.

// A payload text (XML, or with compressed the base64 text of a ZIP archive holding it),
// parsed as UTF-8 when plainTextIsUtf8, else in the encoding it declares. Null for a null
// text or when nothing decodes.
QKObject* decodePayloadEvents(const char* text, bool compressed, bool plainTextIsUtf8);

// A SOAP response: the object of its last carrying element, or null.
QKObject* decodeEnvelopeEvents(const char* text, bool compressed);
