/** @file
 * Display presets, clearing the screen and restoring the default regions.
 *
 * The two presets put a pad with stored screens into a ready state: screens
 * and regions back to the factory state, the time-outs of the first two
 * screens, regions 3 and 4 on the signature screen, the output
 * configuration, the card output format of a changeable card reader, and
 * pen run mode at the end. A pad without screens, or without the
 * coordinate modes they need, is left untouched. */
#ifndef MORVANE_PRESETS_H
#define MORVANE_PRESETS_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/* The constants the two presets differ in. */
#define MORVANE_ORDAVIS_NEXT_SCREEN 2
#define MORVANE_ORDAVIS_SIGNATURE_TIMEOUT 0
#define MORVANE_ORDAVIS_OUTPUT_REPORT 0x40000002UL
#define MORVANE_ORDAVIS_MAG_CARD_OUTPUT 1 /* MORVANE_MAG_CARD_OEM_FORMAT */

#define MORVANE_BRISQUEL_NEXT_SCREEN 3
#define MORVANE_BRISQUEL_SIGNATURE_TIMEOUT 15
#define MORVANE_BRISQUEL_OUTPUT_REPORT 0x40010000UL
#define MORVANE_BRISQUEL_MAG_CARD_OUTPUT 12 /* keyboard output with preamble */

/* `commit_changes` non-zero stores the new configuration on the pad as its
 * default. MORVANE_CODE_ERROR when a step failed (the last-error text is
 * that of the first failure); every step is still tried. A pad that does
 * not qualify is left untouched and the call succeeds. */
MORVANE_API morvane_error_code morvane_set_ordavis_mode(morvane_device *device,
                                                        uint8_t commit_changes);
MORVANE_API morvane_error_code morvane_set_brisquel_mode(morvane_device *device,
                                                         uint8_t commit_changes);

/* Makes the active screen active again or, on a pad without screens, shows
 * and hides a full-screen container in the last legacy region slot. */
MORVANE_API morvane_error_code morvane_clear_screen(morvane_device *device);

/* Discards the pad's pending screen and region changes or, where that is
 * not possible, writes the pad's default legacy regions back into slots 2
 * and up that differ from them (slot 1 is never written). */
MORVANE_API morvane_error_code morvane_restore_default_regions(morvane_device *device);

MORVANE_EXTERN_C_END

#endif
