// The DOM decoding path: the envelope reader and the payload entry over a parsed document.
#include "soap/dom/DomReference.h"

#include <vavezova/QVSerDesSoapData.h>

#include "codec/ZipPayload.h"
#include "soap/dom/DomText.h"
#include "soap/dom/QVXmlStreamParser.h"
#include "soap/rules/EnvelopeVocabulary.h"
#include "soap/xerces/Utf8Text.h"

#include <xercesc/dom/DOMElement.hpp>

#include <qkhost/QKObject.h>

#include <memory>

using namespace xercesc;

// Reaches the DOM deserializers, which are private members of QVSerDesSoapData.
class DomReferenceDecoder {
public:
    // deserializeData, told whether a plain text is UTF-8 whatever its declaration says
    // (as every payload text taken out of an envelope is).
    static QKObject* decodePayload(const char* text, bool compressed, bool plainTextIsUtf8);
    static QKObject* deserializeSoapData(const char* text, bool compressed);
};

QKObject* DomReferenceDecoder::decodePayload(const char* text, bool compressed, bool plainTextIsUtf8)
{
    if (!text) return nullptr;
    // Created before the extraction, so that the platform is up first.
    QVXmlStreamParser parser;
    ExtractedPayload extracted;
    if (compressed) {
        extracted = extractZipPayload(text);
        parser.parseBuffer(extracted.get());
    } else {
        parser.parseBuffer(text, plainTextIsUtf8 ? u"UTF-8" : nullptr);
    }
    DOMDocument* document = parser.document();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    // The buffer is freed before the parser goes, as declared, on every path.
    QVSerDesSoapData serdes;
    return root ? serdes.deserializeObject(root, 1) : nullptr;
}

QKObject* DomReferenceDecoder::deserializeSoapData(const char* text, bool compressed)
{
    QVXmlStreamParser parser;
    parser.parseBuffer(text);
    DOMDocument* document = parser.document();
    DOMElement* envelope = document ? document->getDocumentElement() : nullptr;
    if (!envelope) return nullptr;

    std::unique_ptr<QKObject> result;
    // A payload text taken out of the DOM is UTF-8 whatever the payload declares (and
    // whatever the local code page, which would lose the characters it lacks).
    const bool payloadIsUtf8 = !compressed;
    for (DOMNode* body = firstElementChild(envelope); body; body = nextElementSibling(body)) {
        if (!isElementNamed(body, envelope::kBody)) continue;
        for (DOMNode* response = firstElementChild(body); response; response = nextElementSibling(response)) {
            const XMLCh* carrier = envelope::carrierNameFor(response->getNodeName());
            if (!carrier) continue;
            for (DOMNode* child = firstElementChild(response); child; child = nextElementSibling(child)) {
                if (!isElementNameContaining(child, carrier)) continue;
                TranscodedText payload(transcodeToUtf8(firstTextValue(child)));
                // An earlier payload's object is replaced, and deleted, at once.
                result.reset(decodePayload(payload.get(), compressed, payloadIsUtf8));
            }
        }
    }
    return result.release();
}

QKObject* domReference::deserializeSoapData(const char* text, bool compressed)
{
    return DomReferenceDecoder::deserializeSoapData(text, compressed);
}

QKObject* domReference::deserializeData(const char* text, bool compressed)
{
    return DomReferenceDecoder::decodePayload(text, compressed, false);
}
