/*
 * Pairs Initialize with Terminate over a session's lifetime, one mutex guarding both. The outcome
 * is kept in a flag that callers read through up(), as an XMLException does not leave the
 * constructor.
 */
#include "soap/XmlPlatform.h"

#include "soap/XmlParseErrors.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <mutex>

using namespace xercesc;

namespace {

std::mutex& platformMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

XmlPlatformSession::XmlPlatformSession()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
        // Reached only when Initialize returned; after an exception the flag keeps its initial
        // false.
        mUp = true;
    } catch (const XMLException& e) {
        std::fprintf(stderr, "Error during Xerces-c Initialization.\n");
        writeTranscoded("  Exception message:%s\n", e.getMessage());
    }
}

XmlPlatformSession::~XmlPlatformSession()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    XMLPlatformUtils::Terminate();
}
