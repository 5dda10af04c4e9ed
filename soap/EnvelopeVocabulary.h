#pragma once

#include <xercesc/util/XercesDefs.hpp>

// Where a SOAP response carries its payload, as both decoding paths find it: the document
// element's children named "soapenv:Body", their response children, and the response's
// carrying children, whose text is the payload. Names are compared in UTF-16 as written,
// prefix included (the parsers do no namespace processing).
namespace envelope {

constexpr XMLCh kBody[] = u"soapenv:Body";

// For a child of a body: the text that the names of its carrying children contain
// ("get" in a response whose name contains "ns1:get", else "initAPIReturn" in one whose
// name contains "ns1:initAPIResponse"), or null when the child is no response.
const XMLCh* carrierNameFor(const XMLCh* responseName);

// True when name holds part as a contiguous run.
bool nameContains(const XMLCh* name, const XMLCh* part);

}  // namespace envelope
