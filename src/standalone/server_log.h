// The server logs through the library's debug module, with its macros
// (MORVANE_LOG, MORVANE_FUNCTION_SCOPE); the label is "remote", since the
// server starts the module before the library does.
#pragma once

#include "base/log.h"
