#pragma once

#include <cstddef>

#include <malloc.h>

namespace test_support {

// The bytes that the C library reserved for a block from malloc, at least its asked size.
inline std::size_t heapBlockSize(void* block)
{
#if defined(_WIN32)
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

}  // namespace test_support
