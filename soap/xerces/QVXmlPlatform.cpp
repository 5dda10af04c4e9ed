#include <vavezova/QVXmlPlatform.h>

#include "soap/xerces/XercesPlatformHold.h"

struct QVXmlPlatform::Hold {
    XercesPlatformHold platform;
};

QVXmlPlatform::QVXmlPlatform() : mHold(new Hold) {}

QVXmlPlatform::~QVXmlPlatform() { delete mHold; }

bool QVXmlPlatform::isUp() const { return mHold->platform.isUp(); }
