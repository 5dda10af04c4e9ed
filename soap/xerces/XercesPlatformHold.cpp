/*
 * Ties Xerces-C start-up and shutdown to an object's lifetime, with one mutex shared by all holds
 * around both steps.
 */
#include "soap/xerces/XercesPlatformHold.h"

#include "soap/xerces/XmlParseErrors.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <mutex>

using namespace xercesc;

namespace {

// Xerces-C counts nested initialisations, but neither step may run beside another.
std::mutex& platformMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

XercesPlatformHold::XercesPlatformHold()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    // Only XMLException is caught, leaving a finished object whose destructor will run; anything
    // else leaves the constructor, so Terminate is not called for it, though the lock is still
    // released.
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
    } catch (const XMLException& e) {
        std::fprintf(stderr, "Error during Xerces-c Initialization.\n");
        writeTranscoded("  Exception message:%s\n", e.getMessage());
        mUp = false;
    }
}

XercesPlatformHold::~XercesPlatformHold()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    XMLPlatformUtils::Terminate();
}
