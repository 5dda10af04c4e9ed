#pragma once

#include <string>

// Why a SOAP response gave no object, in one line for the user: not a SOAP response at
// all, a SOAP fault (with the service's fault string), or no payload that decoded.
std::string explainUndecodedResponse(const std::string& response);
