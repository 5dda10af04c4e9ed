#pragma once

// What every C function of the library shares: the C view of a decoded object, and the
// guards that keep C++ exceptions from leaving a C call.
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

// Runs work and gives its result; when an exception leaves it, outOfMemory for running out
// of memory and failure for any other, so that no exception reaches the host's C code
// (such as std::length_error for a text past the string size limit of a 32-bit process).
// The calling thread (a host's, which may never have thrown) gets its exception state
// first, which mingw-w64 would otherwise allocate at the throw, ending the process when
// memory is gone.
template <typename Result, typename Work>
Result guarded(Result outOfMemory, Result failure, Work work)
{
    platform::prepareExceptionsInThisThread();
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (const xercesc::OutOfMemoryException&) {
        return outOfMemory;
    } catch (...) {
        return failure;
    }
}

// work's status, or VAVEZOVA_OUT_OF_MEMORY or VAVEZOVA_FAILED when an exception left it.
template <typename Work>
int guardedStatus(Work work)
{
    return guarded<int>(VAVEZOVA_OUT_OF_MEMORY, VAVEZOVA_FAILED, work);
}

// work's result, or failure (null, 0) when an exception left it.
template <typename Result, typename Work>
Result guardedOr(Result failure, Work work)
{
    return guarded(failure, failure, work);
}

// work, for a function that gives nothing: an exception that leaves it ends it.
template <typename Work>
void guardedVoid(Work work)
{
    guarded(false, false, [&work] {
        work();
        return true;
    });
}
