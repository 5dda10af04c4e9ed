#include "soap/events/EventDecoding.h"

#include "codec/ZipPayload.h"
#include "soap/events/EnvelopeReader.h"
#include "soap/events/PayloadBuilder.h"
#include "soap/events/XmlEventParser.h"

#include <qkhost/QKObject.h>

#include <cstring>
#include <memory>

namespace {

// Parses text with a new parser and handler (made once the platform is up) and returns
// what the handler built; null when the parse ended in one of Xerces-C's exceptions.
template <class Handler, class... Arguments>
QKObject* parseWith(XmlEventParser& parser, const char* text, const XMLCh* encoding, Arguments... arguments)
{
    if (!text || !parser.ready()) return nullptr;
    Handler handler(arguments...);
    if (!parser.parseBuffer(text, handler, encoding)) return nullptr;
    return handler.finish();
}

}  // namespace

QKObject* decodePayloadEvents(const char* text, bool compressed, bool plainTextIsUtf8)
{
    if (!text) return nullptr;
    // Made before the extraction, so that the platform is up first.
    XmlEventParser parser;
    if (!compressed) return parseWith<PayloadBuilder>(parser, text, plainTextIsUtf8 ? u"UTF-8" : nullptr);
    // The extracted buffer is parsed where it lies and freed before the parser goes.
    const ExtractedPayload extracted = extractZipPayload(text);
    return parseWith<PayloadBuilder>(parser, extracted.get(), nullptr);
}

QKObject* decodeEnvelopeEvents(const char* text, bool compressed)
{
    XmlEventParser parser;
    return parseWith<EnvelopeReader>(parser, text, nullptr, compressed, text ? std::strlen(text) : 0);
}
