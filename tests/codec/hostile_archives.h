#pragma once

// The named catalogue of hostile archives: single-entry archives of small.xml made by
// Python's zipfile, each made hostile in one field, with the result codes of each archive
// step and what the first entry gives.

#include <functional>
#include <string>
#include <vector>

namespace codec_test {

constexpr int kNotReached = -1;

enum class Out { Null, Payload, Empty, PayloadPrefix, StartsWithPayload };

struct Hostile {
    const char* name;
    const char* archive;
    std::function<void(std::string&)> mutate;
    int open, locate, extract;
    Out out;
};

const std::vector<Hostile>& hostileArchives();

}  // namespace codec_test
