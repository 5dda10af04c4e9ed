#include "Diagnosis.h"

#include "ResponseDocument.h"

#include "soap/rules/EnvelopeVocabulary.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <string_view>

using namespace xercesc;

namespace {

// text with every control character written as a C escape, so that it stays on one line.
std::string oneLine(std::string_view text)
{
    std::string line;
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            line += escaped;
        } else {
            line += byte;
        }
    }
    return line;
}

std::string nameOf(const DOMNode* element) { return oneLine(utf8(element->getNodeName())); }

// The element children of parent, in order.
template <typename Visit>
void forEachElementChild(const DOMNode* parent, Visit visit)
{
    for (const DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) visit(child);
    }
}

// True when the element's name is local, or ends in ":" + local, whatever the prefix.
bool hasLocalName(const DOMNode* element, std::u16string_view local)
{
    const std::u16string_view name(element->getNodeName());
    if (name == local) return true;
    return name.size() > local.size() && name.substr(name.size() - local.size()) == local
           && name[name.size() - local.size() - 1] == u':';
}

// True when a Body element (under any prefix) of the envelope holds a Fault element
// (under any prefix); reason becomes the first fault's faultstring, or stays "".
bool findFault(const DOMElement& envelope, std::string& reason)
{
    bool found = false;
    forEachElementChild(&envelope, [&](const DOMNode* body) {
        if (found || !hasLocalName(body, u"Body")) return;
        forEachElementChild(body, [&](const DOMNode* fault) {
            if (found || !hasLocalName(fault, u"Fault")) return;
            found = true;
            forEachElementChild(fault, [&](const DOMNode* part) {
                if (reason.empty() && hasLocalName(part, u"faultstring")) {
                    reason = oneLine(utf8(part->getTextContent()));
                }
            });
        });
    });
    return found;
}

// The carrying element that the library takes the payload from (the last one of every
// response element of every soapenv:Body), and what the walk met on its way there.
struct PayloadPath {
    const DOMNode* otherBody = nullptr;   // a body element under another name, when no soapenv:Body
    bool soapBody = false;                // a soapenv:Body was found
    const DOMNode* firstChild = nullptr;  // the first element in a soapenv:Body
    const DOMNode* response = nullptr;    // the last response element
    const XMLCh* carrierPart = nullptr;   // what the carrying element's name holds for it
    const DOMNode* carrier = nullptr;     // the last carrying element
};

PayloadPath findPayload(const DOMElement& envelope)
{
    PayloadPath path;
    forEachElementChild(&envelope, [&](const DOMNode* body) {
        if (!XMLString::equals(body->getNodeName(), envelope::kBody)) {
            if (!path.otherBody && hasLocalName(body, u"Body")) path.otherBody = body;
            return;
        }
        path.soapBody = true;
        forEachElementChild(body, [&](const DOMNode* response) {
            if (!path.firstChild) path.firstChild = response;
            const XMLCh* carrierPart = envelope::carrierNameFor(response->getNodeName());
            if (!carrierPart) return;
            path.response = response;
            path.carrierPart = carrierPart;
            forEachElementChild(response, [&](const DOMNode* carrier) {
                if (envelope::nameContains(carrier->getNodeName(), carrierPart)) path.carrier = carrier;
            });
        });
    });
    return path;
}

bool hasTextChild(const DOMNode* element)
{
    for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE) return true;
    }
    return false;
}

std::string explainCarrierWithoutText(const DOMNode& carrier)
{
    std::string line = "the carrying element " + nameOf(&carrier) + " has no text";
    const auto* element = static_cast<const DOMElement*>(&carrier);
    if (const XMLCh* href = element->getAttribute(u"href"); href && *href) {
        line +=
            ": its value was sent by reference (href=\"" + oneLine(utf8(href)) + "\"), which is not followed";
    }
    return line;
}

std::string explainPath(const PayloadPath& path)
{
    if (!path.soapBody) {
        return path.otherBody ? "no soapenv:Body element: the response's body is " + nameOf(path.otherBody)
                                    + ", which is not read"
                              : "not a SOAP response: no soapenv:Body element";
    }
    if (!path.response) {
        return "no response element in soapenv:Body (an element whose name contains ns1:get or "
               "ns1:initAPIResponse)"
               + (path.firstChild ? "; its first element is " + nameOf(path.firstChild) : std::string());
    }
    if (!path.carrier) {
        return "no carrying element in " + nameOf(path.response) + " (an element whose name contains "
               + utf8(path.carrierPart) + ")";
    }
    if (!hasTextChild(path.carrier)) return explainCarrierWithoutText(*path.carrier);
    return "the payload in " + nameOf(path.carrier) + " decoded to nothing";
}

}  // namespace

std::string explainUndecodedResponse(const std::string& response)
{
    if (response.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "the response is empty";
    }
    const ResponseDocument document(response);
    const DOMElement* envelope = document.root();
    if (!envelope) {
        return "not a SOAP response: not well-formed XML: " + oneLine(document.error());
    }
    std::string reason;
    if (findFault(*envelope, reason)) {
        return "the service answered with a SOAP fault" + (reason.empty() ? "" : ": " + reason);
    }
    return explainPath(findPayload(*envelope));
}
