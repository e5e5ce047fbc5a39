// Library-internal objects that a program linked against the Windows DLL
// (the pad server) uses directly: exported from the DLL there; plain
// internal symbols on every other build.
#pragma once

#include "morvane/morvane-export.h"

#if defined(_WIN32)
#define MORVANE_INTERNAL_API MORVANE_API
#else
#define MORVANE_INTERNAL_API
#endif
