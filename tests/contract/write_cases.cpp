// Writes the decode cases of the contract test: every differential input, whole, through
// both entries with and without compression, with the tree that this build (the host
// stand-in's) decodes it into. Each case is five fields (name, route E or P, compressed 0
// or 1, text, tree), each written as its length in decimal, a line feed, its bytes and a
// line feed.
#include "soap/differential_inputs.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace {
void field(std::ofstream& out, const std::string& bytes) { out << bytes.size() << '\n' << bytes << '\n'; }
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <cases file>\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    xercesc::XMLPlatformUtils::Initialize();
    size_t cases = 0;
    for (const DifferentialInput& input : differentialInputs()) {
        const std::string text = entryText(input, input.bytes.size());
        for (DecodeRoute route : {DecodeRoute::Envelope, DecodeRoute::Payload}) {
            for (bool compressed : {false, true}) {
                field(out, input.name);
                field(out, route == DecodeRoute::Envelope ? "E" : "P");
                field(out, compressed ? "1" : "0");
                field(out, text);
                field(out, decodeOutcome(DecodePath::Public, route, text.c_str(), compressed).tree);
                ++cases;
            }
        }
    }
    xercesc::XMLPlatformUtils::Terminate();
    out.close();
    if (!out) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu cases written to %s\n", cases, argv[1]);
    return 0;
}
