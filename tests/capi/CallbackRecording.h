#pragma once

// The C interface's response function for the tests: records each call in the
// RecordingListener that the context points to.

#include "support/RecordingListener.h"

#include <vavezova/vavezova_c.h>

namespace test_support {

inline void VAVEZOVA_CALL recordResponse(void* context, int id, const char* response)
{
    static_cast<RecordingListener*>(context)->onResponse(id, const_cast<char*>(response));
}

}  // namespace test_support
