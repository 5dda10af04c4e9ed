#pragma once

#include <string>

namespace test_support {

// What a host receives for a text that the decoder takes from XML, given here in UTF-8:
// Xerces-C hands texts out in the process's local code page. That is UTF-8 on Linux, so
// the text comes back unchanged; on Windows it is the ANSI code page, which the Windows
// tests pin to 1252 (Western European): each character it has becomes its byte, and each
// UTF-16 unit of one it lacks a '?' (a character beyond the BMP, two units, gives "??").
std::string hostText(const std::string& utf8);

}  // namespace test_support
