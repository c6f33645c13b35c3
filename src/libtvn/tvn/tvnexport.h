#pragma once

// Marks the classes and functions that the bridge library exports; everything
// else stays hidden inside the shared library.
#if defined(_WIN32)
#if defined(TVN_BUILDING_LIBRARY)
#define TVN_EXPORT __declspec(dllexport)
#else
#define TVN_EXPORT __declspec(dllimport)
#endif
#else
#define TVN_EXPORT __attribute__((visibility("default")))
#endif
