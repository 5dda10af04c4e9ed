#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>

// The entity expansion bound of every parser of the decoding half: far above what any
// payload needs; without a document type declaration no entity can be declared anyway.
constexpr XMLSize_t kXmlEntityExpansionLimit = 10000;

// The most elements that may be open at once in any text the decoding half scans: far
// above the 256 levels that a payload can use, and small enough that the scanner's element
// stack (about 440 bytes a level) stays under 2 MB.
constexpr std::size_t kXmlMaxOpenElements = 4096;

// The most attributes that one element may have in any text the decoding half scans: far
// above what a payload's elements carry, and small enough that the scanner's attribute
// list for one element stays at a few MB.
constexpr std::size_t kXmlMaxAttributes = 10000;
