#pragma once

// VAVEZOVA_API marks the classes that the shared library exports; everything else in it
// is hidden from the host. On Windows the DLL exports them and a host imports them;
// VAVEZOVA_STATIC is for programs that link the library's objects themselves (its tests).
#if defined(_WIN32)
#  if defined(VAVEZOVA_BUILDING)
#    define VAVEZOVA_API __declspec(dllexport)
#  elif defined(VAVEZOVA_STATIC)
#    define VAVEZOVA_API
#  else
#    define VAVEZOVA_API __declspec(dllimport)
#  endif
#else
#  define VAVEZOVA_API __attribute__((visibility("default")))
#endif
