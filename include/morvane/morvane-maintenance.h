/* Firmware download, serial and error-table writes, second-generation maintenance and simulated pen input. */
#ifndef MORVANE_MAINTENANCE_H
#define MORVANE_MAINTENANCE_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

MORVANE_EXTERN_C_END

#endif
