/*
 * Gives zeros and an empty note, so callers need no conditional compilation.
 */
#include "HeapMeter.h"

namespace heap_meter {

bool counts() { return false; }
std::size_t inUse() { return 0; }
void resetPeak() {}
std::size_t peak() { return 0; }
std::string peakNote() { return std::string(); }

}  // namespace heap_meter
