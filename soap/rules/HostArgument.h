#pragma once

// A text of the library's own for a host operation that takes it as char*: the host only
// reads such a text (what it keeps, it copies), so the text is passed as it is.
inline char* hostArgument(const char* text) { return const_cast<char*>(text); }
