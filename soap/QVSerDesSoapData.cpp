// The entry of the decoding half.
#include <vavezova/QVSerDesSoapData.h>

#include "platform/platform.h"
#include "soap/events/EventDecoding.h"

// Assignment copies nothing: the target stays as it was and the argument is ignored.
QVSerDesSoapData& QVSerDesSoapData::operator=(const QVSerDesSoapData&) { return *this; }

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed)
{
    // Comes before the decoder on each call, because the preparation holds for the calling thread.
    platform::prepareExceptionsInThisThread();
    return decodePayloadEvents(text, compressed, false);
}

QKObject* QVSerDesSoapData::deserializeSoapData(const char* text, bool compressed)
{
    platform::prepareExceptionsInThisThread();
    return decodeEnvelopeEvents(text, compressed);
}
