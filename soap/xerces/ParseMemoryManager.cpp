/*
 * Serves a parser's allocations with a hidden link in front of each block, which puts the block on
 * a circular list headed by mHeld. Deallocation unlinks a block in constant time, and destruction
 * frees whatever is still listed.
 */
#include "soap/xerces/ParseMemoryManager.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <new>

using namespace xercesc;

namespace {

// The link in front of a block, kept to the strictest fundamental alignment.
constexpr std::size_t kLinkSpace = alignof(std::max_align_t);

}  // namespace

// Ends because deallocate unlinks the first block each time, until mHeld points to itself again.
ParseMemoryManager::~ParseMemoryManager()
{
    while (mHeld.next != &mHeld) deallocate(reinterpret_cast<unsigned char*>(mHeld.next) + kLinkSpace);
}

void* ParseMemoryManager::allocate(XMLSize_t size)
{
    static_assert(sizeof(Link) <= kLinkSpace, "the link fits in front of the block");
    // Without this, a size near the maximum would wrap and yield a block smaller than asked for.
    if (size > static_cast<XMLSize_t>(-1) - kLinkSpace) throw OutOfMemoryException();
    void* raw = nullptr;
    try {
        raw = ::operator new(size + kLinkSpace);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryException();
    }
    Link* link = static_cast<Link*>(raw);
    link->previous = &mHeld;
    link->next = mHeld.next;
    mHeld.next->previous = link;
    mHeld.next = link;
    return static_cast<unsigned char*>(raw) + kLinkSpace;
}

void ParseMemoryManager::deallocate(void* block)
{
    if (!block) return;
    // Steps back over the same kLinkSpace that allocate added, so only its own pointers fit here.
    Link* link = reinterpret_cast<Link*>(static_cast<unsigned char*>(block) - kLinkSpace);
    link->previous->next = link->next;
    link->next->previous = link->previous;
    ::operator delete(link);
}

MemoryManager* ParseMemoryManager::getExceptionMemoryManager() { return XMLPlatformUtils::fgMemoryManager; }
