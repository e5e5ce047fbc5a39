/* Device regions, screens and resources stored on the pad. */
#ifndef MORVANE_CONTENT_H
#define MORVANE_CONTENT_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

MORVANE_EXTERN_C_END

#endif
