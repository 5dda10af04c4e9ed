#include "SoapRequest.h"

// Lets a payload that is itself XML travel as text: &#233; becomes &amp;#233;, so the service's
// parse of the envelope restores the reference instead of resolving it. Quotes stay as they are,
// which suits element text but not attribute values.
std::string xmlEscaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string soapRequest(const std::string& operation, const std::vector<SoapArgument>& arguments)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
                      " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                      "<soapenv:Body>"
                      "<ns1:"
                      + operation
                      + " soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""
                        " xmlns:ns1=\"urn:vavezova-e2e\">";
    // The elements follow the order of the vector.
    for (const SoapArgument& argument : arguments) {
        xml += "<" + argument.name + " xsi:type=\"xsd:" + argument.type + "\">" + xmlEscaped(argument.value)
               + "</" + argument.name + ">";
    }
    // The closing name must repeat the prefix and operation of the opening one.
    return xml + "</ns1:" + operation + "></soapenv:Body></soapenv:Envelope>";
}

std::string plainRequest(const std::string& payload)
{
    return soapRequest("getPlain", {{"payload", "string", payload}});
}

std::string compressedRequest(const std::string& payload)
{
    return soapRequest("getCompressed", {{"payload", "string", payload}});
}

std::string initApiRequest(const std::string& payload)
{
    return soapRequest("initAPI", {{"payload", "string", payload}});
}

std::string delayedRequest(const std::string& payload, int milliseconds)
{
    return soapRequest("getAfterDelay", {{"payload", "string", payload},
                                         {"milliseconds", "int", std::to_string(milliseconds)}});
}

std::string tableRequest(int rows, int cols, bool compressed)
{
    return soapRequest("getTable", {{"rows", "int", std::to_string(rows)},
                                    {"cols", "int", std::to_string(cols)},
                                    {"compressed", "boolean", compressed ? "true" : "false"}});
}
