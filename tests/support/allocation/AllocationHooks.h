#pragma once

// Counting allocation hooks with an "the n-th allocation fails" countdown.
//
// Linking this library replaces the program's global operator new and delete and, in
// builds without a sanitizer, malloc, calloc and realloc: a program that links it gets
// them for every allocation of the process, so it belongs only in a test or benchmark of
// its own. Xerces-C's default memory manager allocates through operator new, so its
// allocations are counted (and fail) too. Allocations of a thread inside an
// AllocationExemption are neither counted nor failed. Every function may be called from
// any thread.

#include "support/AllocationExemption.h"

#include <cstddef>
#include <cstdint>

namespace test_support {

// Bytes held now through operator new, allocations made inside an exemption left out.
std::size_t heapInUse();
// Starts a new peak at what is held now.
void resetHeapPeak();
// The highest heapInUse since the last reset.
std::size_t heapPeak();

// The largest block asked for by a counted allocation since the last reset: operator new,
// and the malloc family (a realloc's new size) where it is hooked.
std::size_t largestBlock();
void resetLargestBlock();

// Allocations counted so far: operator new, and the malloc family where it is hooked.
std::uint64_t allocationCount();

// Makes the n-th counted allocation from now fail, once: operator new throws
// std::bad_alloc, malloc, calloc and realloc return null. n = 0 disarms.
void failNthAllocation(std::uint64_t n);
// Whether the allocation chosen by the last failNthAllocation has failed.
bool allocationFailed();

// Whether malloc, calloc and realloc are hooked. Not under a sanitizer: its runtime owns
// malloc, and a program that took malloc over would bypass its checks.
bool mallocIsHooked();

}  // namespace test_support
