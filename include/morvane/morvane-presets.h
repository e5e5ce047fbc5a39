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

/** @name Constants of the two presets
 * The values morvane_set_ordavis_mode and morvane_set_brisquel_mode write.
 * @{ */
/** Screen shown next (Ordavis). */
#define MORVANE_ORDAVIS_NEXT_SCREEN 2
/** Signature time-out (Ordavis). */
#define MORVANE_ORDAVIS_SIGNATURE_TIMEOUT 0
/** Output report configuration (Ordavis). */
#define MORVANE_ORDAVIS_OUTPUT_REPORT 0x40000002UL
/** Magnetic-card output: MORVANE_MAG_CARD_OEM_FORMAT (Ordavis). */
#define MORVANE_ORDAVIS_MAG_CARD_OUTPUT 1

/** Screen shown next (Brisquel). */
#define MORVANE_BRISQUEL_NEXT_SCREEN 3
/** Signature time-out (Brisquel). */
#define MORVANE_BRISQUEL_SIGNATURE_TIMEOUT 15
/** Output report configuration (Brisquel). */
#define MORVANE_BRISQUEL_OUTPUT_REPORT 0x40010000UL
/** Magnetic-card output: keyboard output with preamble (Brisquel). */
#define MORVANE_BRISQUEL_MAG_CARD_OUTPUT 12
/** @} */

/** Configures the pad for the Ordavis preset. Every step is tried even
 * when one fails; blocks until the pad has answered each. A pad that does
 * not qualify is left untouched and the call succeeds.
 * @param device the open record
 * @param commit_changes non-zero stores the new configuration on the pad as
 * its default
 * @return 1; 0 when a step failed (the last-error text is that of the first
 * failure) */
MORVANE_API morvane_error_code morvane_set_ordavis_mode(morvane_device *device,
                                                        uint8_t commit_changes);
/** As morvane_set_ordavis_mode, with the Brisquel constants; blocks until
 * the pad has answered each step.
 * @param device the open record
 * @param commit_changes non-zero stores the new configuration on the pad as
 * its default
 * @return 1; 0 when a step failed (the last-error text is that of the first
 * failure) */
MORVANE_API morvane_error_code morvane_set_brisquel_mode(morvane_device *device,
                                                         uint8_t commit_changes);

/** Makes the active screen active again or, on a pad without screens, shows
 * and hides a full-screen container in the last legacy region slot. Blocks
 * until the pad has answered each step.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_clear_screen(morvane_device *device);

/** Discards the pad's pending screen and region changes or, where that is
 * not possible, writes the pad's default legacy regions back into slots 2
 * and up that differ from them (slot 1 is never written). Blocks until the
 * pad has answered each step.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_restore_default_regions(morvane_device *device);

MORVANE_EXTERN_C_END

#endif
