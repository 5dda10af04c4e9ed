#pragma once

// The data ranges that the entries extracted from one archive have read. The entries of a
// sound archive never share data; holding every extracted entry to bytes of its own bounds
// the work of a whole extraction by the archive's size, however many central-directory
// records point at the same data. Used by one thread, like the archive it belongs to.

#include <cstdint>
#include <map>

class ZipDataRanges {
public:
    // Claims bytes [start, start + length) of the archive for entry number `entry`. Returns
    // false, and claims nothing, when they overlap the range of another entry claimed
    // before; an empty range overlaps nothing, and the same entry may claim its own range
    // again. Costs time logarithmic in the number of claims; a failed allocation throws
    // std::bad_alloc and claims nothing.
    bool claim(uint64_t start, uint64_t length, int64_t entry);

private:
    struct Claim {
        uint64_t end;
        int64_t entry;
    };
    std::map<uint64_t, Claim> mClaims;  // by start; the ranges never overlap
};
