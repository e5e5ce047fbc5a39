/** @file
 * Symbol visibility of the device library. Everything is hidden by default;
 * MORVANE_API marks the public functions and the library-internal ones that
 * drivers, the remote server and the bindings call. */
#ifndef MORVANE_EXPORT_H
#define MORVANE_EXPORT_H

/** @def MORVANE_API
 * Marks a function exported by the library. */
#if defined(_WIN32) && defined(MORVANE_STATIC)
/* Linked from the static archive (the Windows test programs). */
#define MORVANE_API
#elif defined(_WIN32)
#if defined(MORVANE_BUILDING_LIBRARY)
#define MORVANE_API __declspec(dllexport)
#else
#define MORVANE_API __declspec(dllimport)
#endif
#else
#define MORVANE_API __attribute__((visibility("default")))
#endif

/** @def MORVANE_PRINTF
 * Lets the compiler check a printf-style format argument. */
#if defined(__GNUC__)
#define MORVANE_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define MORVANE_PRINTF(fmt_index, first_arg)
#endif

/** @def MORVANE_EXTERN_C_BEGIN
 * Opens C linkage in C++.
 * @def MORVANE_EXTERN_C_END
 * Closes C linkage in C++. */
#ifdef __cplusplus
#define MORVANE_EXTERN_C_BEGIN extern "C" {
#define MORVANE_EXTERN_C_END }
#else
#define MORVANE_EXTERN_C_BEGIN
#define MORVANE_EXTERN_C_END
#endif

#endif
