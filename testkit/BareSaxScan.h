#pragma once

#include <string>

// The floor of every decoding figure: Xerces-C's SAX2 reader over text, read where it
// lies, with the decoding parser's settings (no namespaces, no validation, nothing loaded,
// bounded entities, stop at the first fatal error; the refusal of document types is left
// out, as the generated texts have none), its events handed to a handler that does
// nothing. Brings the platform up and down around the scan.
void bareSaxScan(const std::string& text);
