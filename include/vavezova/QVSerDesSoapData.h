#pragma once

#include <vavezova/QVDecodeResult.h>
#include <vavezova/export.h>

class QKObject;
class QKList;
class QKString;
class QKHashTableStr;
class QKTreeNode;
class QVTableEx;

// Turns SOAP responses into trees of host objects.
//
// Holds no state; one instance may serve any number of calls, and calls may run on
// several threads at once (the Xerces-C platform is brought up and down under a
// process-wide lock). Every result is a new object that belongs to the caller, who
// deletes it through QKObject's virtual destructor; it refers to no text of the call.
// An element deeper than 256 elements, counting from the payload's document element as 1,
// decodes as null.
//
// Texts, map keys included: on Linux they reach the host as UTF-8. On Windows they reach it
// in the process's ANSI code page (GetACP(), 1252 in Western Europe), into which Xerces-C
// converts them: a character the code page lacks arrives as '?' (one for each UTF-16 unit)
// or as Windows' best-fit character for it (under 1251, U+00E9 arrives as 'e'). Two map keys
// may so become one text; the map then holds one entry for them, with the value of the
// last. A program whose application manifest makes UTF-8 its code page
// (<activeCodePage>UTF-8</activeCodePage>, Windows 10 1903 and later; the Windows
// package's manifest/utf8.manifest) receives every text as UTF-8, exactly as on Linux.
//
// Exceptions: neither call throws one of its own; Xerces-C's SAX, XML and DOM exceptions
// end their parse without a document (described on standard error). When memory runs
// out, exactly two exceptions reach the caller, after everything the call took has been
// released and the Xerces-C platform's initialisation count is back where it was:
// std::bad_alloc from the library's own allocations (host objects, base64 buffers), and
// Xerces-C's xercesc::OutOfMemoryException from the XML parser's (described first in one
// line on standard error, "A fatal error occurred while parsing"). An allocation that
// fails in the compressed payload's extraction may instead give null or a shorter
// payload. Out of memory inside Xerces-C's own XMLPlatformUtils::Initialize or Terminate
// cannot be survived with Xerces-C 3.2 (it ends the process or leaves a platform it
// cannot take down); a host that must survive it keeps a QVXmlPlatform (QVXmlPlatform.h)
// while it decodes.
class VAVEZOVA_API QVSerDesSoapData {
public:
    // Decodes a whole SOAP response (only read). Returns the object of the last payload
    // found in its body, or null; objects of earlier payloads are deleted.
    QKObject* deserializeSoapData(const char* text, bool compressed);
    // Decodes one payload text: XML, or (compressed) the base64 text of a ZIP archive
    // whose entry holds the XML; the XML's own declaration gives its encoding. Returns
    // the object it describes, or null.
    QKObject* deserializeData(const char* text, bool compressed);

    // The same calls, which also say in result why they gave what they gave
    // (QVDecodeResult.h): the text is read once more, to tell why no object came out, or
    // whether one came out of XML that breaks off before its end (Incomplete).
    // These throw nothing: running out of memory gives null and OutOfMemory.
    QKObject* deserializeSoapData(const char* text, bool compressed, QVDecodeResult& result);
    QKObject* deserializeData(const char* text, bool compressed, QVDecodeResult& result);

    QVSerDesSoapData& operator=(const QVSerDesSoapData&);

private:
    // The DOM decoding path, kept inside the library as a reference.
    friend class DomReferenceDecoder;

    // Each takes a DOM element and its depth (1 for the payload's document element).
    QKObject* deserializeObject(void* node, int depth);
    QKList* deserializeList(void* node, int depth);
    QKString* deserializeString(void* node);
    QKHashTableStr* deserializeMap(void* node, int depth);
    QKTreeNode* deserializeTree(void* node, int depth);
    QVTableEx* deserializeTable(void* node, int depth);
    // The node's first text child, transcoded; the caller releases it with
    // XMLString::release. Null when the node has no text child.
    char* getNodeTextValue(void* node);
};
