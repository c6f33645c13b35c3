#pragma once

// Marks the classes and functions that the OBD library exports; everything
// else stays hidden inside the shared library.
#if defined(_WIN32)
#if defined(OBD_BUILDING_LIBRARY)
#define OBD_EXPORT __declspec(dllexport)
#else
#define OBD_EXPORT __declspec(dllimport)
#endif
#else
#define OBD_EXPORT __attribute__((visibility("default")))
#endif
