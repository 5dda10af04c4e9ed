#pragma once

// The inputs of the differential tests, and the check that both decoding paths agree on
// an input cut at a given length.

#include "testkit/DecodeOutcome.h"

#include <cstddef>
#include <string>
#include <vector>

struct DifferentialInput {
    std::string name;   // where it comes from, for reports
    std::string bytes;  // the text, or for an archive its bytes
    DecodeRoute route;
    bool compressed;
    bool archive;  // bytes are an archive, handed over as their base64 text
};

// Every payload and response that the project keeps (the fixtures of the decoding and
// codec tests, the examples, every fuzz corpus, the saved fuzz findings) and hostile
// shapes: deep nesting, document types and entities, elements with many attributes, XML
// versions other than 1.0, encodings, references, long texts, broken markup and archives.
std::vector<DifferentialInput> differentialInputs();

// The text that the entry point gets for input cut after length bytes.
std::string entryText(const DifferentialInput& input, size_t length);

// The cut lengths 0 to size when there are at most count + 1 of them, else count
// lengths spread evenly over that range, 0 and size included.
std::vector<size_t> cutLengths(size_t size, size_t count);

// Decodes input cut after each of lengths on both paths, and adds a test failure that
// shows both outcomes for the shortest cut on which they differ. Returns the number of
// cuts compared.
size_t expectAgreementOverCuts(const DifferentialInput& input, const std::vector<size_t>& lengths);
