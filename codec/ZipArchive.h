#pragma once

// In-memory reader of single-disk ZIP archives with stored (0) or deflated (8) entries.
//
// An archive handle is used by one thread at a time, from a successful open to zipClose;
// handles on different threads do not interact. Every operation first checks that its
// handle is one that an open returned and that has not been closed yet (no memory behind
// an unknown handle is read), and otherwise returns kZipBadHandle. The archive bytes are
// copied at the open, so the caller's text or bytes need not outlive it.
//
// Calling order: open, zipLocateEntry with -1 for the count, then locate and extract each
// index from 0 upwards (the walk over the central directory continues where the last one
// stopped, so extracting every entry costs time linear in their number), then zipClose.

#include <cstdint>

// Result codes of the archive operations.
enum ZipResult : int {
    kZipOk = 0,
    kZipNoMemory = 2,      // an allocation failed
    kZipNoEntry = 4,       // no entry at the requested index
    kZipDamaged = 6,       // no end record, bad or short central directory, name past the end,
                           // an entry whose data overlaps that of another entry extracted
                           // before, or one that would take the archive's output past its bound
    kZipPastEnd = 7,       // an entry's local header or data lies past the end of the data
    kZipUnsupported = 8,   // several disks, disagreeing entry counts, or a method not 0 or 8
    kZipBadHandle = 9,     // not an open archive, or no entry positioned
    kZipInflateError = 18  // zlib's inflate reported an error
};

struct ZipArchive;

// Decodes base64 text (null counts as empty), as CBase64Coder does, straight into the
// buffer that the archive keeps, and opens the archive it holds. Returns kZipOk and stores
// a new handle in *handle, or kZipNoMemory, kZipDamaged or kZipUnsupported and stores
// nothing. A failure to allocate that buffer propagates as std::bad_alloc, as the coder's
// own does.
int zipOpenFromBase64(const char* text, ZipArchive** handle);

// The same for size bytes that are already decoded.
int zipOpenFromMemory(const unsigned char* bytes, uint32_t size, ZipArchive** handle);

// With *index == -1 stores the entry count in *index; otherwise positions the archive on
// that entry. Returns kZipOk, kZipNoEntry, kZipDamaged, kZipUnsupported or kZipBadHandle.
int zipLocateEntry(ZipArchive* handle, int32_t* index);

// How many central directory records the walks of zipLocateEntry have read so far: the
// work that locating entries costs. 0 for a handle that is not open.
uint64_t zipRecordsRead(const ZipArchive* handle);

// Extracts the positioned entry into a new malloc'd buffer, stored in *out once its data
// has been read, as far as it could be: the entry's bytes, then one zero byte, in a block
// of that size. While the data is read, the buffer starts at the data's size (at least 64
// KiB; a stored entry's at its size) and doubles whenever inflate fills it, so that it
// never holds more than twice what the entry produced beyond that first room. An entry's
// data is the compressed size's bytes from where its local header says they start, as far
// as the archive holds them; an entry whose data overlaps another extracted entry's fails
// with kZipDamaged (extracting the same entry again is allowed). The archive's output
// bound is charged with all that the entry could produce (its uncompressed size, at most
// what its data can produce), whatever it does produce. *out is left alone when the entry
// fails before its data is read, or with kZipNoMemory. Afterwards no entry is positioned.
// Returns kZipOk or the code of the failure.
int zipExtractCurrent(ZipArchive* handle, char** out);

// Ends the extraction of the current entry, if any; afterwards no entry is positioned.
int zipCloseCurrent(ZipArchive* handle);

// Closes the current entry and releases the archive; the handle is invalid afterwards.
int zipClose(ZipArchive* handle);
