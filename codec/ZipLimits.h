#pragma once

// Upper bounds on what ZIP entries can produce, which size every output buffer and cap the
// total output of one archive. Pure functions, safe from any thread.

#include <cstdint>

// Deflate's largest expansion: a 258-byte match costs at least two bits, 1032 bytes per
// input byte; the constant term covers the end of a stream that straddles bytes.
constexpr uint64_t kInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1032;

// Bytes an entry's buffer needs (without its final zero byte): the uncompressed size the
// archive claims, but never more than the data can produce. `present` is how many bytes of
// the archive lie from the entry's data to the end.
uint64_t zipEntryCapacity(bool deflated, uint32_t compressedSize, uint32_t uncompressedSize,
                          uint64_t present);

// Total of the buffers (final zero bytes included) that the entries of an archive proper of
// `size` bytes (from where its central directory puts its start) can need when their data
// does not overlap.
uint64_t zipOutputBudget(uint32_t size, uint32_t entryCount);
