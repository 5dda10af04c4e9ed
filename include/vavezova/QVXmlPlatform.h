#pragma once

#include <vavezova/export.h>

// Keeps the library's XML platform (its Xerces-C) up while it lives.
//
// Without a hold, every decoding call brings the platform up and takes it down again,
// which costs far more than decoding a small response. A host that makes one hold before
// it starts decoding, on any thread, and destroys it after the last decode, saves that work
// on every call. Holds may be made and destroyed on several threads at once, and may nest;
// the platform goes down when the last hold and the last call have ended.
//
// This is the library's own Xerces-C: on Windows it is sealed inside vavezova.dll, so a
// host's own XMLPlatformUtils::Initialize would reach another copy and change nothing.
// Decoding also survives running out of memory only while a hold keeps the platform up
// (Xerces-C 3.2 cannot survive a failed allocation inside its own start or end).
//
// The constructor throws std::bad_alloc, or Xerces-C's OutOfMemoryException, when memory
// runs out while the platform comes up; a platform that fails to start for another reason
// is described on standard error and the hold is made all the same (isUp() false).
class VAVEZOVA_API QVXmlPlatform {
public:
    QVXmlPlatform();
    ~QVXmlPlatform();
    QVXmlPlatform(const QVXmlPlatform&) = delete;
    QVXmlPlatform& operator=(const QVXmlPlatform&) = delete;

    // Whether the platform came up.
    bool isUp() const;

private:
    struct Hold;
    Hold* mHold;
};
