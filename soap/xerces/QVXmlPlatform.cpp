#include <vavezova/QVXmlPlatform.h>

#include "platform/platform.h"
#include "soap/xerces/XercesPlatformHold.h"

struct QVXmlPlatform::Hold {
    XercesPlatformHold platform;

    // Bringing the platform up may throw (out of memory), on a thread that may not have
    // thrown before.
    static Hold* make()
    {
        platform::prepareExceptionsInThisThread();
        return new Hold;
    }
};

QVXmlPlatform::QVXmlPlatform() : mHold(Hold::make()) {}

QVXmlPlatform::~QVXmlPlatform() { delete mHold; }

bool QVXmlPlatform::isUp() const { return mHold->platform.isUp(); }
