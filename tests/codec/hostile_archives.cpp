/*
 * Builds a table of broken archives, each row pairing a fixture name and a function that patches
 * the archive's bytes in place with the codes expected from opening, locating and extracting, and
 * with the kind of output expected. A test reads the fixture into its own string, applies the
 * row's function and runs the steps, so rows don't affect one another. Once a step is expected to
 * fail, the steps after it hold kNotReached. Offsets are looked up in the bytes as they stand at
 * each write, which keeps a row correct after bytes were inserted.
 */
#include "hostile_archives.h"

#include "codec_fixtures.h"

#include "codec/ZipArchive.h"

#include <cstdint>

namespace codec_test {
namespace {

// Searches again on each call, so a result kept from before an insertion must not be reused.
size_t endAt(const std::string& z) { return endRecordAt(z); }
size_t centralAt(const std::string& z) { return centralRecordAt(z, 0); }
// Holds only for an entry whose local header is at offset 0: 30 fixed bytes, then the name and the
// extra field, whose lengths are at 26 and 28. A 9-byte name without an extra field gives 39.
size_t dataStart(const std::string& z) { return 30 + getLE(z, 26, 2) + getLE(z, 28, 2); }

// n zero bytes after the only entry's data, the central directory moved along.
void zerosAfterData(std::string& z, size_t n)
{
    // The data length comes from the local header, so it must be filled in there and not yet
    // patched. The zeros land in front of the central directory, which leaves the local header at
    // offset 0.
    z.insert(dataStart(z) + getLE(z, 18, 4), n, '\0');
    // The end record has itself moved by n and is found anew here; without the addition its
    // directory offset would be n too small.
    putLE(z, endAt(z) + 16, static_cast<uint32_t>(getLE(z, endAt(z) + 16, 4) + n), 4);
}

// Single-entry archives of small.xml made by Python's zipfile, made hostile one field at a time.
const std::vector<Hostile> kCatalogue = {
    {"end record on disk 1", "py_deflated.zip", [](std::string& z) { putLE(z, endAt(z) + 4, 1, 2); },
     kZipUnsupported, kNotReached, kNotReached, Out::Null},
    {"central directory on disk 1", "py_deflated.zip", [](std::string& z) { putLE(z, endAt(z) + 6, 1, 2); },
     kZipUnsupported, kNotReached, kNotReached, Out::Null},
    {"entry counts disagree", "py_deflated.zip", [](std::string& z) { putLE(z, endAt(z) + 10, 2, 2); },
     kZipUnsupported, kNotReached, kNotReached, Out::Null},
    {"directory offset near 4 GiB", "py_deflated.zip",
     [](std::string& z) { putLE(z, endAt(z) + 16, 0xFFFFFFF0u, 4); }, kZipDamaged, kNotReached, kNotReached,
     Out::Null},
    {"directory size 0xFFFFFFFF", "py_deflated.zip",
     [](std::string& z) { putLE(z, endAt(z) + 12, 0xFFFFFFFFu, 4); }, kZipDamaged, kNotReached, kNotReached,
     Out::Null},
    {"directory offset plus size wraps 32 bits", "py_deflated.zip",
     [](std::string& z) {
         // The two halves add up to 0x100000000, which is 0 in 32 bits, so a sum kept in 32 bits
         // would seem to fit in front of the end record.
         putLE(z, endAt(z) + 12, 0x80000000u, 4);
         putLE(z, endAt(z) + 16, 0x80000000u, 4);
     },
     kZipDamaged, kNotReached, kNotReached, Out::Null},
    {"directory runs into the end record", "py_deflated.zip",
     [](std::string& z) { putLE(z, endAt(z) + 12, getLE(z, endAt(z) + 12, 4) + 1, 4); }, kZipDamaged,
     kNotReached, kNotReached, Out::Null},
    {"no entries claimed", "py_deflated.zip",
     [](std::string& z) {
         // Both counts change together, since a differing pair is refused on opening as
         // kZipUnsupported. Here opening succeeds and locating finds no entry.
         putLE(z, endAt(z) + 8, 0, 2);
         putLE(z, endAt(z) + 10, 0, 2);
     },
     kZipOk, kZipNoEntry, kNotReached, Out::Null},
    {"central signature broken", "py_deflated.zip", [](std::string& z) { z[centralAt(z)] = 'X'; }, kZipOk,
     kZipDamaged, kNotReached, Out::Null},
    {"name runs past the end", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 28, 0xFFFF, 2); }, kZipOk, kZipDamaged, kNotReached,
     Out::Null},
    {"method 12", "py_deflated.zip", [](std::string& z) { putLE(z, centralAt(z) + 10, 12, 2); }, kZipOk,
     kZipUnsupported, kNotReached, Out::Null},
    {"method 0xFFFF", "py_deflated.zip", [](std::string& z) { putLE(z, centralAt(z) + 10, 0xFFFF, 2); },
     kZipOk, kZipUnsupported, kNotReached, Out::Null},
    {"local header offset near 4 GiB", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 42, 0xFFFFFFF0u, 4); }, kZipOk, kZipOk, kZipPastEnd,
     Out::Null},
    {"local extra length on the last byte", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 42, static_cast<uint32_t>(z.size() - 29), 4); }, kZipOk,
     kZipOk, kZipPastEnd, Out::Null},
    {"local extra field runs past the end", "py_deflated.zip",
     [](std::string& z) { putLE(z, 28, 0xFFFF, 2); }, kZipOk, kZipOk, kZipPastEnd, Out::Empty},
    {"deflated, uncompressed size 0xFFFFFFFF", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4); }, kZipOk, kZipOk, kZipOk,
     Out::Payload},
    {"stored, uncompressed size 0xFFFFFFFF", "py_stored.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4); }, kZipOk, kZipOk, kZipOk,
     Out::Payload},
    {"deflated, compressed size 0xFFFFFFFF", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4); }, kZipOk, kZipOk, kZipOk,
     Out::Payload},
    {"stored, compressed size 0xFFFFFFFF", "py_stored.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4); }, kZipOk, kZipOk, kZipOk,
     Out::Payload},
    {"stored, both sizes 0xFFFFFFFF", "py_stored.zip",
     [](std::string& z) {
         // Stored data has no end mark of its own, so with both sizes useless the read goes on
         // into the central directory and runs out: kZipPastEnd, with the payload at the front of
         // what was read.
         putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipPastEnd, Out::StartsWithPayload},
    {"deflated, both sizes 0xFFFFFFFF", "py_deflated.zip",
     [](std::string& z) {
         // Unlike the stored case, a deflate stream marks its own end, so the exact payload comes
         // out although neither size helps.
         putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipOk, Out::Payload},
    // Sized by what the data could produce, the buffer would take 1032 times the zeros.
    {"deflated, both sizes 0xFFFFFFFF, 64 KiB of zeros after the data", "py_deflated.zip",
     [](std::string& z) {
         // At 1032 to 1 these 65536 bytes would justify 67,633,152 bytes of output. The stream
         // ends before them, so they add nothing to the payload.
         zerosAfterData(z, 65536);
         putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipOk, Out::Payload},
    // Data that could produce more than 4 GiB: the claimed size passes what a 32-bit
    // address space can give one block, which only output that got there would need.
    {"deflated, both sizes 0xFFFFFFFF, 4 MiB of zeros after the data", "py_deflated.zip",
     [](std::string& z) {
         // 4,194,304 times 1032 is 4,328,521,728, just above the 4,294,967,296 that 32 bits can
         // count.
         zerosAfterData(z, 4 << 20);
         putLE(z, centralAt(z) + 20, 0xFFFFFFFFu, 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipOk, Out::Payload},
    {"compressed size cut short", "py_deflated.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 20, 10, 4); }, kZipOk, kZipOk, kZipInflateError,
     Out::PayloadPrefix},
    {"damaged deflate data", "py_deflated.zip",
     [](std::string& z) { z[dataStart(z)] = static_cast<char>(0xFF); },  // block type 3
     kZipOk, kZipOk, kZipInflateError, Out::Empty},
    {"uncompressed size 0", "py_deflated.zip", [](std::string& z) { putLE(z, centralAt(z) + 24, 0, 4); },
     kZipOk, kZipOk, kZipOk, Out::Empty},
    {"uncompressed size short", "py_deflated.zip", [](std::string& z) { putLE(z, centralAt(z) + 24, 8, 4); },
     kZipOk, kZipOk, kZipOk, Out::PayloadPrefix},
    {"stored, compressed size 0", "py_stored.zip", [](std::string& z) { putLE(z, centralAt(z) + 20, 0, 4); },
     kZipOk, kZipOk, kZipOk, Out::Empty},
    // Data is read in 16 KiB chunks: data that ends inside the last chunk ends the entry,
    // data that ends a whole chunk before the claimed size is reached is past the end.
    {"stored, claims 5 bytes past the end", "py_stored.zip",
     [](std::string& z) {
         // Everything from the data to the last byte of the archive, plus 5. The uncompressed size
         // is raised as well, so that it isn't the smaller limit that stops the read first.
         putLE(z, centralAt(z) + 20, static_cast<uint32_t>(z.size() - dataStart(z) + 5), 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipOk, Out::StartsWithPayload},
    {"stored, claims a chunk more than present", "py_stored.zip",
     [](std::string& z) {
         // 16389 bytes take two chunks: the first comes up short at the end of the archive, and
         // the second still owes 5 bytes with nothing left to read.
         putLE(z, centralAt(z) + 20, static_cast<uint32_t>(16384 + 5), 4);
         putLE(z, centralAt(z) + 24, 0xFFFFFFFFu, 4);
     },
     kZipOk, kZipOk, kZipPastEnd, Out::StartsWithPayload},
    {"stored, uncompressed size long", "py_stored.zip",
     [](std::string& z) { putLE(z, centralAt(z) + 24, getLE(z, centralAt(z) + 24, 4) + 100, 4); }, kZipOk,
     kZipOk, kZipOk, Out::Payload},
};

}  // namespace

// The table is filled during static initialisation, so it must not be used from the initialiser of
// a static object in another source file.
const std::vector<Hostile>& hostileArchives() { return kCatalogue; }

}  // namespace codec_test
