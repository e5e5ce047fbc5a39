/** @file
 * Operating configuration reports: power state, device configuration, frequency and amplitude,
 * start-up mode, operating modes, general parameters, output, peripheral and display settings. */
#ifndef MORVANE_CONFIG_H
#define MORVANE_CONFIG_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/** Start-up modes of morvane_set_startup_mode. */
typedef enum morvane_device_acquisition_mode {
    MORVANE_ACQMODE_TOUCH = 0,
    MORVANE_ACQMODE_PEN = 1,
    MORVANE_ACQMODE_AUTOTOUCH = 2,
    MORVANE_ACQMODE_COMMAND = 3
} morvane_device_acquisition_mode;

/** When the pad sends its data. */
typedef enum morvane_output_mode {
    REAL_TIME = 0,
    TRANSMIT_ON_CONFIRM = 1,
    TRANSMIT_ON_HOST_COMMAND = 2
} morvane_output_mode;

/** Resolution and compression of the output. */
typedef enum morvane_compression_mode {
    MORVANE_OUTPUT_UNCOMPRESSED_LORES = 0,
    MORVANE_OUTPUT_COMPRESSED_LORES = 1,
    MORVANE_OUTPUT_UNCOMPRESSED_HIRES = 2,
    MORVANE_OUTPUT_COMPRESSED_HIRES = 3
} morvane_compression_mode;

/** Magnetic-card output, bit values; a configuration holds any combination. */
typedef enum morvane_mag_card_output {
    MORVANE_MAG_CARD_OEM_FORMAT = 1,
    MORVANE_MAG_CARD_KEYBOARD = 4,
    MORVANE_MAG_CARD_KEYBOARD_PREAMBLE = 8
} morvane_mag_card_output;

/** Power states of the sensing chip. */
typedef enum morvane_asic_power_state {
    MORVANE_ASIC_POWER_STATE_NORMAL = 0,
    MORVANE_ASIC_POWER_STATE_POWERDOWN = 1,
    MORVANE_ASIC_POWER_STATE_STANDBY = 2
} morvane_asic_power_state;

/** Power state of the sensing chip, report 21. */
typedef struct morvane_hid_feature_power_state {
    uint8_t report_id;                     ///< 21; 0 when the read failed; ignored on writing
    morvane_asic_power_state power_state;  ///< the power state
} morvane_hid_feature_power_state;

/** Device configuration, report 15. */
typedef struct morvane_hid_feature_device_configure {
    uint8_t report_id;    ///< 15; 0 when the read failed; ignored on writing
    uint8_t device_mode;  ///< device mode, as the pad keeps it
    uint8_t device_id;    ///< device id, as the pad keeps it
} morvane_hid_feature_device_configure;

/** Scan frequency and pen and touch amplitudes, report 20. */
typedef struct morvane_hid_feature_frequency_amplitude {
    uint8_t report_id;        ///< 20; 0 when the read failed; ignored on writing
    uint8_t frequency;        ///< frequency setting
    uint8_t pen_amplitude;    ///< pen amplitude setting
    uint8_t touch_amplitude;  ///< touch amplitude setting
} morvane_hid_feature_frequency_amplitude;

/** Supported and current operating modes, report 40 (read only). */
typedef struct morvane_hid_feature_operating_modes {
    uint8_t report_id;         ///< 40; 0 when the read failed
    uint8_t supported_modes;   ///< the modes the pad supports
    uint8_t reserved;          ///< not on the wire; always 0
    uint8_t acquisition_mode;  ///< current acquisition mode
    uint8_t touch_mode;        ///< current touch mode
    uint8_t pen_mode;          ///< current pen mode
} morvane_hid_feature_operating_modes;

/** General parameters, report 41. Flags are 0 or 1; the other small
 * members keep to their bit widths on the wire (a larger value spills into
 * the next member's bits). */
typedef struct morvane_hid_feature_general_parameters {
    uint8_t report_id;            ///< 41; 0 when the read failed; ignored on writing
    uint8_t xy_output_enable;     ///< flag: the pad sends coordinates
    uint8_t adc_output_enable;    ///< flag: the pad sends converter values (report 3)
    uint8_t map_coordinates;      ///< flag: coordinates are mapped
    uint8_t channel_lock_enable;  ///< flag: the pad stays on one channel
    uint8_t channel_lock_number;  ///< the channel it stays on, 0 to 7
    uint8_t reserved;             ///< reserved, 0 or 1
    uint8_t corner_lower_left;    ///< lower-left corner setting, 0 to 3
    uint8_t corner_upper_left;    ///< upper-left corner setting, 0 to 3
    uint8_t corner_lower_right;   ///< lower-right corner setting, 0 to 3
    uint8_t corner_upper_right;   ///< upper-right corner setting, 0 to 3
    uint16_t samples;             ///< samples setting
    uint8_t filter_frequency;     ///< filter frequency setting
} morvane_hid_feature_general_parameters;

/** Output configuration, report 91: what the pad sends and when. */
typedef struct morvane_hid_feature_output_parameters {
    uint8_t report_id;  ///< 91; 0 when the read failed; ignored on writing
    /** Output-report bits; 32 bits on the wire, sign-extended into the
     * platform's unsigned long on reading. */
    unsigned long output_report;
    morvane_output_mode output_mode;       ///< when the pad sends its data
    morvane_compression_mode compression;  ///< resolution and compression
    uint16_t packets_per_second;           ///< packet rate
    uint8_t save_as_default;               ///< flag: the pad keeps the settings as its default
    uint8_t load_factory_settings;         ///< flag: the pad loads its factory settings
} morvane_hid_feature_output_parameters;

/** Peripheral (magnetic card) configuration, report 92. */
typedef struct morvane_hid_feature_peripheral_configuration {
    uint8_t report_id;                        ///< 92; 0 when the read failed; ignored on writing
    morvane_mag_card_output mag_card_output;  ///< card output, a combination of the bit values
    uint8_t reserved1;                        ///< reserved; carried through
    uint8_t reserved2;                        ///< reserved; carried through
    uint8_t reserved3;                        ///< reserved; carried through
    uint8_t reserved4;                        ///< reserved; carried through
    uint8_t reserved5;                        ///< reserved; carried through
    uint8_t reserved6;                        ///< reserved; carried through
    uint8_t reserved7;                        ///< reserved; carried through
    uint8_t reserved8;                        ///< reserved; carried through
    uint8_t reserved9;                        ///< reserved; carried through
    uint8_t reserved10;                       ///< reserved; carried through
    uint8_t reserved11;                       ///< reserved; carried through
    uint8_t reserved12;                       ///< reserved; carried through
    uint8_t reserved13;                       ///< reserved; carried through
    uint8_t reserved14;                       ///< reserved; carried through
    uint8_t save_as_default;                  ///< flag: the pad keeps the settings as its default
    uint8_t load_factory_settings;            ///< flag: the pad loads its factory settings
} morvane_hid_feature_peripheral_configuration;

/** Display settings, report 102. */
typedef struct morvane_hid_feature_display_settings {
    uint8_t report_id;    ///< 102; 0 when the read failed; ignored on writing
    uint8_t brightness;   ///< brightness level
    uint8_t contrast;     ///< contrast level
    uint8_t red;          ///< red setting
    uint8_t green;        ///< green setting
    uint8_t blue;         ///< blue setting
    uint8_t set_command;  ///< set command, as the pad takes it
} morvane_hid_feature_display_settings;

/** Reads the power state (report 21) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_power_state morvane_get_power_state(morvane_device *device);
/** Prints the members of the power state (report 21) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_power_state(morvane_hid_feature_power_state *report);
/** Writes the power state (report 21) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_power_state(morvane_device *device,
                                                       morvane_hid_feature_power_state report);

/** Reads the device configure (report 15) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_device_configure
morvane_get_device_configure(morvane_device *device);
/** As morvane_get_device_configure, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_device_configure_ref(morvane_device *device,
                                                  morvane_hid_feature_device_configure *report);
/** Prints the members of the device configure (report 15) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_device_configure(morvane_hid_feature_device_configure *report);
/** Writes the device configure (report 15) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_device_configure(morvane_device *device, morvane_hid_feature_device_configure report);

/** Reads the frequency amplitude (report 20) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_frequency_amplitude
morvane_get_frequency_amplitude(morvane_device *device);
/** As morvane_get_frequency_amplitude, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_frequency_amplitude_ref(
    morvane_device *device, morvane_hid_feature_frequency_amplitude *report);
/** Prints the members of the frequency amplitude (report 20) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_frequency_amplitude(morvane_hid_feature_frequency_amplitude *report);
/** Writes the frequency amplitude (report 20) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_frequency_amplitude(
    morvane_device *device, morvane_hid_feature_frequency_amplitude report);

/** Sets the mode the pad starts in (report 28); blocks until it has answered.
 * @param device the open record
 * @param mode the start-up mode
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_startup_mode(morvane_device *device,
                                                        morvane_device_acquisition_mode mode);

/** Reads the operating modes (report 40) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_operating_modes morvane_get_operating_modes(morvane_device *device);
/** As morvane_get_operating_modes, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_operating_modes_ref(morvane_device *device,
                                                 morvane_hid_feature_operating_modes *report);
/** Prints the members of the operating modes (report 40) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_operating_modes(morvane_hid_feature_operating_modes *report);

/** Reads the general parameters (report 41) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_general_parameters
morvane_get_general_parameters(morvane_device *device);
/** As morvane_get_general_parameters, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_general_parameters_ref(morvane_device *device,
                                                    morvane_hid_feature_general_parameters *report);
/** Prints the members of the general parameters (report 41) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_general_parameters(morvane_hid_feature_general_parameters *report);
/** Writes the general parameters (report 41) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_general_parameters(
    morvane_device *device, morvane_hid_feature_general_parameters report);

/** Reads the output configuration (report 91) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_output_parameters
morvane_get_output_configuration(morvane_device *device);
/** As morvane_get_output_configuration, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_output_configuration_ref(
    morvane_device *device, morvane_hid_feature_output_parameters *report);
/** Prints the members of the output configuration (report 91) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_output_configuration(morvane_hid_feature_output_parameters *report);
/** Writes the output configuration (report 91) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_output_configuration(
    morvane_device *device, morvane_hid_feature_output_parameters report);

/** Reads the peripheral configuration (report 92) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_peripheral_configuration
morvane_get_peripheral_configuration(morvane_device *device);
/** As morvane_get_peripheral_configuration, into a caller's record; blocks until the pad has
 * answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_peripheral_configuration_ref(
    morvane_device *device, morvane_hid_feature_peripheral_configuration *report);
/** Prints the members of the peripheral configuration (report 92) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_peripheral_configuration(
    morvane_hid_feature_peripheral_configuration *report);
/** Writes the peripheral configuration (report 92) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_peripheral_configuration(
    morvane_device *device, morvane_hid_feature_peripheral_configuration report);

/** Reads the display settings (report 102) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_display_settings
morvane_get_display_settings(morvane_device *device);
/** As morvane_get_display_settings, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_display_settings_ref(morvane_device *device,
                                                  morvane_hid_feature_display_settings *report);
/** Prints the members of the display settings (report 102) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_display_settings(morvane_hid_feature_display_settings *report);
/** Writes the display settings (report 102) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_display_settings(morvane_device *device, morvane_hid_feature_display_settings report);

MORVANE_EXTERN_C_END

#endif
