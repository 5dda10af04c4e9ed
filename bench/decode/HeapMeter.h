#pragma once

#include <cstddef>
#include <string>

// The heap figures of the decoding benchmark, where its build counts them.
//
// decode_bench is built without the counting allocation hooks: their header and atomic
// counts on every allocation would weigh on the times of the paths that allocate most,
// and not at all on the bare scan they are compared with. decode_heap_bench is the same
// benchmark with the hooks; it gives the heap figures, and its times are not the ones to
// quote.
namespace heap_meter {

// Whether this build counts the heap; the others give 0 when it does not.
bool counts();
// Bytes held now through the allocation functions.
std::size_t inUse();
// Starts a new peak at what is held now.
void resetPeak();
// The highest inUse since the last reset.
std::size_t peak();

// " (peak heap X MB)" where the heap is counted, else nothing.
std::string peakNote();

}  // namespace heap_meter
