// Device natives that read and write the pad's feature reports one record
// at a time, and its simple commands.
#include <algorithm>

#include "com_morvane_ordavis_Device.h"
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
using morvane::jni::get_record;
using morvane::jni::open_device_of;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::succeeded;

namespace {

// The pad's 32-bit values held in a platform long reach Java as their low
// 32 bits.
jint low32(unsigned long value) {
    return static_cast<jint>(static_cast<uint32_t>(value));
}
jint low32(long value) {
    return static_cast<jint>(static_cast<uint32_t>(value));
}

// A setter: the null test, the device, then the record filled from the
// object and sent.
template <class Record, class Fill, class Send>
void set_record(JNIEnv *env, jobject obj, jobject argument, const char *null_text, Fill fill,
                Send send) {
    morvane_device *device = open_device_with(env, obj, argument, null_text);
    if (device == nullptr)
        return;
    Record record{};
    if (!fill(Fields{env, argument}, record) || env->ExceptionCheck())
        return;
    succeeded(env, send(device, record));
}

}  // namespace

extern "C" {

// ---- Getters ----

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDisplayInfo(JNIEnv *env, jobject obj) {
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
    return get_record(
        env, obj, morvane_get_display_settings, [&](const morvane_hid_feature_display_settings &s) {
            return Args()
                .i(s.brightness)
                .i(s.contrast)
                .i(s.red)
                .i(s.green)
                .i(s.blue)
                .i(s.set_command)
                .build(env, morvane_display_settings_class, morvane_display_settings_init);
        });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getErrorCorrectionTable(JNIEnv *env,
                                                                                     jobject obj) {
    return static_cast<jbyteArray>(
        get_record(env, obj, morvane_get_error_correction_table,
                   [&](const morvane_hid_feature_error_correction_table &t) -> jobject {
                       return morvane::jni::new_byte_array(env, t.data, sizeof t.data);
                   }));
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCoordinateRange(JNIEnv *env,
                                                                             jobject obj) {
    return get_record(env, obj, morvane_get_coordinate_range,
                      [&](const morvane_hid_feature_coordinate_range &r) {
                          return Args().i(r.x_min).i(r.x_max).i(r.y_min).i(r.y_max).build(
                              env, morvane_coordinate_range_class, morvane_coordinate_range_init);
                      });
}

JNIEXPORT jstring JNICALL Java_com_morvane_ordavis_Device_getSerialNumber(JNIEnv *env,
                                                                          jobject obj) {
    return static_cast<jstring>(get_record(
        env, obj, morvane_get_serial_number,
        [&](const morvane_hid_feature_serial_number &s) -> jobject {
            return morvane::jni::new_string(env, s.serial_number, sizeof s.serial_number);
        }));
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getPowerState(JNIEnv *env, jobject obj) {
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
    return get_record(env, obj, morvane_get_general_parameters,
                      [&](const morvane_hid_feature_general_parameters &g) {
                          return Args()
                              .z(g.xy_output_enable)
                              .z(g.adc_output_enable)
                              .z(g.map_coordinates)
                              .z(g.channel_lock_enable)
                              .i(g.channel_lock_number)
                              .i(g.reserved)
                              .i(g.corner_lower_left)
                              .i(g.corner_upper_left)
                              .i(g.corner_lower_right)
                              .i(g.corner_upper_right)
                              .i(g.samples)
                              .i(g.filter_frequency)
                              .build(env, morvane_general_parameters_class,
                                     morvane_general_parameters_init);
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getFrequencyAmplitude(JNIEnv *env,
                                                                                jobject obj) {
    return get_record(env, obj, morvane_get_frequency_amplitude,
                      [&](const morvane_hid_feature_frequency_amplitude &f) {
                          return Args()
                              .i(f.frequency)
                              .i(f.pen_amplitude)
                              .i(f.touch_amplitude)
                              .build(env, morvane_frequency_amplitude_class,
                                     morvane_frequency_amplitude_init);
                      });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getAsicRegister(JNIEnv *env,
                                                                             jobject obj) {
    return static_cast<jbyteArray>(get_record(
        env, obj, morvane_get_asic_register,
        [&](const morvane_hid_feature_register_get &r) -> jobject {
            return morvane::jni::new_byte_array(env, r.register_info, sizeof r.register_info);
        }));
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getPenParameters(JNIEnv *env,
                                                                           jobject obj) {
    return get_record(
        env, obj, morvane_get_pen_parameters, [&](const morvane_hid_feature_pen_parameters &p) {
            return Args()
                .i(p.proximity)
                .i(p.auto_pen_threshold)
                .i(p.auto_touch_threshold)
                .i(p.adc_average)
                .i(p.coordinate_average)
                .i(p.offset_interval)
                .i(p.debounce_pre_down)
                .i(p.debounce_post_down)
                .i(p.debounce_pre_up)
                .i(p.debounce_post_up)
                .z(p.error_correction_enable)
                .i(p.reserved_1)
                .z(p.offset_correction_enable)
                .i(p.reserved_2)
                .z(p.tip_inverted)
                .i(p.reserved_3)
                .i(p.interrupt_rate)
                .build(env, morvane_pen_parameters_class, morvane_pen_parameters_init);
        });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getOutputConfiguration(JNIEnv *env,
                                                                                 jobject obj) {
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
    return get_record(env, obj, morvane_get_peripheral_configuration,
                      [&](const morvane_hid_feature_peripheral_configuration &p) {
                          return Args()
                              .i(enum_value(p.mag_card_output))
                              .z(p.save_as_default)
                              .z(p.load_factory_settings)
                              .build(env, morvane_peripheral_configuration_class,
                                     morvane_peripheral_configuration_init);
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCalibrationData(JNIEnv *env,
                                                                             jobject obj) {
    return get_record(
        env, obj, morvane_get_calibration_data, [&](const morvane_hid_feature_calibration_data &c) {
            return Args()
                .s(c.calibration_type)
                .z(c.is_calibrated)
                .i(c.rotation_scale)
                .i(c.local_multiplier_scale)
                .i(c.host_multiplier_scale)
                .i(c.rotation_sin_scaled)
                .i(c.rotation_cos_scaled)
                .i(c.local_width_calibrated)
                .i(c.local_height_calibrated)
                .i(low32(c.local_x_multiplier_scaled))
                .i(low32(c.local_x_offset))
                .i(low32(c.local_y_multiplier_scaled))
                .i(low32(c.local_y_offset))
                .i(low32(c.host_x_multiplier_scaled))
                .i(low32(c.host_x_offset))
                .i(low32(c.host_y_multiplier_scaled))
                .i(low32(c.host_y_offset))
                .build(env, morvane_calibration_data_class, morvane_calibration_data_init);
        });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDeviceStatus(JNIEnv *env,
                                                                          jobject obj) {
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
                          env->DeleteLocalRef(text);
                          return status;
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getTouchParameters(JNIEnv *env,
                                                                             jobject obj) {
    return get_record(
        env, obj, morvane_get_touch_parameters, [&](const morvane_hid_feature_touch_parameters &t) {
            return Args()
                .i(t.adc_average)
                .i(t.coordinate_average)
                .s(t.slope_down)
                .s(t.slope_liftoff)
                .i(t.slope_minimum)
                .i(t.pressure_single)
                .i(t.pressure_multiple)
                .i(t.gain)
                .z(t.error_correction_enable)
                .i(t.reserved)
                .i(t.scale_x)
                .s(t.offset_x)
                .i(t.scale_y)
                .s(t.offset_y)
                .build(env, morvane_touch_parameters_class, morvane_touch_parameters_init);
        });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getCalibrationState(JNIEnv *env,
                                                                              jobject obj) {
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
    return get_record(env, obj, morvane_get_device_configure,
                      [&](const morvane_hid_feature_device_configure &c) {
                          return Args()
                              .i(c.device_mode)
                              .i(c.device_id)
                              .build(env, morvane_configuration_class, morvane_configuration_init);
                      });
}

// ---- Setters with an object ----

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setOutputConfiguration(
    JNIEnv *env, jobject obj, jobject output_configuration_data) {
    set_record<morvane_hid_feature_output_parameters>(
        env, obj, output_configuration_data, "Output configuration data can't be null.",
        [](const Fields &f, morvane_hid_feature_output_parameters &r) {
            // The low 32 bits of the long are the wire value.
            r.output_report = static_cast<unsigned long>(static_cast<long>(
                static_cast<int32_t>(f.j(morvane_output_configuration_output_report_field))));
            set_enum(r.output_mode, f.u8(morvane_output_configuration_output_mode_field));
            set_enum(r.compression,
                     f.flag(morvane_output_configuration_compression_enable_field) +
                         2 * f.flag(morvane_output_configuration_high_res_compression_field));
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
    set_record<morvane_hid_feature_peripheral_configuration>(
        env, obj, peripheral_configuration_data, "Peripheral configuration data can't be null.",
        [](const Fields &f, morvane_hid_feature_peripheral_configuration &r) {
            set_enum(r.mag_card_output,
                     f.u8(morvane_peripheral_configuration_mag_card_output_field));
            r.save_as_default = f.flag(morvane_peripheral_configuration_save_as_default_field);
            r.load_factory_settings =
                f.flag(morvane_peripheral_configuration_load_factory_settings_field);
            return true;
        },
        morvane_set_peripheral_configuration);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setCalibrationData(JNIEnv *env, jobject obj,
                                                                          jobject calibrationData) {
    set_record<morvane_hid_feature_calibration_data>(
        env, obj, calibrationData, "Calibration data can't be null.",
        [](const Fields &f, morvane_hid_feature_calibration_data &r) {
            r.calibration_type =
                static_cast<uint8_t>(f.s(morvane_calibration_data_calibration_type_field));
            r.is_calibrated = f.flag(morvane_calibration_data_is_calibrated_field);
            r.rotation_scale = f.u16(morvane_calibration_data_rotational_scale_field);
            r.local_multiplier_scale = f.u16(morvane_calibration_data_local_multiplier_scale_field);
            r.host_multiplier_scale = f.u16(morvane_calibration_data_host_multiplier_scale_field);
            r.rotation_sin_scaled =
                static_cast<int16_t>(f.i(morvane_calibration_data_rotation_sin_scaled_field));
            r.rotation_cos_scaled =
                static_cast<int16_t>(f.i(morvane_calibration_data_rotation_cos_scaled_field));
            r.local_width_calibrated = f.u16(morvane_calibration_data_local_width_calibrated_field);
            r.local_height_calibrated =
                f.u16(morvane_calibration_data_local_height_calibrated_field);
            r.local_x_multiplier_scaled =
                f.i(morvane_calibration_data_local_x_multiplier_scaled_field);
            r.local_x_offset = f.i(morvane_calibration_data_local_x_offset_field);
            r.local_y_multiplier_scaled =
                f.i(morvane_calibration_data_local_y_multiplier_scaled_field);
            r.local_y_offset = f.i(morvane_calibration_data_local_y_offset_field);
            r.host_x_multiplier_scaled =
                f.i(morvane_calibration_data_host_x_multiplier_scaled_field);
            r.host_x_offset = f.i(morvane_calibration_data_host_x_offset_field);
            r.host_y_multiplier_scaled =
                f.i(morvane_calibration_data_host_y_multiplier_scaled_field);
            r.host_y_offset = f.i(morvane_calibration_data_host_y_offset_field);
            return true;
        },
        morvane_set_calibration_data);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDisplaySettings(JNIEnv *env, jobject obj,
                                                                          jobject displaySettings) {
    set_record<morvane_hid_feature_display_settings>(
        env, obj, displaySettings, "Display settings can't be null.",
        [](const Fields &f, morvane_hid_feature_display_settings &r) {
            r.brightness = f.u8(morvane_display_settings_brightness_field);
            r.contrast = f.u8(morvane_display_settings_contrast_field);
            r.red = f.u8(morvane_display_settings_red_field);
            r.green = f.u8(morvane_display_settings_green_field);
            r.blue = f.u8(morvane_display_settings_blue_field);
            r.set_command = f.u8(morvane_display_settings_setCommand_field);
            return true;
        },
        morvane_set_display_settings);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDeviceConfiguration(JNIEnv *env,
                                                                              jobject obj,
                                                                              jobject config) {
    set_record<morvane_hid_feature_device_configure>(
        env, obj, config, "Device configuration can't be null.",
        [](const Fields &f, morvane_hid_feature_device_configure &r) {
            r.device_mode = f.u8(morvane_configuration_device_mode_field);
            r.device_id = f.u8(morvane_configuration_device_id_field);
            return true;
        },
        morvane_set_device_configure);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFrequencyAmplitude(JNIEnv *env,
                                                                             jobject obj,
                                                                             jobject freq) {
    set_record<morvane_hid_feature_frequency_amplitude>(
        env, obj, freq, "Frequency amplitude settings can't be null.",
        [](const Fields &f, morvane_hid_feature_frequency_amplitude &r) {
            r.frequency = f.u8(morvane_frequency_amplitude_frequency_field);
            r.pen_amplitude = f.u8(morvane_frequency_amplitude_pen_amplitude_field);
            r.touch_amplitude = f.u8(morvane_frequency_amplitude_touch_amplitude_field);
            return true;
        },
        morvane_set_frequency_amplitude);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFirmwarePage(JNIEnv *env, jobject obj,
                                                                       jobject page) {
    set_record<morvane_hid_feature_firmware_download>(
        env, obj, page, "Firmware page can't be null.",
        [env](const Fields &f, morvane_hid_feature_firmware_download &r) {
            r.address = static_cast<uint32_t>(f.i(morvane_firmware_page_address_field));
            auto data = static_cast<jbyteArray>(f.l(morvane_firmware_page_data_field));
            if (data == nullptr) {
                morvane_throw_exception_str(env, "Firmware page can't be null.");
                return false;
            }
            const std::vector<uint8_t> bytes = morvane::jni::bytes_of(env, data);
            env->DeleteLocalRef(data);
            if (bytes.size() > sizeof r.data) {
                morvane_throw_exception_str(env, "Firmware page is too long.");
                return false;
            }
            std::copy(bytes.begin(), bytes.end(), r.data);
            r.checksum = static_cast<uint8_t>(f.b(morvane_firmware_page_checksum_field));
            return true;
        },
        morvane_set_firmware);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setGeneralParameters(JNIEnv *env,
                                                                            jobject obj,
                                                                            jobject params) {
    set_record<morvane_hid_feature_general_parameters>(
        env, obj, params, "General parameters can't be null.",
        [](const Fields &f, morvane_hid_feature_general_parameters &r) {
            r.xy_output_enable = f.flag(morvane_general_parameters_xyoutput_field);
            r.adc_output_enable = f.flag(morvane_general_parameters_adcoutput_field);
            r.map_coordinates = f.flag(morvane_general_parameters_mapcoordinates_field);
            r.channel_lock_enable = f.flag(morvane_general_parameters_channellockenable_field);
            r.channel_lock_number = f.u8(morvane_general_parameters_channellocknumber_field);
            r.reserved = f.u8(morvane_general_parameters_reserved_field);
            r.corner_lower_left = f.u8(morvane_general_parameters_cornerlowerleft_field);
            r.corner_upper_left = f.u8(morvane_general_parameters_cornerupperleft_field);
            r.corner_lower_right = f.u8(morvane_general_parameters_cornerlowerright_field);
            r.corner_upper_right = f.u8(morvane_general_parameters_cornerupperright_field);
            r.samples = f.u16(morvane_general_parameters_samples_field);
            r.filter_frequency = f.u8(morvane_general_parameters_filterfreq_field);
            return true;
        },
        morvane_set_general_parameters);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPenParameters(JNIEnv *env, jobject obj,
                                                                        jobject params) {
    set_record<morvane_hid_feature_pen_parameters>(
        env, obj, params, "Pen parameters can't be null.",
        [](const Fields &f, morvane_hid_feature_pen_parameters &r) {
            r.proximity = f.u16(morvane_pen_parameters_proximity_field);
            r.auto_pen_threshold = f.u16(morvane_pen_parameters_autopenthreshold_field);
            r.auto_touch_threshold = f.u16(morvane_pen_parameters_autotouchthreshold_field);
            r.adc_average = f.u8(morvane_pen_parameters_adc_average_field);
            r.coordinate_average = f.u8(morvane_pen_parameters_coordinate_average_field);
            r.offset_interval = f.u16(morvane_pen_parameters_offset_interval_field);
            r.debounce_pre_down = f.u8(morvane_pen_parameters_debounce_predown_field);
            r.debounce_post_down = f.u8(morvane_pen_parameters_debounce_postdown_field);
            r.debounce_pre_up = f.u8(morvane_pen_parameters_debounce_preup_field);
            r.debounce_post_up = f.u8(morvane_pen_parameters_debounce_postup_field);
            r.error_correction_enable = f.flag(morvane_pen_parameters_errorcorrectionenabled_field);
            r.reserved_1 = f.u8(morvane_pen_parameters_reserved1_field);
            r.offset_correction_enable =
                f.flag(morvane_pen_parameters_offsetcorrectionenabled_field);
            r.reserved_2 = f.u8(morvane_pen_parameters_reserved2_field);
            r.tip_inverted = f.flag(morvane_pen_parameters_tip_inverted_field);
            r.reserved_3 = f.u8(morvane_pen_parameters_reserved3_field);
            r.interrupt_rate = f.u16(morvane_pen_parameters_interrupt_rate_field);
            return true;
        },
        morvane_set_pen_parameters);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setTouchParameters(JNIEnv *env, jobject obj,
                                                                          jobject params) {
    set_record<morvane_hid_feature_touch_parameters>(
        env, obj, params, "Touch parameters can't be null.",
        [](const Fields &f, morvane_hid_feature_touch_parameters &r) {
            r.adc_average = f.u8(morvane_touch_parameters_adc_average_field);
            r.coordinate_average = f.u8(morvane_touch_parameters_coordinate_average_field);
            r.slope_down = f.s(morvane_touch_parameters_slope_down_field);
            r.slope_liftoff = f.s(morvane_touch_parameters_slope_liftoff_field);
            r.slope_minimum = f.u8(morvane_touch_parameters_slope_minimum_field);
            r.pressure_single = f.u16(morvane_touch_parameters_pressure_single_field);
            r.pressure_multiple = f.u16(morvane_touch_parameters_pressure_multiple_field);
            r.gain = f.u8(morvane_touch_parameters_gain_field);
            r.error_correction_enable =
                f.flag(morvane_touch_parameters_errorcorrectionenabled_field);
            r.reserved = f.u8(morvane_touch_parameters_reserved_field);
            r.scale_x = f.u16(morvane_touch_parameters_scalex_field);
            r.offset_x = f.s(morvane_touch_parameters_offsetx_field);
            r.scale_y = f.u16(morvane_touch_parameters_scaley_field);
            r.offset_y = f.s(morvane_touch_parameters_offsety_field);
            return true;
        },
        morvane_set_touch_parameters);
}

// ---- Plain arguments and commands ----

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRunMode(JNIEnv *env, jobject obj,
                                                                  jint runMode) {
    command(env, obj, [&](morvane_device *device) {
        morvane_device_run_mode mode{};
        set_enum(mode, runMode);
        return morvane_set_run_mode(device, mode);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setStartupMode(JNIEnv *env, jobject obj,
                                                                      jint startMode) {
    command(env, obj, [&](morvane_device *device) {
        morvane_device_acquisition_mode mode{};
        set_enum(mode, startMode);
        return morvane_set_startup_mode(device, mode);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPowerState(JNIEnv *env, jobject obj,
                                                                     jint powerState) {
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
        reset.hardware_reset = hardReset != JNI_FALSE ? 1 : 0;
        return morvane_set_asic_reset(device, reset);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setAsicRegister(JNIEnv *env, jobject obj,
                                                                       jbyte reg, jbyte value) {
    command(env, obj, [&](morvane_device *device) {
        morvane_hid_feature_register_set set{};
        set.register_id = static_cast<uint8_t>(reg);
        set.register_value = static_cast<uint8_t>(value);
        return morvane_set_asic_register(device, set);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFirmwareComplete(JNIEnv *env,
                                                                           jobject obj) {
    command(env, obj, [](morvane_device *device) {
        return morvane_set_firmware_download_status(device,
                                                    morvane_hid_feature_download_command_status{});
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_clearScreen(JNIEnv *env, jobject obj) {
    command(env, obj, morvane_clear_screen);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_calibrate(JNIEnv *env, jobject obj) {
    command(env, obj, morvane_device_calibrate);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_cancelCalibration(JNIEnv *env, jobject obj) {
    command(env, obj, morvane_device_cancel_calibrate);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setSerialNumber(JNIEnv *env, jobject obj,
                                                                       jstring serialNumber) {
    morvane_device *device =
        open_device_with(env, obj, serialNumber, "Serial number can't be null.");
    if (device == nullptr)
        return;
    const std::optional<std::string> text = morvane::jni::utf8_of(env, serialNumber);
    if (!text)
        return;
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
    if (env->GetArrayLength(ect) != static_cast<jsize>(sizeof table.data)) {
        morvane_throw_exception_str(env, "Error correction table length is not correct.");
        return;
    }
    env->GetByteArrayRegion(ect, 0, sizeof table.data, reinterpret_cast<jbyte *>(table.data));
    succeeded(env, morvane_set_error_correction(device, table));
}

}  // extern "C"
