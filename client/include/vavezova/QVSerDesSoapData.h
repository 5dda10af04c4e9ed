#pragma once

#include <vavezova/export.h>

class QKObject;
class QKList;
class QKString;
class QKHashTableStr;
class QKTreeNode;
class QVTableEx;

// Turns SOAP responses into trees of host objects.
//
// Holds no state; one instance may serve any number of calls. Every result is a new
// object that belongs to the caller, who deletes it through QKObject's virtual destructor.
class VAVEZOVA_API QVSerDesSoapData {
public:
    // Decodes a whole SOAP response. Returns the object of the last payload found in its
    // body, or null.
    QKObject* deserializeSoapData(const char* text, bool compressed);
    // Decodes one payload text: XML, or (compressed) the base64 text of a ZIP archive
    // whose entry holds the XML. Returns the object it describes, or null.
    QKObject* deserializeData(const char* text, bool compressed);

    QVSerDesSoapData& operator=(const QVSerDesSoapData&);

private:
    QKObject* deserializeObject(void* node);
    QKList* deserializeList(void* node);
    QKString* deserializeString(void* node);
    QKHashTableStr* deserializeMap(void* node);
    QKTreeNode* deserializeTree(void* node);
    QVTableEx* deserializeTable(void* node);
    char* getNodeTextValue(void* node);
};
