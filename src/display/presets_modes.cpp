// The ordavis and brisquel presets: one sequence, two sets of constants.
#include "base/log.h"
#include "display/presets.h"
#include "morvane/morvane-config.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-status.h"

namespace {

using morvane::presets::StepOutcome;

// The values that tell one preset from the other. run_preset runs the same steps for both and only
// reads these.
struct PresetConstants {
    uint8_t next_screen;        // after the splash time-out, and of regions 3 and 4
    uint8_t signature_timeout;  // of the signature screen (the only screen without display)
    // This value is written as is into the output configuration.
    unsigned long output_report;
    // It is applied only when the pad's card reader has bit 0x80 set.
    morvane_mag_card_output mag_card_output;
};

constexpr PresetConstants kOrdavis{
    MORVANE_ORDAVIS_NEXT_SCREEN, MORVANE_ORDAVIS_SIGNATURE_TIMEOUT, MORVANE_ORDAVIS_OUTPUT_REPORT,
    static_cast<morvane_mag_card_output>(MORVANE_ORDAVIS_MAG_CARD_OUTPUT)};
constexpr PresetConstants kBrisquel{
    MORVANE_BRISQUEL_NEXT_SCREEN, MORVANE_BRISQUEL_SIGNATURE_TIMEOUT,
    MORVANE_BRISQUEL_OUTPUT_REPORT,
    static_cast<morvane_mag_card_output>(MORVANE_BRISQUEL_MAG_CARD_OUTPUT)};

constexpr uint8_t kSplashScreen = 1;
constexpr uint8_t kSignatureRegions[] = {3, 4};
// The bit of mag_reader_id that marks a card reader whose output can be changed.
constexpr unsigned kChangeableCardReader = 0x80;

bool qualifies(const morvane_hid_capabilities &capabilities) {
    const uint8_t modes = capabilities.coordinate_modes;
    // Bit 2 or bit 3 qualifies on its own; otherwise bits 0 and 1 must both be set. So modes 3, 4
    // and 8 pass, while 1 or 2 alone fail.
    const bool coordinates = (modes & 4) != 0 || (modes & 8) != 0 || (modes & 3) == 3;
    // The pad must also support screen resources. A pad that fails either test is left untouched
    // by run_preset.
    return coordinates && capabilities.supports_screens_resources != 0;
}

// Screens 1 (splash) and 2 (signature), read in a row: the pad moves its
// screen index on after each read. A screen whose read failed is not
// written back.
void adjust_screens(morvane_device *device, const PresetConstants &preset, StepOutcome &steps) {
    morvane_hid_feature_screen splash = morvane_get_screen(device);
    morvane_hid_feature_screen signature = morvane_get_screen(device);
    // A report id of 0 marks a failed read. Both reads are noted before anything is changed or
    // written.
    const bool have_splash = steps.note(splash.report_id != 0);
    const bool have_signature = steps.note(signature.report_id != 0);
    if (have_splash)
        splash.timeout_screen_next = preset.next_screen;
    if (have_signature) {
        signature.timeout = preset.signature_timeout;
        signature.timeout_screen_next = preset.next_screen;
        // Regions 3 and 4 of the signature screen both lead to next_screen. An existing entry is
        // updated and a missing one is appended; a list already holding 30 entries fails only that
        // step.
        for (uint8_t region : kSignatureRegions)
            steps.note(morvane_add_region_to_screen(&signature, region, preset.next_screen) == 1);
    }
    // Both screens are written only after both reads, in the order they were read.
    if (have_splash)
        steps.note(morvane_set_screen(device, splash));
    if (have_signature)
        steps.note(morvane_set_screen(device, signature));
}

// A pad without display has one screen; only its time-out changes.
void adjust_only_screen(morvane_device *device, const PresetConstants &preset, StepOutcome &steps) {
    morvane_hid_feature_screen screen = morvane_get_screen(device);
    if (!steps.note(screen.report_id != 0))
        return;
    // The single screen takes the signature time-out. Its next screen is left as the pad had it.
    screen.timeout = preset.signature_timeout;
    steps.note(morvane_set_screen(device, screen));
}

void configure_output(morvane_device *device, const PresetConstants &preset, uint8_t commit_changes,
                      StepOutcome &steps) {
    morvane_hid_feature_output_parameters output;
    // The read fills output. A report_id of 0 afterwards marks a failed read.
    morvane_get_output_configuration_ref(device, &output);
    const bool have_output = steps.note(output.report_id != 0);
    // The fields are set even after a failed read; that record is then never sent, as checked
    // below.
    output.output_report = preset.output_report;
    output.compression = MORVANE_OUTPUT_COMPRESSED_HIRES;
    output.output_mode = REAL_TIME;
    output.packets_per_second = 0;
    // With commit set, the output configuration is also saved as default. The screen commit is
    // sent before that configuration.
    if (commit_changes != 0) {
        output.save_as_default = 1;
        // Stores the screens written before as the pad's default.
        steps.note(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_SAVE_CHANGES));
    }
    // A configuration that could not be read is never sent (it would store
    // zeros, possibly as the default).
    if (have_output)
        steps.note(morvane_set_output_configuration(device, output));
}

void configure_card_reader(morvane_device *device, const PresetConstants &preset,
                           uint8_t commit_changes, StepOutcome &steps) {
    morvane_hid_feature_peripheral_configuration peripheral;
    morvane_get_peripheral_configuration_ref(device, &peripheral);
    // If the read fails, nothing is changed or sent.
    if (!steps.note(peripheral.report_id != 0))
        return;
    peripheral.mag_card_output = preset.mag_card_output;
    if (commit_changes != 0)
        peripheral.save_as_default = 1;
    steps.note(morvane_set_peripheral_configuration(device, peripheral));
}

morvane_error_code run_preset(morvane_device *device, uint8_t commit_changes,
                              const PresetConstants &preset) {
    StepOutcome steps;
    const morvane_hid_capabilities capabilities = morvane_get_capabilities(device);
    // Without capabilities no other step is tried, and the result carries that read's error.
    if (!steps.note(capabilities.report_id != 0))
        return steps.result();
    // A pad that does not qualify returns success without running any step.
    if (!qualifies(capabilities))
        return MORVANE_CODE_SUCCESS;  // left untouched

    // The order is fixed: factory defaults, the splash screen made active and cleared, default
    // regions restored, then the screen index set to 1. That index makes the two reads in
    // adjust_screens return screens 1 and 2.
    steps.note(morvane_set_screen_region_commit(device, MORVANE_SCREEN_REGION_FACTORY_DEFAULTS));
    steps.note(morvane_set_active_screen(device, kSplashScreen));
    steps.note(morvane_clear_screen(device));
    steps.note(morvane_restore_default_regions(device));
    steps.note(morvane_set_screen_idx(device, kSplashScreen));
    // Pads with a display adjust the splash and signature screens. Pads without one adjust their
    // only screen.
    if (capabilities.display_id != MORVANE_DISPLAY_TYPE_NONE)
        adjust_screens(device, preset, steps);
    else
        adjust_only_screen(device, preset, steps);
    // The output and card reader are configured while the pad is in command mode. Pen mode is set
    // last, whatever failed before it.
    steps.note(morvane_set_run_mode(device, MORVANE_RUNMODE_COMMAND));
    configure_output(device, preset, commit_changes, steps);
    steps.note(morvane_set_active_screen(device, kSplashScreen));
    // Only card readers with bit 0x80 set in mag_reader_id get the preset's output.
    if ((static_cast<unsigned>(capabilities.mag_reader_id) & kChangeableCardReader) != 0)
        configure_card_reader(device, preset, commit_changes, steps);
    steps.note(morvane_set_run_mode(device, MORVANE_RUNMODE_PEN));
    // Every step has run by now; the result reports the text of the first step that failed.
    return steps.result();
}

}  // namespace

extern "C" {

// A nonzero commit_changes also stores the screens, the output configuration and the card reader
// as the pad's defaults.
morvane_error_code morvane_set_ordavis_mode(morvane_device *device, uint8_t commit_changes) {
    MORVANE_FUNCTION_SCOPE();
    return run_preset(device, commit_changes, kOrdavis);
}

morvane_error_code morvane_set_brisquel_mode(morvane_device *device, uint8_t commit_changes) {
    MORVANE_FUNCTION_SCOPE();
    return run_preset(device, commit_changes, kBrisquel);
}

}  // extern "C"
