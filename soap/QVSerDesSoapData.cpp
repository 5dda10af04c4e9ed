// The entry of the decoding half.
#include <vavezova/QVSerDesSoapData.h>

#include "soap/DomReference.h"

QVSerDesSoapData& QVSerDesSoapData::operator=(const QVSerDesSoapData&) { return *this; }

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed)
{
    return domReference::deserializeData(text, compressed);
}

QKObject* QVSerDesSoapData::deserializeSoapData(const char* text, bool compressed)
{
    return domReference::deserializeSoapData(text, compressed);
}
