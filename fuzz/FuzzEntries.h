#pragma once

// The library's entry points for outside input, each as a function of raw bytes: the fuzz
// targets call them, and the regression tests replay saved findings through them.
//
//   soap_plain       a SOAP response through deserializeSoapData, payloads as XML
//   soap_compressed  the same, payloads as base64 ZIP texts
//   data_plain       a payload XML through deserializeData
//   data_compressed  a ZIP archive, as its base64 text, through deserializeData
//   base64           any text decoded by CBase64Coder; any bytes encoded and decoded back
//   zip              a ZIP archive, as its base64 text, through extractZipPayload
//   differential     the public decoding entries against the DOM reference path: a byte
//                    that picks the entry and form (response or payload, plain or
//                    compressed), then the input; traps when the two paths differ
//
// Each entry renders every object tree it gets (so that every node is visited), releases
// all it was given, and traps on a broken invariant of its own (sizes, round trips), so
// that a sanitizer, valgrind or the fuzzer reports any fault. Entries keep no state; they
// are called from one thread at a time.

#include "testkit/DecodeOutcome.h"

#include <cstddef>
#include <cstdint>
#include <string>

using FuzzEntry = void (*)(const std::uint8_t* data, std::size_t size);

// The entry named name, or null when there is none by that name.
FuzzEntry fuzzEntry(const std::string& name);

// How the differential entry hands the rest of its input over, as its first byte picks:
// to which entry point, whether compressed, and whether the rest is an archive's bytes
// (then handed over as their base64 text).
struct DifferentialForm {
    DecodeRoute route;
    bool compressed;
    bool archive;
};
DifferentialForm differentialForm(std::uint8_t selector);
