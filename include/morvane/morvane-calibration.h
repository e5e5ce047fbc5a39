/** @file
 * Pen and touch parameters, calibration and the sensing chip's registers. */
#ifndef MORVANE_CALIBRATION_H
#define MORVANE_CALIBRATION_H

#include <stdint.h>

#include "morvane-device.h"
#include "morvane-export.h"

MORVANE_EXTERN_C_BEGIN

/** Calibration points of the pad's screen. */
typedef enum morvane_calibration_point {
    MORVANE_CALIBRATION_POINT_CENTER = 0,
    MORVANE_CALIBRATION_POINT_UPPERLEFT = 2,
    MORVANE_CALIBRATION_POINT_LOWERLEFT = 4,
    MORVANE_CALIBRATION_POINT_LOWERRIGHT = 6,
    MORVANE_CALIBRATION_POINT_UPPERRIGHT = 8
} morvane_calibration_point;

/** Pen parameters, report 50. */
typedef struct morvane_hid_feature_pen_parameters {
    uint8_t report_id;                 ///< 50; 0 when the read failed; ignored on writing
    uint16_t proximity;                ///< proximity setting
    uint16_t auto_pen_threshold;       ///< threshold of the automatic switch to pen
    uint16_t auto_touch_threshold;     ///< threshold of the automatic switch to touch
    uint8_t adc_average;               ///< converter averaging setting
    uint8_t coordinate_average;        ///< coordinate averaging setting
    uint16_t offset_interval;          ///< offset interval
    uint8_t debounce_pre_down;         ///< debounce before pen down
    uint8_t debounce_post_down;        ///< debounce after pen down
    uint8_t debounce_pre_up;           ///< debounce before pen up
    uint8_t debounce_post_up;          ///< debounce after pen up
    uint8_t error_correction_enable;   ///< flag: error correction on
    uint8_t reserved_1;                ///< reserved, 0 to 7
    uint8_t offset_correction_enable;  ///< flag: offset correction on
    uint8_t reserved_2;                ///< reserved, 0 or 1
    uint8_t tip_inverted;              ///< flag: the tip switch is inverted
    uint8_t reserved_3;                ///< reserved, 0 or 1
    uint16_t interrupt_rate;           ///< interrupt rate
} morvane_hid_feature_pen_parameters;

/** Touch parameters, report 60. */
typedef struct morvane_hid_feature_touch_parameters {
    uint8_t report_id;                ///< 60; 0 when the read failed; ignored on writing
    uint8_t adc_average;              ///< converter averaging setting
    uint8_t coordinate_average;       ///< coordinate averaging setting
    int16_t slope_down;               ///< slope that detects a touch down
    int16_t slope_liftoff;            ///< slope that detects a lift-off
    uint8_t slope_minimum;            ///< smallest slope
    uint16_t pressure_single;         ///< pressure threshold of a single contact
    uint16_t pressure_multiple;       ///< pressure threshold of several contacts
    uint8_t gain;                     ///< gain
    uint8_t error_correction_enable;  ///< flag: error correction on
    uint8_t reserved;                 ///< reserved, 0 to 127
    uint16_t scale_x;                 ///< x scale
    int16_t offset_x;                 ///< x offset
    uint16_t scale_y;                 ///< y scale
    int16_t offset_y;                 ///< y offset
} morvane_hid_feature_touch_parameters;

/** Calibration state, report 130, as read (morvane_get_calibrate_state). */
typedef struct morvane_hid_feature_calibrate {
    uint8_t report_id;                ///< 130; 0 when the read failed
    uint8_t calibration_mode;         ///< calibration-mode flag, as the pad reports it
    morvane_calibration_point point;  ///< calibration point, as the pad reports it
} morvane_hid_feature_calibrate;

/** Calibration data, report 131. The long members carry signed 32-bit wire
 * values (64 bits in memory on 64-bit Linux, so the record's size differs
 * between builds). */
typedef struct morvane_hid_feature_calibration_data {
    uint8_t report_id;                 ///< 131; 0 when the read failed; ignored on writing
    uint8_t calibration_type;          ///< kind of calibration
    uint8_t is_calibrated;             ///< flag: the pad is calibrated
    uint16_t rotation_scale;           ///< scale of the rotation values
    uint16_t local_multiplier_scale;   ///< scale of the local multipliers
    uint16_t host_multiplier_scale;    ///< scale of the host multipliers
    int16_t rotation_sin_scaled;       ///< sine of the rotation, scaled
    int16_t rotation_cos_scaled;       ///< cosine of the rotation, scaled
    uint16_t local_width_calibrated;   ///< calibrated local width
    uint16_t local_height_calibrated;  ///< calibrated local height
    long local_x_multiplier_scaled;    ///< local x multiplier, scaled
    long local_x_offset;               ///< local x offset
    long local_y_multiplier_scaled;    ///< local y multiplier, scaled
    long local_y_offset;               ///< local y offset
    long host_x_multiplier_scaled;     ///< host x multiplier, scaled
    long host_x_offset;                ///< host x offset
    long host_y_multiplier_scaled;     ///< host y multiplier, scaled
    long host_y_offset;                ///< host y offset
} morvane_hid_feature_calibration_data;

/** Reset of the sensing chip, report 42 (write only). */
typedef struct morvane_hid_feature_asic_reset {
    uint8_t report_id;       ///< ignored; the report goes out as 42
    uint8_t hardware_reset;  ///< flag: a hardware reset
    uint8_t reserved;        ///< reserved, 0 to 127
} morvane_hid_feature_asic_reset;

/** Registers of the sensing chip, report 43 (read only). */
typedef struct morvane_hid_feature_register_get {
    uint8_t report_id;         ///< 43; 0 when the read failed
    uint8_t register_info[8];  ///< the register bytes the pad returns
} morvane_hid_feature_register_get;

/** One register write of the sensing chip, report 44 (write only). */
typedef struct morvane_hid_feature_register_set {
    uint8_t report_id;       ///< ignored; the report goes out as 44
    uint8_t register_id;     ///< the register
    uint8_t register_value;  ///< its new value
} morvane_hid_feature_register_set;

/** Reads the pen parameters (report 50) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_pen_parameters morvane_get_pen_parameters(morvane_device *device);
/** As morvane_get_pen_parameters, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_pen_parameters_ref(morvane_device *device,
                                                morvane_hid_feature_pen_parameters *report);
/** Prints the members of the pen parameters (report 50) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_pen_parameters(morvane_hid_feature_pen_parameters *report);
/** Writes the pen parameters (report 50) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_pen_parameters(morvane_device *device, morvane_hid_feature_pen_parameters report);

/** Reads the touch parameters (report 60) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_touch_parameters
morvane_get_touch_parameters(morvane_device *device);
/** As morvane_get_touch_parameters, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_touch_parameters_ref(morvane_device *device,
                                                  morvane_hid_feature_touch_parameters *report);
/** Prints the members of the touch parameters (report 60) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_touch_parameters(morvane_hid_feature_touch_parameters *report);
/** Writes the touch parameters (report 60) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_touch_parameters(morvane_device *device, morvane_hid_feature_touch_parameters report);

/** Reads the calibrate state (report 130) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_calibrate morvane_get_calibrate_state(morvane_device *device);
/** As morvane_get_calibrate_state, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_calibrate_state_ref(morvane_device *device,
                                                 morvane_hid_feature_calibrate *report);
/** Prints the members of the calibrate state (report 130) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_calibrate_state(morvane_hid_feature_calibrate *report);
/** Drops pending screen and region edits and starts the pad's calibration
 * (report 130): waits for the pad's calibration interlock, then blocks until
 * the pad has taken the command; it does not wait for the calibration.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_device_calibrate(morvane_device *device);
/** Cancels a calibration under way (report 130): waits for the pad's
 * calibration interlock, then blocks until the pad has taken the command.
 * @param device the open record
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_device_cancel_calibrate(morvane_device *device);

/** Reads the calibration data (report 131) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_calibration_data
morvane_get_calibration_data(morvane_device *device);
/** As morvane_get_calibration_data, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_calibration_data_ref(morvane_device *device,
                                                  morvane_hid_feature_calibration_data *report);
/** Prints the members of the calibration data (report 131) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_calibration_data(morvane_hid_feature_calibration_data *report);
/** Writes the calibration data (report 131) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code
morvane_set_calibration_data(morvane_device *device, morvane_hid_feature_calibration_data report);

/** Writes the asic reset (report 42) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_asic_reset(morvane_device *device,
                                                      morvane_hid_feature_asic_reset report);

/** Reads the asic register (report 43) from the pad; blocks until it answers.
 * @param device the open record
 * @return the record; its report_id is 0 when the read failed (last-error
 * text set) */
MORVANE_API morvane_hid_feature_register_get morvane_get_asic_register(morvane_device *device);
/** As morvane_get_asic_register, into a caller's record; blocks until the pad has answered.
 * @param device the open record
 * @param report receives the record; report_id 0 when the read failed */
MORVANE_API void morvane_get_asic_register_ref(morvane_device *device,
                                               morvane_hid_feature_register_get *report);
/** Prints the members of the asic register (report 43) to standard output.
 * @param report the record, or null */
MORVANE_API void morvane_print_asic_register(morvane_hid_feature_register_get *report);
/** Writes the asic register (report 44) with the values of `report` (its report_id is
 * ignored); blocks until the pad has answered.
 * @param device the open record
 * @param report the values to write
 * @return 1; 0 with the last-error text */
MORVANE_API morvane_error_code morvane_set_asic_register(morvane_device *device,
                                                         morvane_hid_feature_register_set report);

MORVANE_EXTERN_C_END

#endif
