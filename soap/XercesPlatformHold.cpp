/*
 * Ties one Xerces-C initialisation to an object's lifetime, with constructor and destructor taking
 * the same mutex. A caller has to ask isUp() before using the library, since an XMLException is
 * only printed here.
 */
#include "soap/XercesPlatformHold.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <mutex>

using namespace xercesc;

namespace {

// Xerces-C counts nested initialisations, but neither step may run beside another.
std::mutex& platformMutex()
{
    // Built on first use, which C++ makes thread-safe, so a hold made during static initialisation
    // finds it ready.
    static std::mutex mutex;
    return mutex;
}

} // namespace

XercesPlatformHold::XercesPlatformHold()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale);
    } catch (const XMLException& e) {
        std::fprintf(stderr, "Error during Xerces-c Initialization.\n");
        char* message = XMLString::transcode(e.getMessage());
        std::fprintf(stderr, "  Exception message:%s\n", message ? message : "");
        XMLString::release(&message);
        // The flag starts out true, so this is the one place that records failure.
        mUp = false;
    }
}

XercesPlatformHold::~XercesPlatformHold()
{
    std::lock_guard<std::mutex> lock(platformMutex());
    XMLPlatformUtils::Terminate();
}
