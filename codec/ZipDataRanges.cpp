#include "codec/ZipDataRanges.h"

#include <iterator>

bool ZipDataRanges::claim(uint64_t start, uint64_t length, int64_t entry)
{
    if (length == 0) return true;
    const uint64_t end = start + length;
    // The claims do not overlap one another, so only the last one that starts at or before
    // `start` and the first one after it can reach into the new range.
    const auto after = mClaims.upper_bound(start);
    if (after != mClaims.end() && after->first < end) return false;
    if (after != mClaims.begin()) {
        const auto before = std::prev(after);
        if (before->second.end > start)
            return before->first == start && before->second.end == end && before->second.entry == entry;
    }
    mClaims.emplace_hint(after, start, Claim{end, entry});
    return true;
}
