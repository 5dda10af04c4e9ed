#pragma once

// Helpers shared by the fuzz targets: they turn the fuzzer's bytes into the texts that
// the library's entry points take, and check and release what comes back.

#include <cstddef>
#include <cstdint>
#include <string>

class QKObject;

// The fuzzer's bytes as a NUL-terminated text (an embedded NUL ends the text early, as it
// does for every caller of the library).
std::string textOf(const std::uint8_t* data, std::size_t size);

// The base64 text of the fuzzer's bytes, so that a target can work on the archive itself
// rather than on its text form.
std::string base64Of(const std::uint8_t* data, std::size_t size);

// Renders a decoded object tree (so that every node is visited) and deletes it. A null
// object is a valid result and is ignored.
void checkAndDelete(QKObject* object);
