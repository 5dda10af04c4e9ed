// The entry of the decoding half: the SOAP envelope reader and the payload entry.
#include <vavezova/QVSerDesSoapData.h>

#include "codec/ZipPayload.h"
#include "soap/DomText.h"
#include "soap/QVXmlStreamParser.h"

#include <xercesc/dom/DOMElement.hpp>

#include <qkhost/QKObject.h>

#include <cstdlib>
#include <memory>

using namespace xercesc;

namespace {

struct FreeDeleter {
    void operator()(char* buffer) const { std::free(buffer); }
};

} // namespace

QVSerDesSoapData& QVSerDesSoapData::operator=(const QVSerDesSoapData&) { return *this; }

QKObject* QVSerDesSoapData::deserializeData(const char* text, bool compressed)
{
    return decodePayload(text, compressed, false);
}

QKObject* QVSerDesSoapData::decodePayload(const char* text, bool compressed, bool plainTextIsUtf8)
{
    if (!text) return nullptr;
    // Created before the extraction, so that the platform is up first.
    QVXmlStreamParser parser;
    std::unique_ptr<char, FreeDeleter> extracted;
    if (compressed) {
        char* buffer = nullptr;
        extractZipPayload(text, &buffer);
        extracted.reset(buffer);
        parser.parseBuffer(extracted.get());
    } else {
        parser.parseBuffer(text, plainTextIsUtf8 ? u"UTF-8" : nullptr);
    }
    DOMDocument* document = parser.document();
    DOMElement* root = document ? document->getDocumentElement() : nullptr;
    // The buffer is freed before the parser goes, as declared, on every path.
    return root ? deserializeObject(root, 1) : nullptr;
}

QKObject* QVSerDesSoapData::deserializeSoapData(const char* text, bool compressed)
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
        if (!isElementNamed(body, u"soapenv:Body")) continue;
        for (DOMNode* response = firstElementChild(body); response; response = nextElementSibling(response)) {
            const XMLCh* carrier = isElementNameContaining(response, u"ns1:get") ? u"get"
                : isElementNameContaining(response, u"ns1:initAPIResponse") ? u"initAPIReturn"
                : nullptr;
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
