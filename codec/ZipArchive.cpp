#include "codec/ZipArchive.h"

#include "codec/CBase64Coder.h"
#include "codec/ZipDataRanges.h"
#include "codec/ZipLimits.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

// Positions and sizes taken from the archive are 32-bit fields, but every sum of them is
// formed in 64 bits and checked against the data size before anything is read.

namespace {

constexpr unsigned char kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint64_t kCentralFixedSize = 46;
constexpr uint64_t kLocalExtraLengthOffset = 28;
constexpr uint32_t kEndSearchLimit = 0xFFFF;
constexpr uint64_t kNameCheckedBytes = 259;
constexpr uint64_t kInputChunk = 16384;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// The fixed part of one central-directory record, as far as it is used.
struct CentralRecord {
    uint16_t method = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    uint16_t commentLength = 0;
    uint32_t localHeaderOffset = 0;

    uint64_t recordSize() const
    {
        return kCentralFixedSize + uint64_t{nameLength} + extraLength + commentLength;
    }
};

// A record of the central directory together with its number and position (relative to
// the archive proper).
struct WalkPoint {
    int64_t number = -1;  // -1: nothing read
    uint64_t position = 0;
    CentralRecord record;
};

}  // namespace

struct ZipArchive {
    std::unique_ptr<unsigned char[]> bytes;
    uint32_t size = 0;
    uint32_t entryCount = 0;
    uint32_t bytesBefore = 0;
    uint32_t centralOffset = 0;
    WalkPoint current;         // the positioned entry; number -1 when none
    WalkPoint lastRead;        // the last record read, where the next walk may continue
    uint64_t recordsRead = 0;  // by the walks, all told
    uint64_t outputBudget = 0;
    uint64_t outputSoFar = 0;
    ZipDataRanges extracted;  // the data each extracted entry has read

    bool within(uint64_t position, uint64_t length) const
    {
        return position <= size && length <= size - position;
    }

    // Little-endian integer; bytes past the end of the data count as zero.
    uint32_t readLE(uint64_t position, unsigned width) const
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            if (position + i < size) value |= uint32_t{bytes[position + i]} << (8 * i);
        return value;
    }
};

namespace {

// The handles that an open returned and zipClose has not released yet. Checking
// membership never touches the memory a handle points to.
struct OpenHandles {
    std::mutex mutex;
    std::unordered_set<const ZipArchive*> handles;
};

OpenHandles& openHandles()
{
    static OpenHandles registry;
    return registry;
}

bool isOpen(const ZipArchive* handle)
{
    OpenHandles& registry = openHandles();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.handles.count(handle) != 0;
}

// Position of the end-of-central-directory signature nearest the end of the data, looking
// no further back than kEndSearchLimit bytes; -1 when there is none.
int64_t findEndRecord(const ZipArchive& zip)
{
    const uint32_t limit = std::min(zip.size, kEndSearchLimit);
    if (limit <= 4) return -1;
    const unsigned char* data = zip.bytes.get();
    for (int64_t p = int64_t{zip.size} - 4; p >= int64_t{zip.size} - limit; --p)
        if (std::memcmp(data + p, kEndSignature, 4) == 0) return p;
    return -1;
}

// Reads the central-directory record at `position` of the archive proper.
int readRecord(const ZipArchive& zip, uint64_t position, CentralRecord& record)
{
    const uint64_t at = uint64_t{zip.bytesBefore} + position;
    if (!zip.within(at, kCentralFixedSize) || zip.readLE(at, 4) != kCentralSignature) return kZipDamaged;
    record.method = static_cast<uint16_t>(zip.readLE(at + 10, 2));
    record.compressedSize = zip.readLE(at + 20, 4);
    record.uncompressedSize = zip.readLE(at + 24, 4);
    record.nameLength = static_cast<uint16_t>(zip.readLE(at + 28, 2));
    record.extraLength = static_cast<uint16_t>(zip.readLE(at + 30, 2));
    record.commentLength = static_cast<uint16_t>(zip.readLE(at + 32, 2));
    record.localHeaderOffset = zip.readLE(at + 42, 4);
    return kZipOk;
}

// Walks to record number `index`, continuing from the last record read when that is not
// past it, since the records before it read the same way every time.
int walkTo(ZipArchive& zip, int64_t index, WalkPoint& point)
{
    if (zip.lastRead.number >= 0 && zip.lastRead.number <= index) {
        point = zip.lastRead;
    } else {
        point = WalkPoint{0, zip.centralOffset, {}};
        ++zip.recordsRead;
        if (int rc = readRecord(zip, point.position, point.record)) return rc;
        zip.lastRead = point;
    }
    while (point.number < index) {
        if (point.number + 1 >= int64_t{zip.entryCount}) return kZipNoEntry;
        point.position += point.record.recordSize();
        ++point.number;
        ++zip.recordsRead;
        if (int rc = readRecord(zip, point.position, point.record)) return rc;
        zip.lastRead = point;
    }
    return kZipOk;
}

// zlib's raw inflate stream, ended when it goes out of scope.
class RawInflater {
public:
    RawInflater() { std::memset(&mStream, 0, sizeof mStream); }
    ~RawInflater()
    {
        if (mStarted) inflateEnd(&mStream);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    bool start() { return mStarted = inflateInit2(&mStream, -MAX_WBITS) == Z_OK; }
    z_stream& stream() { return mStream; }

private:
    z_stream mStream;
    bool mStarted = false;
};

// The output buffer of one entry, from malloc: it grows as the entry's data produces
// bytes, up to a limit, so that only memory that output fills is ever asked for beyond the
// first block; released when it goes, unless it was handed over.
class EntryOutput {
public:
    explicit EntryOutput(uint64_t limit) : mLimit(limit) {}
    ~EntryOutput() { std::free(mData); }
    EntryOutput(const EntryOutput&) = delete;
    EntryOutput& operator=(const EntryOutput&) = delete;

    // Allocates the first block, of `first` bytes (at most the limit) and the final zero
    // byte's room; false when that fails.
    bool start(uint64_t first) { return resize(std::min({first, mLimit, kMostRoom})); }
    unsigned char* data() const { return mData; }
    uint64_t size() const { return mSize; }
    uint64_t limit() const { return mLimit; }
    // Room for more, below the limit: twice as much, up to the limit. False when the
    // allocation fails or no block of this address space could hold more; the bytes held
    // stay.
    bool grow()
    {
        const uint64_t most = std::min(mLimit, kMostRoom);
        return mSize < most && resize(std::min(most, std::max<uint64_t>(mSize * 2, 1)));
    }
    // The first `produced` bytes and a zero byte, in a block of just that size where the C
    // library gives one; the caller owns it.
    char* release(uint64_t produced)
    {
        if (produced < mSize) resize(produced);  // a block that cannot shrink stays as it is
        mData[produced] = 0;
        char* out = reinterpret_cast<char*>(mData);
        mData = nullptr;
        return out;
    }

private:
    // The most room one block can give, its final zero byte beside it (the C library
    // makes no object larger than PTRDIFF_MAX): a limit above it (a 32-bit address space
    // and a claimed size near 4 GiB) is reached only if the output gets there.
    static constexpr uint64_t kMostRoom = uint64_t{PTRDIFF_MAX} - 1;

    bool resize(uint64_t size)
    {
        if (size > kMostRoom) return false;
        void* data = std::realloc(mData, static_cast<size_t>(size + 1));
        if (!data) return false;
        mData = static_cast<unsigned char*>(data);
        mSize = size;
        return true;
    }

    unsigned char* mData = nullptr;
    uint64_t mSize = 0;  // bytes of output room, the final zero byte's not counted
    uint64_t mLimit;
};

// Bytes of output room that a deflated entry starts with: as much as its data, or 64 KiB
// if that is more, and it grows from there as inflate fills it. A stored entry's room is
// its whole capacity, which its data bounds.
constexpr uint64_t kFirstInflateRoom = 65536;

// Reads one entry into out and returns the result code; *produced tells how far out is
// filled. The entry's data is handed over at once, straight from the archive copy, in place
// of 16 KiB chunks: inflate produces the same bytes however its input is split, and `owed`
// keeps the chunked reading's account of compressed bytes still to come, so that data
// running out ends the entry exactly as it would there (past the end if a chunk was still
// owed, else an inflate error). Stops when the deflate stream ends, when the entry's
// uncompressed size has been produced, or (stored) when its input is used up. Output room
// that runs out below out's limit is grown; a growth that fails, or inflate running out of
// memory, ends the entry with kZipNoMemory.
int readEntry(const ZipArchive& zip, const CentralRecord& record, uint64_t dataStart, RawInflater* inflater,
              EntryOutput& out, uint64_t* produced)
{
    const uint64_t present = dataStart < zip.size ? zip.size - dataStart : 0;
    const auto readable = static_cast<uint32_t>(std::min<uint64_t>(record.compressedSize, present));
    uint64_t owed = record.compressedSize;
    bool handedOver = false;
    const unsigned char* input = nullptr;
    uint32_t inputLeft = 0;
    uint32_t uncompressedLeft = record.uncompressedSize;
    // Inflate filled its room in the last call, so it may hold output of input it has
    // already taken: the input running out ends the entry only once that is out.
    bool roomFilled = false;
    *produced = 0;
    while (uncompressedLeft > 0) {
        if (inputLeft == 0 && owed > 0 && !roomFilled) {
            if (handedOver || readable == 0) return kZipPastEnd;
            input = zip.bytes.get() + dataStart;
            inputLeft = readable;
            const uint64_t chunksRead = (uint64_t{readable} + kInputChunk - 1) / kInputChunk;
            owed -= std::min(owed, chunksRead * kInputChunk);
            handedOver = true;
        }
        if (*produced == out.size() && out.size() < out.limit() && !out.grow()) return kZipNoMemory;
        const auto space =
            static_cast<uint32_t>(std::min<uint64_t>(uncompressedLeft, out.size() - *produced));
        uint32_t made = 0;
        bool ended = false;
        if (inflater) {
            z_stream& stream = inflater->stream();
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = inputLeft;
            stream.next_out = out.data() + *produced;
            stream.avail_out = space;
            const int rc = inflate(&stream, Z_SYNC_FLUSH);
            made = space - stream.avail_out;
            input = stream.next_in;
            inputLeft = stream.avail_in;
            *produced += made;
            roomFilled = stream.avail_out == 0;
            if (rc == Z_BUF_ERROR && inputLeft == 0 && owed > 0) return kZipPastEnd;
            if (rc == Z_MEM_ERROR) return kZipNoMemory;  // its window, made at the first output
            if (rc != Z_OK && rc != Z_STREAM_END) return kZipInflateError;
            ended = rc == Z_STREAM_END;
        } else {
            made = std::min(inputLeft, space);
            if (made) std::memcpy(out.data() + *produced, input, made);
            input += made;
            inputLeft -= made;
            *produced += made;
            ended = inputLeft == 0 && owed == 0;
        }
        uncompressedLeft -= made;
        if (ended) break;
    }
    return kZipOk;
}

}  // namespace

namespace {

// Opens the archive of the `size` bytes at the start of bytes, which the new record takes
// over.
int openArchive(std::unique_ptr<unsigned char[]> bytes, uint32_t size, ZipArchive** handle)
{
    std::unique_ptr<ZipArchive> zip(new (std::nothrow) ZipArchive);
    if (!zip) return kZipNoMemory;
    zip->bytes = std::move(bytes);
    zip->size = size;

    const int64_t end = findEndRecord(*zip);
    if (end < 0) return kZipDamaged;
    const auto endAt = static_cast<uint64_t>(end);
    const uint32_t disk = zip->readLE(endAt + 4, 2);
    const uint32_t centralDisk = zip->readLE(endAt + 6, 2);
    const uint32_t onThisDisk = zip->readLE(endAt + 8, 2);
    const uint32_t total = zip->readLE(endAt + 10, 2);
    if (disk != 0 || centralDisk != 0 || onThisDisk != total) return kZipUnsupported;
    zip->entryCount = onThisDisk;

    const uint64_t centralEnd = uint64_t{zip->readLE(endAt + 16, 4)} + zip->readLE(endAt + 12, 4);
    if (endAt < centralEnd) return kZipDamaged;
    zip->bytesBefore = static_cast<uint32_t>(endAt - centralEnd);
    zip->centralOffset = zip->readLE(endAt + 16, 4);
    // Bytes in front of the archive proper are never an entry's data, so they earn no output.
    zip->outputBudget = zipOutputBudget(size - zip->bytesBefore, zip->entryCount);

    OpenHandles& registry = openHandles();
    try {
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.handles.insert(zip.get());
    } catch (const std::bad_alloc&) {
        return kZipNoMemory;
    }
    *handle = zip.release();
    return kZipOk;
}

}  // namespace

int zipOpenFromMemory(const unsigned char* bytes, uint32_t size, ZipArchive** handle)
{
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!copy) return kZipNoMemory;
    if (size) std::memcpy(copy.get(), bytes, size);
    return openArchive(std::move(copy), size, handle);
}

int zipOpenFromBase64(const char* text, ZipArchive** handle)
{
    // Decoded straight into the buffer that the archive keeps: no filtered copy of the
    // text, no second copy of the archive.
    const size_t length = text ? std::strlen(text) : 0;
    if (length > UINT32_MAX) throw std::bad_alloc();
    const auto characters = static_cast<uint32_t>(length);
    std::unique_ptr<unsigned char[]> bytes = base64DecodingBuffer(characters);
    const uint32_t size = text ? base64DecodeInto(text, characters, bytes.get()) : 0;
    return openArchive(std::move(bytes), size, handle);
}

int zipLocateEntry(ZipArchive* zip, int32_t* index)
{
    if (!isOpen(zip)) return kZipBadHandle;
    if (*index == -1) {
        *index = static_cast<int32_t>(zip->entryCount);
        return kZipOk;
    }
    zip->current.number = -1;
    if (*index < 0 || zip->entryCount == 0) return kZipNoEntry;
    WalkPoint point;
    if (int rc = walkTo(*zip, *index, point)) return rc;
    const uint64_t nameAt = uint64_t{zip->bytesBefore} + point.position + kCentralFixedSize;
    if (!zip->within(nameAt, std::min<uint64_t>(kNameCheckedBytes, point.record.nameLength)))
        return kZipDamaged;
    if (point.record.method != kStored && point.record.method != kDeflated) return kZipUnsupported;
    zip->current = point;
    return kZipOk;
}

uint64_t zipRecordsRead(const ZipArchive* zip) { return isOpen(zip) ? zip->recordsRead : 0; }

int zipExtractCurrent(ZipArchive* zip, char** out)
{
    if (!isOpen(zip) || zip->current.number < 0) return kZipBadHandle;
    const CentralRecord record = zip->current.record;
    const int64_t entry = zip->current.number;
    zip->current.number = -1;  // whatever happens below, no entry stays positioned

    const uint64_t extraLengthAt =
        uint64_t{zip->bytesBefore} + record.localHeaderOffset + kLocalExtraLengthOffset;
    if (!zip->within(extraLengthAt, 2)) return kZipPastEnd;
    const uint64_t dataStart = extraLengthAt + 2 + record.nameLength + zip->readLE(extraLengthAt, 2);

    RawInflater inflater;
    const bool deflated = record.method == kDeflated;
    if (deflated && !inflater.start()) return kZipNoMemory;

    const uint64_t present = dataStart < zip->size ? zip->size - dataStart : 0;
    const uint64_t capacity =
        zipEntryCapacity(deflated, record.compressedSize, record.uncompressedSize, present);
    if (zip->outputSoFar + capacity + 1 > zip->outputBudget) return kZipDamaged;
    const uint64_t readable = std::min<uint64_t>(record.compressedSize, present);
    try {
        if (!zip->extracted.claim(dataStart, readable, entry)) return kZipDamaged;
    } catch (const std::bad_alloc&) {
        return kZipNoMemory;
    }
    // The budget counts the whole capacity, so that which entries are extracted does not
    // depend on what their data turns out to produce; the memory follows the output.
    EntryOutput output(capacity);
    if (!output.start(deflated ? std::max(readable, kFirstInflateRoom) : capacity)) return kZipNoMemory;
    zip->outputSoFar += capacity + 1;

    uint64_t produced = 0;
    const int rc = readEntry(*zip, record, dataStart, deflated ? &inflater : nullptr, output, &produced);
    // Room that failed to grow leaves the entry as a buffer that could not be allocated does.
    if (rc != kZipNoMemory) *out = output.release(produced);
    return rc;
}

int zipCloseCurrent(ZipArchive* zip)
{
    if (!isOpen(zip)) return kZipBadHandle;
    zip->current.number = -1;
    return kZipOk;
}

int zipClose(ZipArchive* zip)
{
    OpenHandles& registry = openHandles();
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (registry.handles.erase(zip) == 0) return kZipBadHandle;
    }
    delete zip;
    return kZipOk;
}
