// The entry of the decoding half.
#include <vavezova/QVSerDesSoapData.h>

#include "platform/platform.h"
#include "soap/events/EventDecoding.h"
#include "soap/outcome/ResponseExplanation.h"

#include <qkhost/QKObject.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <memory>
#include <new>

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

namespace {

// Runs decode, then explain when it gave nothing, or tells an object that the text breaks
// off before its end (XML text only: not a compressed payload's base64) as Incomplete;
// memory running out in any of them ends in OutOfMemory and no object.
template <class Decode, class Explain>
QKObject* decodeExplained(const char* text, bool xmlText, QVDecodeResult& result, Decode decode,
                          Explain explain)
{
    result = QVDecodeResult();
    platform::prepareExceptionsInThisThread();
    try {
        if (std::unique_ptr<QKObject> object{decode()}) {
            if (xmlText) explainIncomplete(text, result);
            return object.release();
        }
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
        text, true, result, [&] { return decodeEnvelopeEvents(text, compressed); },
        [&] { explainUndecodedResponse(text, compressed, result); });
}

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed, QVDecodeResult& result)
{
    return decodeExplained(
        text, !compressed, result, [&] { return decodePayloadEvents(text, compressed, false); },
        [&] { explainUndecodedPayload(text, compressed, result); });
}
