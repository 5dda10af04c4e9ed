#pragma once

#include <string>
#include <utility>
#include <vector>

// The text with <, > and & written as the references that XML text needs.
std::string xmlEscaped(const std::string& text);

// One argument of an rpc/encoded call: its name, its XML Schema type ("string", "int",
// "boolean") and its value as text.
struct SoapArgument {
    std::string name;
    std::string type;
    std::string value;
};

// The request envelope of an rpc/encoded call of operation on the test service, as an
// Axis client writes it. The operation element carries a namespace, which is what makes
// Axis answer with the ns1: prefix.
std::string soapRequest(const std::string& operation, const std::vector<SoapArgument>& arguments);

// The requests of the test service's operations.
std::string plainRequest(const std::string& payload);                      // getPlain
std::string compressedRequest(const std::string& payload);                 // getCompressed
std::string initApiRequest(const std::string& payload);                    // initAPI
std::string delayedRequest(const std::string& payload, int milliseconds);  // getAfterDelay
std::string tableRequest(int rows, int cols, bool compressed);             // getTable
