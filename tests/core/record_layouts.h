/* The sizes and member offsets of the public records as one compiler sees
 * them: record_layouts_c.c fills the table with the C compiler's values. */
#ifndef MORVANE_TESTS_RECORD_LAYOUTS_H
#define MORVANE_TESTS_RECORD_LAYOUTS_H

#include <stddef.h>

#include "morvane/morvane-calibration.h"
#include "morvane/morvane-config.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-debug.h"
#include "morvane/morvane-device.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-event.h"
#include "morvane/morvane-export.h"
#include "morvane/morvane-fonts.h"
#include "morvane/morvane-graphics.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-input.h"
#include "morvane/morvane-list.h"
#include "morvane/morvane-maintenance.h"
#include "morvane/morvane-ordavis.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-regions.h"
#include "morvane/morvane-remote-client.h"
#include "morvane/morvane-serial.h"
#include "morvane/morvane-status.h"
#include "morvane/morvane-trace.h"
#include "morvane/morvane-types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct morvane_layout_entry {
    const char *name; /* "record" for its size, "record.member" for an offset */
    size_t value;
} morvane_layout_entry;

extern const morvane_layout_entry morvane_c_record_layouts[];
extern const size_t morvane_c_record_layout_count;

#ifdef __cplusplus
}
#endif

#endif
