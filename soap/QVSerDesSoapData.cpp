// The entry of the decoding half.
#include <vavezova/QVSerDesSoapData.h>

#include "platform/platform.h"
#include "soap/events/EventDecoding.h"
#include "soap/outcome/ResponseExplanation.h"

#include <xercesc/util/OutOfMemoryException.hpp>

#include <new>

QVSerDesSoapData& QVSerDesSoapData::operator=(const QVSerDesSoapData&) { return *this; }

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed)
{
    platform::prepareExceptionsInThisThread();
    return decodePayloadEvents(text, compressed, false);
}

QKObject* QVSerDesSoapData::deserializeSoapData(const char* text, bool compressed)
{
    platform::prepareExceptionsInThisThread();
    return decodeEnvelopeEvents(text, compressed);
}

namespace {

// Runs decode, then explain when it gave nothing; memory running out in either ends in
// OutOfMemory.
template <class Decode, class Explain>
QKObject* decodeExplained(const char* text, QVDecodeResult& result, Decode decode, Explain explain)
{
    result = QVDecodeResult();
    platform::prepareExceptionsInThisThread();
    try {
        if (QKObject* object = decode()) return object;
        if (!text) {
            result.status = QVDecodeResult::Empty;
            result.description = "no text";
        } else {
            explain();
        }
    } catch (const std::bad_alloc&) {
        result = QVDecodeResult();
        result.status = QVDecodeResult::OutOfMemory;
    } catch (const xercesc::OutOfMemoryException&) {
        result = QVDecodeResult();
        result.status = QVDecodeResult::OutOfMemory;
    }
    if (result.status == QVDecodeResult::OutOfMemory) result.description = "out of memory";
    return nullptr;
}

}  // namespace

QKObject* QVSerDesSoapData::deserializeSoapData(const char* text, bool compressed, QVDecodeResult& result)
{
    return decodeExplained(
        text, result, [&] { return decodeEnvelopeEvents(text, compressed); },
        [&] { explainUndecodedResponse(text, compressed, result); });
}

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed, QVDecodeResult& result)
{
    return decodeExplained(
        text, result, [&] { return decodePayloadEvents(text, compressed, false); },
        [&] { explainUndecodedPayload(text, compressed, result); });
}
