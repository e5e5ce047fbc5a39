/* Display presets, clearing the screen and restoring the default regions. */
#ifndef MORVANE_PRESETS_H
#define MORVANE_PRESETS_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

MORVANE_EXTERN_C_END

#endif
