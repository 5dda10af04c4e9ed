#pragma once

#include <memory>

// Hands a new object to a call that takes it over once it returns (add to a list, insert
// into a map); when the call throws (out of memory), the object is deleted instead of
// lost. A null object is handed over as null.
template <class Object, class Take>
void handOver(Object* object, Take take)
{
    std::unique_ptr<Object> held(object);
    take(object);
    held.release();
}
