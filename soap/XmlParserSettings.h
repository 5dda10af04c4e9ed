#pragma once

#include <xercesc/util/XercesDefs.hpp>

// The entity expansion bound of every parser of the decoding half: far above what any
// payload needs; without a document type declaration no entity can be declared anyway.
constexpr XMLSize_t kXmlEntityExpansionLimit = 10000;
