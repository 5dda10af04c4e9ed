#pragma once

// What a test program learns from where it runs: the variables its servers set, and the
// TLS back end of the libcurl it loads.

#include <cstdlib>
#include <string>

namespace test_support {

// The Windows build's libcurl speaks TLS through Schannel, the Linux one through OpenSSL.
#if defined(_WIN32)
const bool kSchannel = true;
#else
const bool kSchannel = false;
#endif

// The value of the environment variable name; empty when it or name is unset.
inline std::string environment(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? value : "";
}

}  // namespace test_support
