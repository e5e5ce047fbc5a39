/** @file
 * The result code of every library and driver operation, and the record
 * names every family header refers to. */
#ifndef MORVANE_TYPES_H
#define MORVANE_TYPES_H

#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/** The result code of every library and driver operation. */
#ifdef __cplusplus
typedef enum morvane_error_code : int {
#else
typedef enum morvane_error_code {
#endif
    MORVANE_CODE_ERROR = 0,
    MORVANE_CODE_SUCCESS = 1
} morvane_error_code;

typedef struct morvane_device morvane_device;
typedef struct morvane_device_driver morvane_device_driver;

MORVANE_EXTERN_C_END

#endif
