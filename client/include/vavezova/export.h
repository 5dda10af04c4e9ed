#pragma once

// VAVEZOVA_API marks the classes that the shared library exports; everything else in it
// is hidden from the host.
#if defined(_WIN32)
#  if defined(VAVEZOVA_BUILDING)
#    define VAVEZOVA_API __declspec(dllexport)
#  else
#    define VAVEZOVA_API __declspec(dllimport)
#  endif
#else
#  define VAVEZOVA_API __attribute__((visibility("default")))
#endif
