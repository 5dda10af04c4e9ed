#include "support/AllocationExemption.h"

namespace test_support {
namespace {

// Constant-initialised, so reading it never allocates, even from inside operator new.
thread_local int tDepth = 0;

}  // namespace

AllocationExemption::AllocationExemption() { ++tDepth; }
AllocationExemption::~AllocationExemption() { --tDepth; }
bool AllocationExemption::active() { return tDepth != 0; }

}  // namespace test_support
