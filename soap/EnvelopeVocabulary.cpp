/*
 * Classifies responses by substring; the "ns1:get" test comes first, so it decides for a name that
 * holds both marks.
 */
#include "soap/EnvelopeVocabulary.h"

#include <xercesc/util/XMLString.hpp>

namespace envelope {

bool nameContains(const XMLCh* name, const XMLCh* part)
{
    return xercesc::XMLString::patternMatch(name, part) >= 0;
}

const XMLCh* carrierNameFor(const XMLCh* responseName)
{
    if (nameContains(responseName, u"ns1:get")) return u"get";
    if (nameContains(responseName, u"ns1:initAPIResponse")) return u"initAPIReturn";
    return nullptr;
}

}  // namespace envelope
