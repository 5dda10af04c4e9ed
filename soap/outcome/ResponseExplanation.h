#pragma once

#include <vavezova/QVDecodeResult.h>

// Why the library decoded no object from a text, for QVDecodeResult: each reads the text
// again as the library reads it, with its own event parser and settings (surrogate-pair
// references joined, no document type declaration, bounded entity expansion), in one pass
// that costs time linear in the text. Nothing is written to standard error; control
// characters from the text are shown escaped.

// A SOAP response: empty, or not well-formed XML (the parser's reason and position), or
// XML that is not read (also more elements open at once than the library reads, the 4,096
// of XmlParserSettings.h); a SOAP fault (under any prefix, in any body element; its fields);
// no soapenv:Body (naming the body element it has instead, such as SOAP-ENV:Body); no
// response element; no carrying element, or one without text (saying when the value was
// sent by reference, through an href attribute, which is not followed); with compressed, a
// carried archive that cannot be read (its result code); or the payload decoded to nothing.
void explainUndecodedResponse(const char* response, bool compressed, QVDecodeResult& result);

// A payload text: empty, an archive that cannot be read (compressed), XML that is not
// well-formed or not read, or a document that describes no object.
void explainUndecodedPayload(const char* payload, bool compressed, QVDecodeResult& result);

// A text that gave an object: Incomplete, with the parser's first fatal error and its
// position, when the text breaks off or is otherwise not well-formed (the object then holds
// what came before); nothing changes for well-formed text.
void explainIncomplete(const char* text, QVDecodeResult& result);
