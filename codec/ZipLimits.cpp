/*
 * Works in 64 bits throughout, so no product can wrap: 10 readable deflated bytes cap a larger
 * claimed size at 10 * 1032 + 1032 = 11352.
 */
#include "codec/ZipLimits.h"

#include <algorithm>

uint64_t zipEntryCapacity(bool deflated, uint32_t compressedSize, uint32_t uncompressedSize, uint64_t present)
{
    const uint64_t readable = std::min<uint64_t>(compressedSize, present);
    const uint64_t producible = deflated ? readable * kInflateRatio + kInflateSlack : readable;
    return std::min<uint64_t>(uncompressedSize, producible);
}

uint64_t zipOutputBudget(uint32_t size, uint32_t entryCount)
{
    return uint64_t{size} * kInflateRatio + uint64_t{entryCount} * (kInflateSlack + 1);
}
