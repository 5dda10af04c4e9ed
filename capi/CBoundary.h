#pragma once

// What every C function of the library shares: the C view of a decoded object, and the
// guard that keeps C++ exceptions from leaving a C call.
#include <vavezova/vavezova_c.h>

#include "platform/platform.h"

#include <xercesc/util/OutOfMemoryException.hpp>

#include <new>

class QKObject;

// A decoded node is the host object itself; the C type is never defined.
inline const QKObject* fromC(const vavezova_object* object)
{
    return reinterpret_cast<const QKObject*>(object);
}
inline const vavezova_object* toC(const QKObject* object)
{
    return reinterpret_cast<const vavezova_object*>(object);
}

// Runs call, giving failure when memory runs out inside it. The calling thread (a host's,
// which may never have thrown) gets its exception state first, which mingw-w64 would
// otherwise allocate at the throw, ending the process when memory is gone.
template <typename Result, typename Call>
Result orOnOutOfMemory(Result failure, Call call)
{
    platform::prepareExceptionsInThisThread();
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return failure;
    } catch (const xercesc::OutOfMemoryException&) {
        return failure;
    }
}
