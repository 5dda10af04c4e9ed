#pragma once

#include <xercesc/framework/MemoryManager.hpp>

// The Xerces-C memory manager of one parser (DOM or event-driven): it allocates through
// operator new, as Xerces-C's default manager does (a failure throws
// OutOfMemoryException), and keeps the blocks not yet given back, which it frees when it
// is destroyed.
//
// When an allocation fails, Xerces-C leaves blocks behind on purpose (a parse keeps its
// reader stack as it was) or by accident (its parser constructors do not unwind); with
// this manager they go with the parser. It must outlive everything made through it, and
// is used by one thread.
class ParseMemoryManager : public xercesc::MemoryManager {
public:
    ParseMemoryManager() = default;
    ~ParseMemoryManager() override;
    ParseMemoryManager(const ParseMemoryManager&) = delete;
    ParseMemoryManager& operator=(const ParseMemoryManager&) = delete;

    void* allocate(XMLSize_t size) override;
    void deallocate(void* block) override;
    // Exception texts may outlive the parser: they come from the platform's manager.
    xercesc::MemoryManager* getExceptionMemoryManager() override;

private:
    // In front of every block: the links of the list of blocks held.
    struct Link {
        Link* previous;
        Link* next;
    };
    Link mHeld{&mHeld, &mHeld};
};
