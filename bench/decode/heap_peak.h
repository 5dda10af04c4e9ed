#pragma once

#include <cstddef>

// Heap accounting of this program: every operator new and delete is counted, Xerces-C's
// memory manager included (it allocates through operator new).

// Bytes held now.
size_t heapInUse();
// Starts a new peak at what is held now.
void resetHeapPeak();
// The highest count since the last reset.
size_t heapPeak();
