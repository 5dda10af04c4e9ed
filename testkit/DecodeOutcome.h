#pragma once

#include <string>

class QKObject;

// One decoding call as the differential checks see it: which entry point, which
// implementation, and everything observable of the call.

// deserializeSoapData (a whole SOAP response) or deserializeData (a payload text).
enum class DecodeRoute { Envelope, Payload };

// The library's public entry points, or the DOM path they are checked against.
enum class DecodePath { Public, DomReference };

struct DecodeOutcome {
    bool null = true;
    std::string tree;         // renderObjectText of the result ("null\n" for none)
    std::string diagnostics;  // what the call wrote to standard error
};

// Decodes text on path through route; the result (or null) belongs to the caller.
QKObject* decodeOn(DecodePath path, DecodeRoute route, const char* text, bool compressed);

bool operator==(const DecodeOutcome& a, const DecodeOutcome& b);
inline bool operator!=(const DecodeOutcome& a, const DecodeOutcome& b) { return !(a == b); }

// Decodes the NUL-terminated text on path through route, capturing standard error
// (testkit/StderrCapture.h); the result is rendered and deleted. Exceptions pass on.
DecodeOutcome decodeOutcome(DecodePath path, DecodeRoute route, const char* text, bool compressed);

// The outcome as readable text, for a report of a difference.
std::string describe(const DecodeOutcome& outcome);
