#include "Diagnosis.h"

namespace {

// The text between the first open and close tag of element, or "" when there is none.
std::string elementText(const std::string& xml, const std::string& element)
{
    const std::string open = "<" + element + ">";
    const size_t start = xml.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const size_t textStart = start + open.size();
    const size_t end = xml.find("</" + element + ">", textStart);
    return end == std::string::npos ? std::string() : xml.substr(textStart, end - textStart);
}

} // namespace

std::string explainUndecodedResponse(const std::string& response)
{
    if (response.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "the response is empty";
    }
    if (response.find("<soapenv:Body") == std::string::npos) {
        return "not a SOAP response: no soapenv:Body element";
    }
    if (response.find("<soapenv:Fault") != std::string::npos) {
        const std::string reason = elementText(response, "faultstring");
        return "the service answered with a SOAP fault" + (reason.empty() ? "" : ": " + reason);
    }
    return "no payload in the SOAP response could be decoded";
}
