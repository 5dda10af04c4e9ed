// What a QVXmlPlatform hold saves: a small response (about 1.25 KB, a list of 22 strings
// inside a SOAP envelope) decoded through the public entry, each call on its own and then
// while the host holds the library's XML platform up. Links the library as a host does
// (the shared library, or vavezova.dll), so it also runs under wine.
//
//   hold_bench [CALLS_WITH_HOLD]   default 2000; the calls without a hold are a tenth of it
//
// Prints the time per call, the best of three rounds of each.
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVXmlPlatform.h>

#include <qkhost/QKObject.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string smallResponse()
{
    std::string payload = "&lt;list&gt;";
    for (int i = 0; i < 22; ++i) payload += "&lt;string&gt;entry " + std::to_string(i) + "&lt;/string&gt;";
    payload += "&lt;/list&gt;";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<soapenv:Body><ns1:getCatalogResponse "
           "soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:ns1=\"urn:catalog\"><getCatalogReturn xsi:type=\"xsd:string\">"
           + payload + "</getCatalogReturn></ns1:getCatalogResponse></soapenv:Body></soapenv:Envelope>";
}

// Milliseconds per call of calls decodes, the best of three rounds.
double millisecondsPerCall(const std::string& response, int calls)
{
    QVSerDesSoapData serdes;
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i) {
            const std::unique_ptr<QKObject> tree(serdes.deserializeSoapData(response.c_str(), false));
            if (!tree) {
                std::fprintf(stderr, "hold_bench: the response did not decode\n");
                std::exit(1);
            }
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / calls);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int withHold = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const std::string response = smallResponse();
    const double alone = millisecondsPerCall(response, withHold / 10);
    double held = 0;
    {
        QVXmlPlatform hold;
        held = millisecondsPerCall(response, withHold);
    }
    std::printf("small response, %zu bytes: %.3f ms per call without a hold, %.4f ms with a QVXmlPlatform "
                "hold (%.0f times as fast)\n",
                response.size(), alone, held, alone / held);
    return 0;
}
