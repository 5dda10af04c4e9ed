/*
 * Builds test texts by plain string concatenation, with the same arguments giving the same bytes
 * each time. Payloads come out as bare XML; envelopeWithCarrier escapes one and sets it into a
 * fixed SOAP frame, which serves both the ordinary envelope and the one with many attributes.
 */
#include "testkit/PayloadShapes.h"

#include "codec/CBase64Coder.h"

#include <cstdint>

std::string escapedText(const std::string& text)
{
    std::string out;
    // The extra quarter is an estimate, not a bound: "<" grows to 4 bytes and a quote to 6, and
    // the string reallocates when markup is denser.
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string base64Text(const void* bytes, size_t size)
{
    CBase64Coder coder;
    // The coder takes a 32-bit length, so size must fit in one.
    coder.Encode(static_cast<const unsigned char*>(bytes), static_cast<uint32_t>(size));
    const char* text = coder.GetEncodedText();
    return text ? std::string(text, coder.GetEncodedSize()) : std::string();
}

namespace {

std::string numberedAttributes(int count)
{
    std::string text;
    // Fourteen bytes lies between an attribute with a four-digit number (13 bytes, the leading
    // space included) and one with five digits (15).
    text.reserve(static_cast<size_t>(count) * 14);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += " a" + n + "=\"" + n + "\"";
    }
    return text;
}

std::string envelopeWithCarrier(const std::string& carrierAttributes, const std::string& payload)
{
    // carrierAttributes goes in unescaped right after the element name, so it must be empty or
    // begin with a space, as numberedAttributes makes it. The payload is escaped, so that its tags
    // arrive as the carrier's text and not as child elements.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns1:getDataResponse xmlns:ns1=\"urn:bench\"><getDataReturn"
           + carrierAttributes + ">" + escapedText(payload)
           + "</getDataReturn></ns1:getDataResponse></soapenv:Body></soapenv:Envelope>";
}

}  // namespace

std::string tablePayload(int rows, int cols)
{
    // The estimate below allows 40 bytes a cell and 30 a row. Column 99 of row 999 takes 36: 29
    // fixed, 4 for the column number written twice and 3 for the row.
    std::string text = "<table headerRows=\"1\" headerCols=\"1\" cols=\"" + std::to_string(cols) + "\">";
    // Close to the final size, so that a large table is not copied while it grows.
    text.reserve(static_cast<size_t>(rows) * (static_cast<size_t>(cols) * 40 + 30));
    for (int r = 0; r < rows; ++r) {
        const std::string row = std::to_string(r);
        text += "<row number=\"" + row + "\">";
        for (int c = 0; c < cols; ++c) {
            const std::string col = std::to_string(c);
            text += "<column number=\"" + col + "\">v" + row + "." + col + "</column>";
        }
        text += "</row>";
    }
    text += "</table>";
    return text;
}

std::string listPayload(int count)
{
    std::string text = "<list>";
    // The two hex escapes are one UTF-8 character. The second ends where it should because the "r"
    // after it is not a hex digit.
    for (int i = 0; i < count; ++i)
        text += "<string>list entry number " + std::to_string(i)
                + " with some ordinary text, as services send it: Z\xc3\xbcrich</string>";
    text += "</list>";
    return text;
}

std::string soapEnvelope(const std::string& payload) { return envelopeWithCarrier("", payload); }

std::string attributeHeavy(AttributeHost where, int count)
{
    const std::string attributes = numberedAttributes(count);
    // With no default, a compiler that checks enum switches can report a new enumerator. Envelope
    // leaves the switch for the return below, so that each path gives a value.
    switch (where) {
    case AttributeHost::String: return "<string" + attributes + ">text</string>";
    case AttributeHost::Tree: return "<tree name=\"many\"" + attributes + "><tree name=\"child\"/></tree>";
    case AttributeHost::Envelope: break;
    }
    return envelopeWithCarrier(attributes, "<string>text</string>");
}

const char* attributeHostName(AttributeHost where)
{
    switch (where) {
    case AttributeHost::String: return "string";
    case AttributeHost::Tree: return "tree";
    case AttributeHost::Envelope: break;
    }
    return "envelope";
}
