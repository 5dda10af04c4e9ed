#pragma once

#include <xercesc/util/XMLString.hpp>

// Where a SOAP response carries its payload, as both decoding paths find it: the document
// element's children named "soapenv:Body", their response children, and the response's
// carrying children, whose text is the payload. Names are compared in UTF-16 as written,
// prefix included (the parsers do no namespace processing). Header-only, so that the
// command-line tool explains an undecoded response by the very same rule.
namespace envelope {

constexpr XMLCh kBody[] = u"soapenv:Body";

// True when name holds part as a contiguous run.
inline bool nameContains(const XMLCh* name, const XMLCh* part)
{
    return xercesc::XMLString::patternMatch(name, part) >= 0;
}

// For a child of a body: the text that the names of its carrying children contain
// ("get" in a response whose name contains "ns1:get", else "initAPIReturn" in one whose
// name contains "ns1:initAPIResponse"), or null when the child is no response.
inline const XMLCh* carrierNameFor(const XMLCh* responseName)
{
    if (nameContains(responseName, u"ns1:get")) return u"get";
    if (nameContains(responseName, u"ns1:initAPIResponse")) return u"initAPIReturn";
    return nullptr;
}

}  // namespace envelope
