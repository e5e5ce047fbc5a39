// Device natives that read and write the pad's feature reports one record
// at a time, and its simple commands.
#include <algorithm>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_members.h"
#include "jni/jni_objects.h"
#include "jni/jni_text.h"
#include "morvane/morvane-calibration.h"
#include "morvane/morvane-config.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-maintenance.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-status.h"

using morvane::jni::Args;
using morvane::jni::command;
using morvane::jni::enum_value;
using morvane::jni::Fields;
using morvane::jni::flag_field;
using morvane::jni::get_record;
using morvane::jni::int_field;
using morvane::jni::low_byte_enum_field;
using morvane::jni::members;
using morvane::jni::open_device_of;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::short_field;
using morvane::jni::succeeded;

namespace {

// The pad's 32-bit values held in a platform long reach Java as their low
// 32 bits.
jint low32(unsigned long value) {
    // Casting through uint32_t keeps only the low 32 bits before they are reinterpreted as jint.
    // For example, 0xFFFFFFFF gives -1, and on a 64-bit long 0x100000005 gives 5.
    return static_cast<jint>(static_cast<uint32_t>(value));
}

// A setter: the null test, the device, then the record filled from the
// object and sent.
template <class Record, class Fill, class Send>
void set_record(JNIEnv *env, jobject obj, jobject argument, const char *null_text, Fill fill,
                Send send) {
    // open_device_with makes the null test on the argument and finds the device. fill reports its
    // own failures by throwing and returning false, and a pending exception from any field read
    // also stops the setter here, so a partly filled record is never sent.
    morvane_device *device = open_device_with(env, obj, argument, null_text);
    if (device == nullptr)
        return;
    // Value-initialised, so any member that fill leaves alone goes out as zero.
    Record record{};
    if (!fill(Fields{env, argument}, record) || env->ExceptionCheck())
        return;
    // send receives the device and the filled record, and succeeded receives the code that send
    // returns.
    succeeded(env, send(device, record));
}

// A setter of a record that is its fields alone.
template <class Members, class Send>
void set_members(JNIEnv *env, jobject obj, jobject argument, const char *null_text,
                 const Members &fields, Send send) {
    // Adapts a members table to set_record. get() always reports success, and a field read that
    // raises is caught by set_record's exception check instead.
    set_record<typename Members::record_type>(
        env, obj, argument, null_text,
        [&](const Fields &f, typename Members::record_type &record) {
            fields.get(f, record);
            return true;
        },
        send);
}

// A getter of a record that is its fields alone; the class and constructor
// are read once the cache is filled.
template <class Read, class Members>
jobject get_object(JNIEnv *env, jobject obj, Read read, const Members &fields, const jclass *type,
                   const jmethodID *init) {
    // The record that read produces is handed to the table's build together with the class and
    // constructor, so the table's member order is the constructor's argument order.
    return get_record(env, obj, read, [&](const typename Members::record_type &record) {
        return fields.build(env, record, *type, *init);
    });
}

// The records whose Java objects are their fields, in the order of the
// Java constructors' arguments.
using DisplaySettings = morvane_hid_feature_display_settings;
// One table serves both getDisplaySettings and setDisplaySettings, so any change to it changes
// both the read and the write at once.
constexpr auto kDisplaySettings = members<DisplaySettings>(
    int_field(&morvane_display_settings_brightness_field, &DisplaySettings::brightness),
    int_field(&morvane_display_settings_contrast_field, &DisplaySettings::contrast),
    int_field(&morvane_display_settings_red_field, &DisplaySettings::red),
    int_field(&morvane_display_settings_green_field, &DisplaySettings::green),
    int_field(&morvane_display_settings_blue_field, &DisplaySettings::blue),
    int_field(&morvane_display_settings_setCommand_field, &DisplaySettings::set_command));

using Configuration = morvane_hid_feature_device_configure;
// Shared by getConfiguration and setDeviceConfiguration: the mode first, then the id.
constexpr auto kConfiguration = members<Configuration>(
    int_field(&morvane_configuration_device_mode_field, &Configuration::device_mode),
    int_field(&morvane_configuration_device_id_field, &Configuration::device_id));

using FrequencyAmplitude = morvane_hid_feature_frequency_amplitude;
// Shared by getFrequencyAmplitude and setFrequencyAmplitude: the frequency first, then the pen
// amplitude, then the touch amplitude.
constexpr auto kFrequencyAmplitude = members<FrequencyAmplitude>(
    int_field(&morvane_frequency_amplitude_frequency_field, &FrequencyAmplitude::frequency),
    int_field(&morvane_frequency_amplitude_pen_amplitude_field, &FrequencyAmplitude::pen_amplitude),
    int_field(&morvane_frequency_amplitude_touch_amplitude_field,
              &FrequencyAmplitude::touch_amplitude));

using GeneralParameters = morvane_hid_feature_general_parameters;
// Shared by getGeneralParameters and setGeneralParameters. The four flag members come first, then
// the channel lock number, the reserved value, the four corners, the samples and the filter
// frequency.
constexpr auto kGeneralParameters = members<GeneralParameters>(
    flag_field(&morvane_general_parameters_xyoutput_field, &GeneralParameters::xy_output_enable),
    flag_field(&morvane_general_parameters_adcoutput_field, &GeneralParameters::adc_output_enable),
    flag_field(&morvane_general_parameters_mapcoordinates_field,
               &GeneralParameters::map_coordinates),
    flag_field(&morvane_general_parameters_channellockenable_field,
               &GeneralParameters::channel_lock_enable),
    int_field(&morvane_general_parameters_channellocknumber_field,
              &GeneralParameters::channel_lock_number),
    int_field(&morvane_general_parameters_reserved_field, &GeneralParameters::reserved),
    int_field(&morvane_general_parameters_cornerlowerleft_field,
              &GeneralParameters::corner_lower_left),
    int_field(&morvane_general_parameters_cornerupperleft_field,
              &GeneralParameters::corner_upper_left),
    int_field(&morvane_general_parameters_cornerlowerright_field,
              &GeneralParameters::corner_lower_right),
    int_field(&morvane_general_parameters_cornerupperright_field,
              &GeneralParameters::corner_upper_right),
    int_field(&morvane_general_parameters_samples_field, &GeneralParameters::samples),
    int_field(&morvane_general_parameters_filterfreq_field, &GeneralParameters::filter_frequency));

using PenParameters = morvane_hid_feature_pen_parameters;
// Shared by getPenParameters and setPenParameters. The reserved members are mapped like the
// others, so they take part in both the read and the write, in the positions shown.
constexpr auto kPenParameters = members<PenParameters>(
    int_field(&morvane_pen_parameters_proximity_field, &PenParameters::proximity),
    int_field(&morvane_pen_parameters_autopenthreshold_field, &PenParameters::auto_pen_threshold),
    int_field(&morvane_pen_parameters_autotouchthreshold_field,
              &PenParameters::auto_touch_threshold),
    int_field(&morvane_pen_parameters_adc_average_field, &PenParameters::adc_average),
    int_field(&morvane_pen_parameters_coordinate_average_field, &PenParameters::coordinate_average),
    int_field(&morvane_pen_parameters_offset_interval_field, &PenParameters::offset_interval),
    int_field(&morvane_pen_parameters_debounce_predown_field, &PenParameters::debounce_pre_down),
    int_field(&morvane_pen_parameters_debounce_postdown_field, &PenParameters::debounce_post_down),
    int_field(&morvane_pen_parameters_debounce_preup_field, &PenParameters::debounce_pre_up),
    int_field(&morvane_pen_parameters_debounce_postup_field, &PenParameters::debounce_post_up),
    flag_field(&morvane_pen_parameters_errorcorrectionenabled_field,
               &PenParameters::error_correction_enable),
    int_field(&morvane_pen_parameters_reserved1_field, &PenParameters::reserved_1),
    flag_field(&morvane_pen_parameters_offsetcorrectionenabled_field,
               &PenParameters::offset_correction_enable),
    int_field(&morvane_pen_parameters_reserved2_field, &PenParameters::reserved_2),
    flag_field(&morvane_pen_parameters_tip_inverted_field, &PenParameters::tip_inverted),
    int_field(&morvane_pen_parameters_reserved3_field, &PenParameters::reserved_3),
    int_field(&morvane_pen_parameters_interrupt_rate_field, &PenParameters::interrupt_rate));

using PeripheralConfiguration = morvane_hid_feature_peripheral_configuration;
// Shared by getPeripheralConfiguration and setPeripheralConfiguration. The card output member goes
// through low_byte_enum_field and the other two through flag_field.
constexpr auto kPeripheralConfiguration = members<PeripheralConfiguration>(
    low_byte_enum_field(&morvane_peripheral_configuration_mag_card_output_field,
                        &PeripheralConfiguration::mag_card_output),
    flag_field(&morvane_peripheral_configuration_save_as_default_field,
               &PeripheralConfiguration::save_as_default),
    flag_field(&morvane_peripheral_configuration_load_factory_settings_field,
               &PeripheralConfiguration::load_factory_settings));

// The 32-bit values held in a platform long reach Java as their low 32
// bits and come back sign-extended.
using CalibrationData = morvane_hid_feature_calibration_data;
// Shared by getCalibrationData and setCalibrationData. calibration_type is a short field and
// is_calibrated a flag; every other member is an int field, so reordering any entry shifts all the
// constructor arguments after it.
constexpr auto kCalibrationData = members<CalibrationData>(
    short_field(&morvane_calibration_data_calibration_type_field,
                &CalibrationData::calibration_type),
    flag_field(&morvane_calibration_data_is_calibrated_field, &CalibrationData::is_calibrated),
    int_field(&morvane_calibration_data_rotational_scale_field, &CalibrationData::rotation_scale),
    int_field(&morvane_calibration_data_local_multiplier_scale_field,
              &CalibrationData::local_multiplier_scale),
    int_field(&morvane_calibration_data_host_multiplier_scale_field,
              &CalibrationData::host_multiplier_scale),
    int_field(&morvane_calibration_data_rotation_sin_scaled_field,
              &CalibrationData::rotation_sin_scaled),
    int_field(&morvane_calibration_data_rotation_cos_scaled_field,
              &CalibrationData::rotation_cos_scaled),
    int_field(&morvane_calibration_data_local_width_calibrated_field,
              &CalibrationData::local_width_calibrated),
    int_field(&morvane_calibration_data_local_height_calibrated_field,
              &CalibrationData::local_height_calibrated),
    int_field(&morvane_calibration_data_local_x_multiplier_scaled_field,
              &CalibrationData::local_x_multiplier_scaled),
    int_field(&morvane_calibration_data_local_x_offset_field, &CalibrationData::local_x_offset),
    int_field(&morvane_calibration_data_local_y_multiplier_scaled_field,
              &CalibrationData::local_y_multiplier_scaled),
    int_field(&morvane_calibration_data_local_y_offset_field, &CalibrationData::local_y_offset),
    int_field(&morvane_calibration_data_host_x_multiplier_scaled_field,
              &CalibrationData::host_x_multiplier_scaled),
    int_field(&morvane_calibration_data_host_x_offset_field, &CalibrationData::host_x_offset),
    int_field(&morvane_calibration_data_host_y_multiplier_scaled_field,
              &CalibrationData::host_y_multiplier_scaled),
    int_field(&morvane_calibration_data_host_y_offset_field, &CalibrationData::host_y_offset));

using TouchParameters = morvane_hid_feature_touch_parameters;
// Shared by getTouchParameters and setTouchParameters. The slopes and offsets are short fields,
// error correction is a flag and the rest are int fields, listed in constructor order.
constexpr auto kTouchParameters = members<TouchParameters>(
    int_field(&morvane_touch_parameters_adc_average_field, &TouchParameters::adc_average),
    int_field(&morvane_touch_parameters_coordinate_average_field,
              &TouchParameters::coordinate_average),
    short_field(&morvane_touch_parameters_slope_down_field, &TouchParameters::slope_down),
    short_field(&morvane_touch_parameters_slope_liftoff_field, &TouchParameters::slope_liftoff),
    int_field(&morvane_touch_parameters_slope_minimum_field, &TouchParameters::slope_minimum),
    int_field(&morvane_touch_parameters_pressure_single_field, &TouchParameters::pressure_single),
    int_field(&morvane_touch_parameters_pressure_multiple_field,
              &TouchParameters::pressure_multiple),
    int_field(&morvane_touch_parameters_gain_field, &TouchParameters::gain),
    flag_field(&morvane_touch_parameters_errorcorrectionenabled_field,
               &TouchParameters::error_correction_enable),
    int_field(&morvane_touch_parameters_reserved_field, &TouchParameters::reserved),
    int_field(&morvane_touch_parameters_scalex_field, &TouchParameters::scale_x),
    short_field(&morvane_touch_parameters_offsetx_field, &TouchParameters::offset_x),
    int_field(&morvane_touch_parameters_scaley_field, &TouchParameters::scale_y),
    short_field(&morvane_touch_parameters_offsety_field, &TouchParameters::offset_y));

}  // namespace

extern "C" {

// ---- Getters ----

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDisplayInfo(JNIEnv *env, jobject obj) {
    // No report is read here: the values come from the display_info already held in the device
    // record, so only the device lookup can fail.
    morvane_device *device = open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    const morvane_hid_feature_display_info &d = device->display_info;
    return Args()
        .i(d.width)
        .i(d.height)
        .i(d.color_depth)
        .i(d.text_width)
        .i(d.text_height)
        .i(d.region_count)
        .i(d.max_caption_length)
        .build(env, morvane_display_class, morvane_display_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCapabilities(JNIEnv *env,
                                                                          jobject obj) {
    // The capabilities record becomes a Java object built from thirty arguments in this order. The
    // enum members pass through enum_value, and reserved_4, reserved_5 and reserved_10 to
    // reserved_14 are narrowed to jint by cast.
    return get_record(env, obj, morvane_get_capabilities, [&](const morvane_hid_capabilities &c) {
        return Args()
            .i(c.supported_reports)
            .i(c.coordinate_modes)
            .i(enum_value(c.display_id))
            .i(c.brightness_levels)
            .i(c.contrast_levels)
            .i(c.color_depth)
            .i(c.display_width)
            .i(c.display_height)
            .i(c.digitizer_width)
            .i(c.digitizer_height)
            .i(c.coordinate_xmin)
            .i(c.coordinate_xmax)
            .i(c.coordinate_ymin)
            .i(c.coordinate_ymax)
            .i(c.calibration_xmin)
            .i(c.calibration_xmax)
            .i(c.calibration_ymin)
            .i(c.calibration_ymax)
            .i(static_cast<jint>(c.reserved_4))
            .i(static_cast<jint>(c.reserved_5))
            .i(enum_value(c.mag_reader_id))
            .i(c.reserved_6)
            .i(c.reserved_7)
            .z(c.supports_screens_resources)
            .i(c.reserved_9)
            .i(static_cast<jint>(c.reserved_10))
            .i(static_cast<jint>(c.reserved_11))
            .i(static_cast<jint>(c.reserved_12))
            .i(static_cast<jint>(c.reserved_13))
            .i(static_cast<jint>(c.reserved_14))
            .build(env, morvane_capabilities_class, morvane_capabilities_init);
    });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getVersionInfo(JNIEnv *env, jobject obj) {
    // Each three-entry version array is spread over three int arguments: the kernel version first,
    // then the firmware version, then the ASIC signature.
    return get_record(env, obj, morvane_get_version, [&](const morvane_hid_feature_version &v) {
        return Args()
            .i(v.kernel_version[0])
            .i(v.kernel_version[1])
            .i(v.kernel_version[2])
            .i(v.firmware_version[0])
            .i(v.firmware_version[1])
            .i(v.firmware_version[2])
            .i(v.asic_signature)
            .build(env, morvane_version_class, morvane_version_init);
    });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDisplaySettings(JNIEnv *env,
                                                                             jobject obj) {
    // The display settings report is read and mapped by kDisplaySettings onto the display settings
    // class.
    return get_object(env, obj, morvane_get_display_settings, kDisplaySettings,
                      &morvane_display_settings_class, &morvane_display_settings_init);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getErrorCorrectionTable(JNIEnv *env,
                                                                                     jobject obj) {
    // The whole data field becomes a new byte array of sizeof t.data bytes. The cast outside is
    // needed because get_record returns a plain jobject.
    return static_cast<jbyteArray>(
        get_record(env, obj, morvane_get_error_correction_table,
                   [&](const morvane_hid_feature_error_correction_table &t) -> jobject {
                       return morvane::jni::new_byte_array(env, t.data, sizeof t.data);
                   }));
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCoordinateRange(JNIEnv *env,
                                                                             jobject obj) {
    // The four bounds go to the constructor as x minimum, x maximum, y minimum, y maximum.
    return get_record(env, obj, morvane_get_coordinate_range,
                      [&](const morvane_hid_feature_coordinate_range &r) {
                          return Args().i(r.x_min).i(r.x_max).i(r.y_min).i(r.y_max).build(
                              env, morvane_coordinate_range_class, morvane_coordinate_range_init);
                      });
}

JNIEXPORT jstring JNICALL Java_com_morvane_ordavis_Device_getSerialNumber(JNIEnv *env,
                                                                          jobject obj) {
    // The Java string is made from the serial_number field, with the field's size passed as the
    // bound.
    return static_cast<jstring>(get_record(
        env, obj, morvane_get_serial_number,
        [&](const morvane_hid_feature_serial_number &s) -> jobject {
            return morvane::jni::new_string(env, s.serial_number, sizeof s.serial_number);
        }));
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getPowerState(JNIEnv *env, jobject obj) {
    // The lambda only copies the state out and builds nothing, so the native returns 0 whenever
    // the lambda is not run.
    jint state = 0;
    get_record(env, obj, morvane_get_power_state,
               [&](const morvane_hid_feature_power_state &p) -> jobject {
                   state = enum_value(p.power_state);
                   return nullptr;
               });
    return state;
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getOperatingModes(JNIEnv *env,
                                                                            jobject obj) {
    // The modes record goes to the constructor as supported modes, reserved, acquisition mode,
    // touch mode and pen mode, in that order.
    return get_record(
        env, obj, morvane_get_operating_modes, [&](const morvane_hid_feature_operating_modes &m) {
            return Args()
                .i(m.supported_modes)
                .i(m.reserved)
                .i(m.acquisition_mode)
                .i(m.touch_mode)
                .i(m.pen_mode)
                .build(env, morvane_operating_modes_class, morvane_operating_modes_init);
        });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getGeneralParameters(JNIEnv *env,
                                                                               jobject obj) {
    // Read and mapped through kGeneralParameters.
    return get_object(env, obj, morvane_get_general_parameters, kGeneralParameters,
                      &morvane_general_parameters_class, &morvane_general_parameters_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getFrequencyAmplitude(JNIEnv *env,
                                                                                jobject obj) {
    // Read and mapped through kFrequencyAmplitude.
    return get_object(env, obj, morvane_get_frequency_amplitude, kFrequencyAmplitude,
                      &morvane_frequency_amplitude_class, &morvane_frequency_amplitude_init);
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getAsicRegister(JNIEnv *env,
                                                                             jobject obj) {
    // The register_info field becomes a byte array of its full size.
    return static_cast<jbyteArray>(get_record(
        env, obj, morvane_get_asic_register,
        [&](const morvane_hid_feature_register_get &r) -> jobject {
            return morvane::jni::new_byte_array(env, r.register_info, sizeof r.register_info);
        }));
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getPenParameters(JNIEnv *env,
                                                                           jobject obj) {
    // Read and mapped through kPenParameters.
    return get_object(env, obj, morvane_get_pen_parameters, kPenParameters,
                      &morvane_pen_parameters_class, &morvane_pen_parameters_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getOutputConfiguration(JNIEnv *env,
                                                                                 jobject obj) {
    // The output report goes to Java as a long made from low32, so 0xFFFFFFFF arrives as -1, not
    // 4294967295. The mode and compression enums pass through enum_value, and the two flags go in
    // as booleans.
    return get_record(env, obj, morvane_get_output_configuration,
                      [&](const morvane_hid_feature_output_parameters &o) {
                          // The 32-bit wire value, sign-extended, on every platform.
                          return Args()
                              .j(static_cast<jlong>(low32(o.output_report)))
                              .i(enum_value(o.output_mode))
                              .i(enum_value(o.compression))
                              .i(o.packets_per_second)
                              .z(o.save_as_default)
                              .z(o.load_factory_settings)
                              .build(env, morvane_output_configuration_class,
                                     morvane_output_configuration_init);
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getPeripheralConfiguration(JNIEnv *env,
                                                                                     jobject obj) {
    // Read and mapped through kPeripheralConfiguration.
    return get_object(env, obj, morvane_get_peripheral_configuration, kPeripheralConfiguration,
                      &morvane_peripheral_configuration_class,
                      &morvane_peripheral_configuration_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCalibrationData(JNIEnv *env,
                                                                             jobject obj) {
    // Read and mapped through kCalibrationData.
    return get_object(env, obj, morvane_get_calibration_data, kCalibrationData,
                      &morvane_calibration_data_class, &morvane_calibration_data_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDeviceStatus(JNIEnv *env,
                                                                          jobject obj) {
    // A message string is made only when error_info starts with a non-NUL byte, so an empty
    // message reaches the constructor as null. If the string can't be made, null is returned
    // before any object is built.
    return get_record(env, obj, morvane_get_device_status,
                      [&](const morvane_hid_feature_device_status &s) -> jobject {
                          jstring text = nullptr;
                          if (s.error_info[0] != '\0') {
                              text =
                                  morvane::jni::new_string(env, s.error_info, sizeof s.error_info);
                              if (text == nullptr)
                                  return nullptr;
                          }
                          jobject status = Args()
                                               .z(s.is_initializing)
                                               .z(s.is_idle)
                                               .z(s.is_calibrating)
                                               .z(s.calibration_required)
                                               .z(s.all_output_commands_locked)
                                               .z(s.operating_mode_commands_locked)
                                               .z(s.region_commands_locked)
                                               .z(s.screen_commands_locked)
                                               .z(s.display_commands_locked)
                                               .z(s.calibration_commands_locked)
                                               .i(s.reserved1)
                                               .i(s.reserved2)
                                               .i(s.last_error)
                                               .l(text)
                                               .build(env, morvane_device_status_class,
                                                      morvane_device_status_init);
                          // The local string reference is released once build has used it; text
                          // may be null at this point.
                          env->DeleteLocalRef(text);
                          return status;
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getTouchParameters(JNIEnv *env,
                                                                             jobject obj) {
    // Read and mapped through kTouchParameters.
    return get_object(env, obj, morvane_get_touch_parameters, kTouchParameters,
                      &morvane_touch_parameters_class, &morvane_touch_parameters_init);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCalibrationState(JNIEnv *env,
                                                                              jobject obj) {
    // calibration_mode goes in as a boolean, and the current point goes in through enum_value.
    return get_record(
        env, obj, morvane_get_calibrate_state, [&](const morvane_hid_feature_calibrate &c) {
            return Args()
                .z(c.calibration_mode)
                .i(enum_value(c.point))
                .build(env, morvane_calibration_state_class, morvane_calibration_state_init);
        });
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getContactCountMaximum(JNIEnv *env,
                                                                              jobject obj) {
    // As in getPowerState, the lambda copies one value out and builds nothing, so 0 is returned
    // whenever the read path does not reach the lambda.
    jint count = 0;
    get_record(env, obj, morvane_get_contact_count_maximum,
               [&](const morvane_hid_feature_contact_count_maximum &c) -> jobject {
                   count = c.contact_count_max;
                   return nullptr;
               });
    return count;
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getConfiguration(JNIEnv *env,
                                                                           jobject obj) {
    // Read and mapped through kConfiguration.
    return get_object(env, obj, morvane_get_device_configure, kConfiguration,
                      &morvane_configuration_class, &morvane_configuration_init);
}

// ---- Setters with an object ----

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setOutputConfiguration(
    JNIEnv *env, jobject obj, jobject output_configuration_data) {
    // Filled by hand rather than with a members table, because compression is made from two Java
    // flags and the report is narrowed. The value round-trips with the getter: Java -1 becomes
    // int32 -1, is widened through long and stored, and low32 of that gives -1 back. Java
    // 0x100000003 is stored as 3.
    set_record<morvane_hid_feature_output_parameters>(
        env, obj, output_configuration_data, "Output configuration data can't be null.",
        [](const Fields &f, morvane_hid_feature_output_parameters &r) {
            // The low 32 bits of the long are the wire value.
            r.output_report = static_cast<unsigned long>(static_cast<long>(
                static_cast<int32_t>(f.j(morvane_output_configuration_output_report_field))));
            // output_mode is read as a u8 and stored through set_enum. compression is the enable
            // flag plus twice the high-resolution flag, so with flags of 0 or 1, both set give 3
            // and high resolution alone gives 2.
            set_enum(r.output_mode, f.u8(morvane_output_configuration_output_mode_field));
            set_enum(r.compression,
                     f.flag(morvane_output_configuration_compression_enable_field) +
                         2 * f.flag(morvane_output_configuration_high_res_compression_field));
            // packets_per_second is read as a u16; the save and factory flags are copied as they
            // are.
            r.packets_per_second = f.u16(morvane_output_configuration_packets_per_second_field);
            r.save_as_default = f.flag(morvane_output_configuration_save_as_default_field);
            r.load_factory_settings =
                f.flag(morvane_output_configuration_load_factory_settings_field);
            return true;
        },
        morvane_set_output_configuration);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPeripheralConfiguration(
    JNIEnv *env, jobject obj, jobject peripheral_configuration_data) {
    // The members table fills the record and the library setter sends it, following the set_record
    // steps.
    set_members(env, obj, peripheral_configuration_data,
                "Peripheral configuration data can't be null.", kPeripheralConfiguration,
                morvane_set_peripheral_configuration);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setCalibrationData(JNIEnv *env, jobject obj,
                                                                          jobject calibrationData) {
    // Same path through kCalibrationData; the record is sent only if no field read raised.
    set_members(env, obj, calibrationData, "Calibration data can't be null.", kCalibrationData,
                morvane_set_calibration_data);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDisplaySettings(JNIEnv *env, jobject obj,
                                                                          jobject displaySettings) {
    // Same path through kDisplaySettings.
    set_members(env, obj, displaySettings, "Display settings can't be null.", kDisplaySettings,
                morvane_set_display_settings);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDeviceConfiguration(JNIEnv *env,
                                                                              jobject obj,
                                                                              jobject config) {
    // Same path through kConfiguration.
    set_members(env, obj, config, "Device configuration can't be null.", kConfiguration,
                morvane_set_device_configure);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFrequencyAmplitude(JNIEnv *env,
                                                                             jobject obj,
                                                                             jobject freq) {
    // Same path through kFrequencyAmplitude.
    set_members(env, obj, freq, "Frequency amplitude settings can't be null.", kFrequencyAmplitude,
                morvane_set_frequency_amplitude);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFirmwarePage(JNIEnv *env, jobject obj,
                                                                       jobject page) {
    // Filled by hand because the page carries an array. The record is sent only if the lambda
    // below returns true and no exception is pending.
    set_record<morvane_hid_feature_firmware_download>(
        env, obj, page, "Firmware page can't be null.",
        [env](const Fields &f, morvane_hid_feature_firmware_download &r) {
            // The int address is reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
            r.address = static_cast<uint32_t>(f.i(morvane_firmware_page_address_field));
            auto data = static_cast<jbyteArray>(f.l(morvane_firmware_page_data_field));
            // A null data array gets the same message as a null page.
            if (data == nullptr) {
                morvane_throw_exception_str(env, "Firmware page can't be null.");
                return false;
            }
            const std::vector<uint8_t> bytes = morvane::jni::bytes_of(env, data);
            env->DeleteLocalRef(data);
            // Data longer than the record's buffer is refused. Shorter data fills the start of the
            // buffer, and the rest stays zero from the record's value-initialisation.
            if (bytes.size() > sizeof r.data) {
                morvane_throw_exception_str(env, "Firmware page is too long.");
                return false;
            }
            std::copy(bytes.begin(), bytes.end(), r.data);
            // The checksum byte is reinterpreted as unsigned, so -1 becomes 255.
            r.checksum = static_cast<uint8_t>(f.b(morvane_firmware_page_checksum_field));
            return true;
        },
        morvane_set_firmware);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setGeneralParameters(JNIEnv *env,
                                                                            jobject obj,
                                                                            jobject params) {
    // Same path through kGeneralParameters.
    set_members(env, obj, params, "General parameters can't be null.", kGeneralParameters,
                morvane_set_general_parameters);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPenParameters(JNIEnv *env, jobject obj,
                                                                        jobject params) {
    // Same path through kPenParameters.
    set_members(env, obj, params, "Pen parameters can't be null.", kPenParameters,
                morvane_set_pen_parameters);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setTouchParameters(JNIEnv *env, jobject obj,
                                                                          jobject params) {
    // Same path through kTouchParameters.
    set_members(env, obj, params, "Touch parameters can't be null.", kTouchParameters,
                morvane_set_touch_parameters);
}

// ---- Plain arguments and commands ----

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRunMode(JNIEnv *env, jobject obj,
                                                                  jint runMode) {
    // set_enum stores runMode into the value-initialised enum before the library call; command
    // hands the lambda the device.
    command(env, obj, [&](morvane_device *device) {
        morvane_device_run_mode mode{};
        set_enum(mode, runMode);
        return morvane_set_run_mode(device, mode);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setStartupMode(JNIEnv *env, jobject obj,
                                                                      jint startMode) {
    // Same pattern as setRunMode, using the acquisition mode enum.
    command(env, obj, [&](morvane_device *device) {
        morvane_device_acquisition_mode mode{};
        set_enum(mode, startMode);
        return morvane_set_startup_mode(device, mode);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPowerState(JNIEnv *env, jobject obj,
                                                                     jint powerState) {
    // The power state enum sits inside a zeroed record, and the whole record is sent.
    command(env, obj, [&](morvane_device *device) {
        morvane_hid_feature_power_state state{};
        set_enum(state.power_state, powerState);
        return morvane_set_power_state(device, state);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_asicReset(JNIEnv *env, jobject obj,
                                                                 jboolean hardReset) {
    command(env, obj, [&](morvane_device *device) {
        morvane_hid_feature_asic_reset reset{};
        // Any non-false hardReset is sent as 1, and false as 0.
        reset.hardware_reset = hardReset != JNI_FALSE ? 1 : 0;
        return morvane_set_asic_reset(device, reset);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setAsicRegister(JNIEnv *env, jobject obj,
                                                                       jbyte reg, jbyte value) {
    command(env, obj, [&](morvane_device *device) {
        morvane_hid_feature_register_set set{};
        // Both bytes are reinterpreted as unsigned, so -128 becomes 0x80.
        set.register_id = static_cast<uint8_t>(reg);
        set.register_value = static_cast<uint8_t>(value);
        return morvane_set_asic_register(device, set);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFirmwareComplete(JNIEnv *env,
                                                                           jobject obj) {
    command(env, obj, [](morvane_device *device) {
        // The status record is sent value-initialised, with every member zero.
        return morvane_set_firmware_download_status(device,
                                                    morvane_hid_feature_download_command_status{});
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_clearScreen(JNIEnv *env, jobject obj) {
    // The library commands here are passed to command as they are, taking only the device.
    command(env, obj, morvane_clear_screen);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_calibrate(JNIEnv *env, jobject obj) {
    // Same pattern, with the library's calibrate command.
    command(env, obj, morvane_device_calibrate);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_cancelCalibration(JNIEnv *env, jobject obj) {
    // Same pattern, with the library's cancel-calibration command.
    command(env, obj, morvane_device_cancel_calibrate);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setSerialNumber(JNIEnv *env, jobject obj,
                                                                       jstring serialNumber) {
    // The serial number is null-tested and the device is found before any conversion.
    morvane_device *device =
        open_device_with(env, obj, serialNumber, "Serial number can't be null.");
    if (device == nullptr)
        return;
    // An empty optional means the conversion failed; nothing is sent in that case.
    const std::optional<std::string> text = morvane::jni::utf8_of(env, serialNumber);
    if (!text)
        return;
    // The length passed is the byte count of the converted text, not the Java string's length, so
    // a character beyond ASCII counts as more than one.
    succeeded(env, morvane_set_serial_number(device, text->c_str(),
                                             static_cast<unsigned int>(text->size())));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setErrorCorrectionTable(JNIEnv *env,
                                                                               jobject obj,
                                                                               jbyteArray ect) {
    morvane_device *device =
        open_device_with(env, obj, ect, "Error correction table can't be null.");
    if (device == nullptr)
        return;
    morvane_hid_feature_error_correction_table table{};
    // Only an array of exactly the table's size is accepted, unlike firmware pages, which may be
    // shorter.
    if (env->GetArrayLength(ect) != static_cast<jsize>(sizeof table.data)) {
        morvane_throw_exception_str(env, "Error correction table length is not correct.");
        return;
    }
    // After the size check, the whole array is copied into the zeroed table.
    env->GetByteArrayRegion(ect, 0, sizeof table.data, reinterpret_cast<jbyte *>(table.data));
    succeeded(env, morvane_set_error_correction(device, table));
}

}  // extern "C"
