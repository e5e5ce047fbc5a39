// The cache is three tables (classes, fields, methods) walked in order by
// one loop. The first failed lookup stops the fill with its Java error
// pending, releases what was stored and leaves the cache empty.
#include "jni/jni_cache.h"

#include <atomic>
#include <mutex>
#include <span>

#include "jni/jni_text.h"

JavaVM *morvane_vm = nullptr;

namespace {

enum class Kind { Class, Field, Method, StaticMethod };

struct Lookup {
    Kind kind;
    jclass *owner;  // the class variable a member is looked up on
    const char *name;
    const char *signature;
    void *target;
};

std::atomic<char> morvane_global_init_done{0};

std::mutex &fill_lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

}  // namespace

jclass morvane_coordinate_range_class = nullptr;
jclass morvane_device_class = nullptr;
jclass morvane_device_manager_class = nullptr;
jclass morvane_device_notification_listener_class = nullptr;
jclass morvane_display_class = nullptr;
jclass morvane_display_settings_class = nullptr;
jclass morvane_frequency_amplitude_class = nullptr;
jclass morvane_tuning_status_class = nullptr;
jclass morvane_general_parameters_class = nullptr;
jclass morvane_input_listener_class = nullptr;
jclass morvane_operating_modes_class = nullptr;
jclass morvane_resource_class = nullptr;
jclass morvane_resource_info_class = nullptr;
jclass morvane_resource_availability_class = nullptr;
jclass morvane_resource_graphic_class = nullptr;
jclass morvane_resource_text_class = nullptr;
jclass morvane_resource_invalid_class = nullptr;
jclass morvane_region_button_class = nullptr;
jclass morvane_region_container_class = nullptr;
jclass morvane_region_graphic_class = nullptr;
jclass morvane_region_text_class = nullptr;
jclass morvane_region_line_class = nullptr;
jclass morvane_region_null_class = nullptr;
jclass morvane_region_class = nullptr;
jclass morvane_screen_class = nullptr;
jclass morvane_screen_modify_class = nullptr;
jclass morvane_screen_region_info_class = nullptr;
jclass morvane_exception_class = nullptr;
jclass morvane_version_class = nullptr;
jclass morvane_adc_channel_values_class = nullptr;
jclass morvane_adc_scan_values_class = nullptr;
jclass morvane_button_down_class = nullptr;
jclass morvane_button_move_class = nullptr;
jclass morvane_button_event_class = nullptr;
jclass morvane_button_press_class = nullptr;
jclass morvane_button_up_class = nullptr;
jclass morvane_coordinate_class = nullptr;
jclass morvane_extended_coordinate_class = nullptr;
jclass morvane_debug_coordinate_class = nullptr;
jclass morvane_mag_swipe_class = nullptr;
jclass morvane_pen_parameters_class = nullptr;
jclass morvane_output_configuration_class = nullptr;
jclass morvane_peripheral_configuration_class = nullptr;
jclass morvane_device_status_class = nullptr;
jclass morvane_calibration_data_class = nullptr;
jclass morvane_touch_parameters_class = nullptr;
jclass morvane_calibration_state_class = nullptr;
jclass morvane_configuration_class = nullptr;
jclass morvane_firmware_page_class = nullptr;
jclass morvane_display_chunk_class = nullptr;
jclass morvane_color_class = nullptr;
jclass morvane_capabilities_class = nullptr;
jfieldID morvane_device_path_field = nullptr;
jfieldID morvane_device_model_field = nullptr;
jfieldID morvane_device_manufacturer_field = nullptr;
jfieldID morvane_device_vendor_id_field = nullptr;
jfieldID morvane_device_product_id_field = nullptr;
jfieldID morvane_device_ptr_field = nullptr;
jfieldID morvane_device_driver_ptr_field = nullptr;
jfieldID morvane_device_driver_defined_ptr_field = nullptr;
jfieldID morvane_display_settings_brightness_field = nullptr;
jfieldID morvane_display_settings_contrast_field = nullptr;
jfieldID morvane_display_settings_red_field = nullptr;
jfieldID morvane_display_settings_green_field = nullptr;
jfieldID morvane_display_settings_blue_field = nullptr;
jfieldID morvane_display_settings_setCommand_field = nullptr;
jfieldID morvane_configuration_device_mode_field = nullptr;
jfieldID morvane_configuration_device_id_field = nullptr;
jfieldID morvane_frequency_amplitude_frequency_field = nullptr;
jfieldID morvane_frequency_amplitude_pen_amplitude_field = nullptr;
jfieldID morvane_frequency_amplitude_touch_amplitude_field = nullptr;
jfieldID morvane_tuning_status_tuning_mode_field = nullptr;
jfieldID morvane_tuning_status_tuning_state_field = nullptr;
jfieldID morvane_tuning_status_device_gain_field = nullptr;
jfieldID morvane_firmware_page_address_field = nullptr;
jfieldID morvane_firmware_page_data_field = nullptr;
jfieldID morvane_firmware_page_checksum_field = nullptr;
jfieldID morvane_general_parameters_xyoutput_field = nullptr;
jfieldID morvane_general_parameters_adcoutput_field = nullptr;
jfieldID morvane_general_parameters_mapcoordinates_field = nullptr;
jfieldID morvane_general_parameters_channellockenable_field = nullptr;
jfieldID morvane_general_parameters_channellocknumber_field = nullptr;
jfieldID morvane_general_parameters_reserved_field = nullptr;
jfieldID morvane_general_parameters_cornerlowerleft_field = nullptr;
jfieldID morvane_general_parameters_cornerupperleft_field = nullptr;
jfieldID morvane_general_parameters_cornerlowerright_field = nullptr;
jfieldID morvane_general_parameters_cornerupperright_field = nullptr;
jfieldID morvane_general_parameters_samples_field = nullptr;
jfieldID morvane_general_parameters_filterfreq_field = nullptr;
jfieldID morvane_pen_parameters_proximity_field = nullptr;
jfieldID morvane_pen_parameters_autopenthreshold_field = nullptr;
jfieldID morvane_pen_parameters_autotouchthreshold_field = nullptr;
jfieldID morvane_pen_parameters_adc_average_field = nullptr;
jfieldID morvane_pen_parameters_coordinate_average_field = nullptr;
jfieldID morvane_pen_parameters_offset_interval_field = nullptr;
jfieldID morvane_pen_parameters_debounce_predown_field = nullptr;
jfieldID morvane_pen_parameters_debounce_postdown_field = nullptr;
jfieldID morvane_pen_parameters_debounce_preup_field = nullptr;
jfieldID morvane_pen_parameters_debounce_postup_field = nullptr;
jfieldID morvane_pen_parameters_errorcorrectionenabled_field = nullptr;
jfieldID morvane_pen_parameters_reserved1_field = nullptr;
jfieldID morvane_pen_parameters_offsetcorrectionenabled_field = nullptr;
jfieldID morvane_pen_parameters_reserved2_field = nullptr;
jfieldID morvane_pen_parameters_tip_inverted_field = nullptr;
jfieldID morvane_pen_parameters_reserved3_field = nullptr;
jfieldID morvane_pen_parameters_interrupt_rate_field = nullptr;
jfieldID morvane_calibration_data_calibration_type_field = nullptr;
jfieldID morvane_calibration_data_is_calibrated_field = nullptr;
jfieldID morvane_calibration_data_rotational_scale_field = nullptr;
jfieldID morvane_calibration_data_local_multiplier_scale_field = nullptr;
jfieldID morvane_calibration_data_host_multiplier_scale_field = nullptr;
jfieldID morvane_calibration_data_rotation_sin_scaled_field = nullptr;
jfieldID morvane_calibration_data_rotation_cos_scaled_field = nullptr;
jfieldID morvane_calibration_data_local_width_calibrated_field = nullptr;
jfieldID morvane_calibration_data_local_height_calibrated_field = nullptr;
jfieldID morvane_calibration_data_local_x_multiplier_scaled_field = nullptr;
jfieldID morvane_calibration_data_local_x_offset_field = nullptr;
jfieldID morvane_calibration_data_local_y_multiplier_scaled_field = nullptr;
jfieldID morvane_calibration_data_local_y_offset_field = nullptr;
jfieldID morvane_calibration_data_host_x_multiplier_scaled_field = nullptr;
jfieldID morvane_calibration_data_host_x_offset_field = nullptr;
jfieldID morvane_calibration_data_host_y_multiplier_scaled_field = nullptr;
jfieldID morvane_calibration_data_host_y_offset_field = nullptr;
jfieldID morvane_output_configuration_output_report_field = nullptr;
jfieldID morvane_output_configuration_output_mode_field = nullptr;
jfieldID morvane_output_configuration_compression_enable_field = nullptr;
jfieldID morvane_output_configuration_high_res_compression_field = nullptr;
jfieldID morvane_output_configuration_packets_per_second_field = nullptr;
jfieldID morvane_output_configuration_save_as_default_field = nullptr;
jfieldID morvane_output_configuration_load_factory_settings_field = nullptr;
jfieldID morvane_peripheral_configuration_mag_card_output_field = nullptr;
jfieldID morvane_peripheral_configuration_save_as_default_field = nullptr;
jfieldID morvane_peripheral_configuration_load_factory_settings_field = nullptr;
jfieldID morvane_touch_parameters_adc_average_field = nullptr;
jfieldID morvane_touch_parameters_coordinate_average_field = nullptr;
jfieldID morvane_touch_parameters_slope_down_field = nullptr;
jfieldID morvane_touch_parameters_slope_liftoff_field = nullptr;
jfieldID morvane_touch_parameters_slope_minimum_field = nullptr;
jfieldID morvane_touch_parameters_pressure_single_field = nullptr;
jfieldID morvane_touch_parameters_pressure_multiple_field = nullptr;
jfieldID morvane_touch_parameters_gain_field = nullptr;
jfieldID morvane_touch_parameters_errorcorrectionenabled_field = nullptr;
jfieldID morvane_touch_parameters_reserved_field = nullptr;
jfieldID morvane_touch_parameters_scalex_field = nullptr;
jfieldID morvane_touch_parameters_offsetx_field = nullptr;
jfieldID morvane_touch_parameters_scaley_field = nullptr;
jfieldID morvane_touch_parameters_offsety_field = nullptr;
jfieldID morvane_display_chunk_x_field = nullptr;
jfieldID morvane_display_chunk_y_field = nullptr;
jfieldID morvane_display_chunk_width_field = nullptr;
jfieldID morvane_display_chunk_height_field = nullptr;
jfieldID morvane_display_chunk_bits_per_pixel_field = nullptr;
jfieldID morvane_display_chunk_raster_field = nullptr;
jfieldID morvane_resource_resource_number_field = nullptr;
jfieldID morvane_resource_graphic_data_field = nullptr;
jfieldID morvane_resource_text_text_field = nullptr;
jfieldID morvane_resource_info_resource_number_field = nullptr;
jfieldID morvane_resource_info_resource_type_field = nullptr;
jfieldID morvane_resrouce_info_resource_size_field = nullptr;
jfieldID morvane_region_number_field = nullptr;
jfieldID morvane_region_accept_touch_field = nullptr;
jfieldID morvane_region_decode_field = nullptr;
jfieldID morvane_region_visible_field = nullptr;
jfieldID morvane_region_in_use_field = nullptr;
jfieldID morvane_region_has_frame_field = nullptr;
jfieldID morvane_region_output_to_host = nullptr;
jfieldID morvane_region_reserved1_field = nullptr;
jfieldID morvane_region_reserved2_field = nullptr;
jfieldID morvane_region_x1_field = nullptr;
jfieldID morvane_region_x2_field = nullptr;
jfieldID morvane_region_y1_field = nullptr;
jfieldID morvane_region_y2_field = nullptr;
jfieldID morvane_region_foreground_color_field = nullptr;
jfieldID morvane_region_background_color_field = nullptr;
jfieldID morvane_button_region_parent_field = nullptr;
jfieldID morvane_button_region_enable_field = nullptr;
jfieldID morvane_button_region_highlight_on_select_field = nullptr;
jfieldID morvane_button_region_clear_on_select_field = nullptr;
jfieldID morvane_button_region_confirm_on_select_field = nullptr;
jfieldID morvane_button_region_use_resource_field = nullptr;
jfieldID morvane_button_region_button_reserved_field = nullptr;
jfieldID morvane_button_region_resource_number_normal_field = nullptr;
jfieldID morvane_button_region_resource_number_selected_field = nullptr;
jfieldID morvane_button_region_caption_field = nullptr;
jfieldID morvane_container_region_ink_enabled_field = nullptr;
jfieldID morvane_container_region_ink_width_field = nullptr;
jfieldID morvane_container_region_reserved1_field = nullptr;
jfieldID morvane_container_region_reserved2_field = nullptr;
jfieldID morvane_line_region_parent_field = nullptr;
jfieldID morvane_line_region_width_field = nullptr;
jfieldID morvane_line_region_reserved_field = nullptr;
jfieldID morvane_graphic_region_resource_number_field = nullptr;
jfieldID morvane_graphic_region_horizontal_justification_field = nullptr;
jfieldID morvane_graphic_region_vertical_justification_field = nullptr;
jfieldID morvane_graphic_region_graphic_reserved_field = nullptr;
jfieldID morvane_text_region_resource_number_field = nullptr;
jfieldID morvane_text_region_font_number_field = nullptr;
jfieldID morvane_text_region_horizontal_justification_field = nullptr;
jfieldID morvane_text_region_vertical_justification_field = nullptr;
jfieldID morvane_text_region_text_reserved_field = nullptr;
jfieldID morvane_screen_screen_number_field = nullptr;
jfieldID morvane_screen_reset_timeout_on_activity_field = nullptr;
jfieldID morvane_screen_reserved_field = nullptr;
jfieldID morvane_screen_timeout_field = nullptr;
jfieldID morvane_screen_timeout_next_screen_field = nullptr;
jfieldID morvane_screen_region_indexes_field = nullptr;
jfieldID morvane_screen_screen_next_list_field = nullptr;
jfieldID morvane_screen_modify_reserved_field = nullptr;
jfieldID morvane_screen_modify_add_region_field = nullptr;
jfieldID morvane_screen_modify_remove_region_field = nullptr;
jfieldID morvane_screen_modify_set_timeout_field = nullptr;
jfieldID morvane_screen_modify_screen_index_field = nullptr;
jfieldID morvane_screen_modify_region_index_field = nullptr;
jfieldID morvane_screen_modify_region_screen_next_field = nullptr;
jfieldID morvane_screen_modify_timeout_value_field = nullptr;
jfieldID morvane_screen_modify_timeout_screen_next_field = nullptr;
jmethodID morvane_display_init = nullptr;
jmethodID morvane_version_init = nullptr;
jmethodID morvane_resource_graphic_init = nullptr;
jmethodID morvane_resource_text_init = nullptr;
jmethodID morvane_resource_invalid_init = nullptr;
jmethodID morvane_resource_info_init = nullptr;
jmethodID morvane_resource_availability_init = nullptr;
jmethodID morvane_region_button_init = nullptr;
jmethodID morvane_region_container_init = nullptr;
jmethodID morvane_region_line_init = nullptr;
jmethodID morvane_region_graphic_init = nullptr;
jmethodID morvane_region_text_init = nullptr;
jmethodID morvane_region_null_init = nullptr;
jmethodID morvane_screen_init = nullptr;
jmethodID morvane_screen_modify_init = nullptr;
jmethodID morvane_screen_region_info_init = nullptr;
jmethodID morvane_display_settings_init = nullptr;
jmethodID morvane_coordinate_range_init = nullptr;
jmethodID morvane_operating_modes_init = nullptr;
jmethodID morvane_general_parameters_init = nullptr;
jmethodID morvane_frequency_amplitude_init = nullptr;
jmethodID morvane_tuning_status_init = nullptr;
jmethodID morvane_pen_parameters_init = nullptr;
jmethodID morvane_output_configuration_init = nullptr;
jmethodID morvane_peripheral_configuration_init = nullptr;
jmethodID morvane_calibration_data_init = nullptr;
jmethodID morvane_device_status_init = nullptr;
jmethodID morvane_touch_parameters_init = nullptr;
jmethodID morvane_calibration_state_init = nullptr;
jmethodID morvane_device_init = nullptr;
jmethodID morvane_configuration_init = nullptr;
jmethodID morvane_coordinate_init = nullptr;
jmethodID morvane_extended_coordinate_init = nullptr;
jmethodID morvane_mag_swipe_init = nullptr;
jmethodID morvane_button_down_init = nullptr;
jmethodID morvane_button_move_init = nullptr;
jmethodID morvane_button_up_init = nullptr;
jmethodID morvane_button_press_init = nullptr;
jmethodID morvane_adc_scan_values_init = nullptr;
jmethodID morvane_adc_channel_values_init = nullptr;
jmethodID morvane_debug_coordinate_init = nullptr;
jmethodID morvane_capabilities_init = nullptr;
jmethodID morvane_device_set_ptr = nullptr;
jmethodID morvane_device_set_driver_ptr = nullptr;
jmethodID morvane_device_set_driver_defined_ptr = nullptr;
jmethodID morvane_device_manager_push_event = nullptr;
jmethodID morvane_push_coordinate_event = nullptr;
jmethodID morvane_push_magnetic_card_event = nullptr;
jmethodID morvane_push_button_event = nullptr;
jmethodID morvane_push_adc_scan_event = nullptr;
jmethodID morvane_push_adc_channel_event = nullptr;
jmethodID morvane_push_debug_coordinate_event = nullptr;
jmethodID morvane_push_raw_input_report = nullptr;
jmethodID morvane_color_get_alpha = nullptr;
jmethodID morvane_color_get_red = nullptr;
jmethodID morvane_color_get_green = nullptr;
jmethodID morvane_color_get_blue = nullptr;

const Lookup kClasses[] = {
    {Kind::Class, nullptr, "com/morvane/ordavis/CoordinateRange", nullptr,
     &morvane_coordinate_range_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Device", nullptr, &morvane_device_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/DeviceManager", nullptr,
     &morvane_device_manager_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/DeviceNotificationListener", nullptr,
     &morvane_device_notification_listener_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Display", nullptr, &morvane_display_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/DisplaySettings", nullptr,
     &morvane_display_settings_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/FrequencyAmplitude", nullptr,
     &morvane_frequency_amplitude_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/TuningStatus", nullptr,
     &morvane_tuning_status_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/GeneralParameters", nullptr,
     &morvane_general_parameters_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/InputListener", nullptr,
     &morvane_input_listener_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/OperatingModes", nullptr,
     &morvane_operating_modes_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Resource", nullptr, &morvane_resource_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ResourceInfo", nullptr,
     &morvane_resource_info_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ResourceAvailability", nullptr,
     &morvane_resource_availability_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ResourceGraphic", nullptr,
     &morvane_resource_graphic_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ResourceText", nullptr,
     &morvane_resource_text_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ResourceInvalid", nullptr,
     &morvane_resource_invalid_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionButton", nullptr,
     &morvane_region_button_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionContainer", nullptr,
     &morvane_region_container_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionGraphic", nullptr,
     &morvane_region_graphic_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionText", nullptr, &morvane_region_text_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionLine", nullptr, &morvane_region_line_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/RegionNull", nullptr, &morvane_region_null_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Region", nullptr, &morvane_region_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Screen", nullptr, &morvane_screen_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ScreenModify", nullptr,
     &morvane_screen_modify_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/ScreenRegionInfo", nullptr,
     &morvane_screen_region_info_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/MorvaneException", nullptr,
     &morvane_exception_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Version", nullptr, &morvane_version_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ADCChannelValues", nullptr,
     &morvane_adc_channel_values_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ADCScanValues", nullptr,
     &morvane_adc_scan_values_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ButtonDown", nullptr,
     &morvane_button_down_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ButtonMove", nullptr,
     &morvane_button_move_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ButtonEvent", nullptr,
     &morvane_button_event_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ButtonPress", nullptr,
     &morvane_button_press_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ButtonUp", nullptr, &morvane_button_up_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/Coordinate", nullptr,
     &morvane_coordinate_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/ExtendedCoordinate", nullptr,
     &morvane_extended_coordinate_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/DebugCoordinate", nullptr,
     &morvane_debug_coordinate_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/input/MagneticCardSwipe", nullptr,
     &morvane_mag_swipe_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/PenParameters", nullptr,
     &morvane_pen_parameters_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/OutputConfiguration", nullptr,
     &morvane_output_configuration_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/PeripheralConfiguration", nullptr,
     &morvane_peripheral_configuration_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/DeviceStatus", nullptr,
     &morvane_device_status_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/CalibrationData", nullptr,
     &morvane_calibration_data_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/TouchParameters", nullptr,
     &morvane_touch_parameters_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/CalibrationState", nullptr,
     &morvane_calibration_state_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Configuration", nullptr,
     &morvane_configuration_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/FirmwarePage", nullptr,
     &morvane_firmware_page_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/DisplayChunk", nullptr,
     &morvane_display_chunk_class},
    {Kind::Class, nullptr, "java/awt/Color", nullptr, &morvane_color_class},
    {Kind::Class, nullptr, "com/morvane/ordavis/Capabilities", nullptr,
     &morvane_capabilities_class},
};

const Lookup kFields[] = {
    {Kind::Field, &morvane_device_class, "path", "Ljava/lang/String;", &morvane_device_path_field},
    {Kind::Field, &morvane_device_class, "model", "Ljava/lang/String;",
     &morvane_device_model_field},
    {Kind::Field, &morvane_device_class, "manufacturer", "Ljava/lang/String;",
     &morvane_device_manufacturer_field},
    {Kind::Field, &morvane_device_class, "vendorId", "I", &morvane_device_vendor_id_field},
    {Kind::Field, &morvane_device_class, "productId", "I", &morvane_device_product_id_field},
    {Kind::Field, &morvane_device_class, "ptr", "J", &morvane_device_ptr_field},
    {Kind::Field, &morvane_device_class, "driverPtr", "J", &morvane_device_driver_ptr_field},
    {Kind::Field, &morvane_device_class, "driverDefinedPtr", "J",
     &morvane_device_driver_defined_ptr_field},
    {Kind::Field, &morvane_display_settings_class, "brightness", "I",
     &morvane_display_settings_brightness_field},
    {Kind::Field, &morvane_display_settings_class, "contrast", "I",
     &morvane_display_settings_contrast_field},
    {Kind::Field, &morvane_display_settings_class, "red", "I", &morvane_display_settings_red_field},
    {Kind::Field, &morvane_display_settings_class, "green", "I",
     &morvane_display_settings_green_field},
    {Kind::Field, &morvane_display_settings_class, "blue", "I",
     &morvane_display_settings_blue_field},
    {Kind::Field, &morvane_display_settings_class, "setCommand", "I",
     &morvane_display_settings_setCommand_field},
    {Kind::Field, &morvane_configuration_class, "deviceMode", "I",
     &morvane_configuration_device_mode_field},
    {Kind::Field, &morvane_configuration_class, "deviceId", "I",
     &morvane_configuration_device_id_field},
    {Kind::Field, &morvane_frequency_amplitude_class, "frequency", "I",
     &morvane_frequency_amplitude_frequency_field},
    {Kind::Field, &morvane_frequency_amplitude_class, "penAmplitude", "I",
     &morvane_frequency_amplitude_pen_amplitude_field},
    {Kind::Field, &morvane_frequency_amplitude_class, "touchAmplitude", "I",
     &morvane_frequency_amplitude_touch_amplitude_field},
    {Kind::Field, &morvane_tuning_status_class, "tuningMode", "Z",
     &morvane_tuning_status_tuning_mode_field},
    {Kind::Field, &morvane_tuning_status_class, "tuningState", "I",
     &morvane_tuning_status_tuning_state_field},
    {Kind::Field, &morvane_tuning_status_class, "deviceGain", "I",
     &morvane_tuning_status_device_gain_field},
    {Kind::Field, &morvane_firmware_page_class, "address", "I",
     &morvane_firmware_page_address_field},
    {Kind::Field, &morvane_firmware_page_class, "data", "[B", &morvane_firmware_page_data_field},
    {Kind::Field, &morvane_firmware_page_class, "checksum", "B",
     &morvane_firmware_page_checksum_field},
    {Kind::Field, &morvane_general_parameters_class, "xyOutputEnabled", "Z",
     &morvane_general_parameters_xyoutput_field},
    {Kind::Field, &morvane_general_parameters_class, "adcOutputEnabled", "Z",
     &morvane_general_parameters_adcoutput_field},
    {Kind::Field, &morvane_general_parameters_class, "mapCoordinates", "Z",
     &morvane_general_parameters_mapcoordinates_field},
    {Kind::Field, &morvane_general_parameters_class, "channelLockEnable", "Z",
     &morvane_general_parameters_channellockenable_field},
    {Kind::Field, &morvane_general_parameters_class, "channelLockNumber", "I",
     &morvane_general_parameters_channellocknumber_field},
    {Kind::Field, &morvane_general_parameters_class, "reserved", "I",
     &morvane_general_parameters_reserved_field},
    {Kind::Field, &morvane_general_parameters_class, "cornerLowerLeft", "I",
     &morvane_general_parameters_cornerlowerleft_field},
    {Kind::Field, &morvane_general_parameters_class, "cornerUpperLeft", "I",
     &morvane_general_parameters_cornerupperleft_field},
    {Kind::Field, &morvane_general_parameters_class, "cornerLowerRight", "I",
     &morvane_general_parameters_cornerlowerright_field},
    {Kind::Field, &morvane_general_parameters_class, "cornerUpperRight", "I",
     &morvane_general_parameters_cornerupperright_field},
    {Kind::Field, &morvane_general_parameters_class, "samples", "I",
     &morvane_general_parameters_samples_field},
    {Kind::Field, &morvane_general_parameters_class, "filterFrequency", "I",
     &morvane_general_parameters_filterfreq_field},
    {Kind::Field, &morvane_pen_parameters_class, "proximity", "I",
     &morvane_pen_parameters_proximity_field},
    {Kind::Field, &morvane_pen_parameters_class, "autoPenThreshold", "I",
     &morvane_pen_parameters_autopenthreshold_field},
    {Kind::Field, &morvane_pen_parameters_class, "autoTouchThreshold", "I",
     &morvane_pen_parameters_autotouchthreshold_field},
    {Kind::Field, &morvane_pen_parameters_class, "adcAverage", "I",
     &morvane_pen_parameters_adc_average_field},
    {Kind::Field, &morvane_pen_parameters_class, "coordinateAverage", "I",
     &morvane_pen_parameters_coordinate_average_field},
    {Kind::Field, &morvane_pen_parameters_class, "offsetInterval", "I",
     &morvane_pen_parameters_offset_interval_field},
    {Kind::Field, &morvane_pen_parameters_class, "debouncePreDown", "I",
     &morvane_pen_parameters_debounce_predown_field},
    {Kind::Field, &morvane_pen_parameters_class, "debouncePostDown", "I",
     &morvane_pen_parameters_debounce_postdown_field},
    {Kind::Field, &morvane_pen_parameters_class, "debouncePreUp", "I",
     &morvane_pen_parameters_debounce_preup_field},
    {Kind::Field, &morvane_pen_parameters_class, "debouncePostUp", "I",
     &morvane_pen_parameters_debounce_postup_field},
    {Kind::Field, &morvane_pen_parameters_class, "errorCorrectionEnabled", "Z",
     &morvane_pen_parameters_errorcorrectionenabled_field},
    {Kind::Field, &morvane_pen_parameters_class, "reserved1", "I",
     &morvane_pen_parameters_reserved1_field},
    {Kind::Field, &morvane_pen_parameters_class, "offsetCorrectionEnabled", "Z",
     &morvane_pen_parameters_offsetcorrectionenabled_field},
    {Kind::Field, &morvane_pen_parameters_class, "reserved2", "I",
     &morvane_pen_parameters_reserved2_field},
    {Kind::Field, &morvane_pen_parameters_class, "tipInverted", "Z",
     &morvane_pen_parameters_tip_inverted_field},
    {Kind::Field, &morvane_pen_parameters_class, "reserved3", "I",
     &morvane_pen_parameters_reserved3_field},
    {Kind::Field, &morvane_pen_parameters_class, "interruptRate", "I",
     &morvane_pen_parameters_interrupt_rate_field},
    {Kind::Field, &morvane_calibration_data_class, "calibrationType", "S",
     &morvane_calibration_data_calibration_type_field},
    {Kind::Field, &morvane_calibration_data_class, "isCalibrated", "Z",
     &morvane_calibration_data_is_calibrated_field},
    {Kind::Field, &morvane_calibration_data_class, "rotationScale", "I",
     &morvane_calibration_data_rotational_scale_field},
    {Kind::Field, &morvane_calibration_data_class, "localMultiplierScale", "I",
     &morvane_calibration_data_local_multiplier_scale_field},
    {Kind::Field, &morvane_calibration_data_class, "hostMultiplierScale", "I",
     &morvane_calibration_data_host_multiplier_scale_field},
    {Kind::Field, &morvane_calibration_data_class, "rotationSINScaled", "I",
     &morvane_calibration_data_rotation_sin_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "rotationCOSScaled", "I",
     &morvane_calibration_data_rotation_cos_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "localWidthCalibrated", "I",
     &morvane_calibration_data_local_width_calibrated_field},
    {Kind::Field, &morvane_calibration_data_class, "localHeightCalibrated", "I",
     &morvane_calibration_data_local_height_calibrated_field},
    {Kind::Field, &morvane_calibration_data_class, "localXMultiplierScaled", "I",
     &morvane_calibration_data_local_x_multiplier_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "localXOffset", "I",
     &morvane_calibration_data_local_x_offset_field},
    {Kind::Field, &morvane_calibration_data_class, "localYMultiplierScaled", "I",
     &morvane_calibration_data_local_y_multiplier_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "localYOffset", "I",
     &morvane_calibration_data_local_y_offset_field},
    {Kind::Field, &morvane_calibration_data_class, "hostXMultiplierScaled", "I",
     &morvane_calibration_data_host_x_multiplier_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "hostXOffset", "I",
     &morvane_calibration_data_host_x_offset_field},
    {Kind::Field, &morvane_calibration_data_class, "hostYMultiplierScaled", "I",
     &morvane_calibration_data_host_y_multiplier_scaled_field},
    {Kind::Field, &morvane_calibration_data_class, "hostYOffset", "I",
     &morvane_calibration_data_host_y_offset_field},
    {Kind::Field, &morvane_output_configuration_class, "outputReport", "J",
     &morvane_output_configuration_output_report_field},
    {Kind::Field, &morvane_output_configuration_class, "outputMode", "I",
     &morvane_output_configuration_output_mode_field},
    {Kind::Field, &morvane_output_configuration_class, "compressionEnable", "Z",
     &morvane_output_configuration_compression_enable_field},
    {Kind::Field, &morvane_output_configuration_class, "compressionHiRes", "Z",
     &morvane_output_configuration_high_res_compression_field},
    {Kind::Field, &morvane_output_configuration_class, "packetsPerSecond", "I",
     &morvane_output_configuration_packets_per_second_field},
    {Kind::Field, &morvane_output_configuration_class, "saveAsDefault", "Z",
     &morvane_output_configuration_save_as_default_field},
    {Kind::Field, &morvane_output_configuration_class, "loadFactorySettings", "Z",
     &morvane_output_configuration_load_factory_settings_field},
    {Kind::Field, &morvane_peripheral_configuration_class, "magCardOutput", "I",
     &morvane_peripheral_configuration_mag_card_output_field},
    {Kind::Field, &morvane_peripheral_configuration_class, "saveAsDefault", "Z",
     &morvane_peripheral_configuration_save_as_default_field},
    {Kind::Field, &morvane_peripheral_configuration_class, "loadFactorySettings", "Z",
     &morvane_peripheral_configuration_load_factory_settings_field},
    {Kind::Field, &morvane_touch_parameters_class, "adcAverage", "I",
     &morvane_touch_parameters_adc_average_field},
    {Kind::Field, &morvane_touch_parameters_class, "coordinateAverage", "I",
     &morvane_touch_parameters_coordinate_average_field},
    {Kind::Field, &morvane_touch_parameters_class, "slopeDown", "S",
     &morvane_touch_parameters_slope_down_field},
    {Kind::Field, &morvane_touch_parameters_class, "slopeLiftoff", "S",
     &morvane_touch_parameters_slope_liftoff_field},
    {Kind::Field, &morvane_touch_parameters_class, "slopeMinimum", "I",
     &morvane_touch_parameters_slope_minimum_field},
    {Kind::Field, &morvane_touch_parameters_class, "pressureSingle", "I",
     &morvane_touch_parameters_pressure_single_field},
    {Kind::Field, &morvane_touch_parameters_class, "pressureMultiple", "I",
     &morvane_touch_parameters_pressure_multiple_field},
    {Kind::Field, &morvane_touch_parameters_class, "gain", "I",
     &morvane_touch_parameters_gain_field},
    {Kind::Field, &morvane_touch_parameters_class, "errorCorrectionEnabled", "Z",
     &morvane_touch_parameters_errorcorrectionenabled_field},
    {Kind::Field, &morvane_touch_parameters_class, "reserved", "I",
     &morvane_touch_parameters_reserved_field},
    {Kind::Field, &morvane_touch_parameters_class, "scaleX", "I",
     &morvane_touch_parameters_scalex_field},
    {Kind::Field, &morvane_touch_parameters_class, "offsetX", "S",
     &morvane_touch_parameters_offsetx_field},
    {Kind::Field, &morvane_touch_parameters_class, "scaleY", "I",
     &morvane_touch_parameters_scaley_field},
    {Kind::Field, &morvane_touch_parameters_class, "offsetY", "S",
     &morvane_touch_parameters_offsety_field},
    {Kind::Field, &morvane_display_chunk_class, "x", "I", &morvane_display_chunk_x_field},
    {Kind::Field, &morvane_display_chunk_class, "y", "I", &morvane_display_chunk_y_field},
    {Kind::Field, &morvane_display_chunk_class, "width", "I", &morvane_display_chunk_width_field},
    {Kind::Field, &morvane_display_chunk_class, "height", "I", &morvane_display_chunk_height_field},
    {Kind::Field, &morvane_display_chunk_class, "bitsPerPixel", "B",
     &morvane_display_chunk_bits_per_pixel_field},
    {Kind::Field, &morvane_display_chunk_class, "raster", "[B",
     &morvane_display_chunk_raster_field},
    {Kind::Field, &morvane_resource_class, "resourceNumber", "I",
     &morvane_resource_resource_number_field},
    {Kind::Field, &morvane_resource_graphic_class, "data", "[B",
     &morvane_resource_graphic_data_field},
    {Kind::Field, &morvane_resource_text_class, "text", "Ljava/lang/String;",
     &morvane_resource_text_text_field},
    {Kind::Field, &morvane_resource_info_class, "number", "I",
     &morvane_resource_info_resource_number_field},
    {Kind::Field, &morvane_resource_info_class, "type", "I",
     &morvane_resource_info_resource_type_field},
    {Kind::Field, &morvane_resource_info_class, "size", "I",
     &morvane_resrouce_info_resource_size_field},
    {Kind::Field, &morvane_region_class, "number", "I", &morvane_region_number_field},
    {Kind::Field, &morvane_region_class, "acceptTouch", "Z", &morvane_region_accept_touch_field},
    {Kind::Field, &morvane_region_class, "decode", "Z", &morvane_region_decode_field},
    {Kind::Field, &morvane_region_class, "visible", "Z", &morvane_region_visible_field},
    {Kind::Field, &morvane_region_class, "inUse", "Z", &morvane_region_in_use_field},
    {Kind::Field, &morvane_region_class, "hasFrame", "Z", &morvane_region_has_frame_field},
    {Kind::Field, &morvane_region_class, "outputToHost", "Z", &morvane_region_output_to_host},
    {Kind::Field, &morvane_region_class, "reserved1", "Z", &morvane_region_reserved1_field},
    {Kind::Field, &morvane_region_class, "reserved2", "I", &morvane_region_reserved2_field},
    {Kind::Field, &morvane_region_class, "x1", "I", &morvane_region_x1_field},
    {Kind::Field, &morvane_region_class, "x2", "I", &morvane_region_x2_field},
    {Kind::Field, &morvane_region_class, "y1", "I", &morvane_region_y1_field},
    {Kind::Field, &morvane_region_class, "y2", "I", &morvane_region_y2_field},
    {Kind::Field, &morvane_region_class, "colorForeground", "Ljava/awt/Color;",
     &morvane_region_foreground_color_field},
    {Kind::Field, &morvane_region_class, "colorBackground", "Ljava/awt/Color;",
     &morvane_region_background_color_field},
    {Kind::Field, &morvane_region_button_class, "buttonParent", "I",
     &morvane_button_region_parent_field},
    {Kind::Field, &morvane_region_button_class, "enable", "Z", &morvane_button_region_enable_field},
    {Kind::Field, &morvane_region_button_class, "highlightOnSelect", "Z",
     &morvane_button_region_highlight_on_select_field},
    {Kind::Field, &morvane_region_button_class, "clearOnSelect", "Z",
     &morvane_button_region_clear_on_select_field},
    {Kind::Field, &morvane_region_button_class, "confirmOnSelect", "Z",
     &morvane_button_region_confirm_on_select_field},
    {Kind::Field, &morvane_region_button_class, "useResource", "Z",
     &morvane_button_region_use_resource_field},
    {Kind::Field, &morvane_region_button_class, "buttonReserved", "I",
     &morvane_button_region_button_reserved_field},
    {Kind::Field, &morvane_region_button_class, "resourceNumberNormal", "I",
     &morvane_button_region_resource_number_normal_field},
    {Kind::Field, &morvane_region_button_class, "resourceNumberSelected", "I",
     &morvane_button_region_resource_number_selected_field},
    {Kind::Field, &morvane_region_button_class, "caption", "Ljava/lang/String;",
     &morvane_button_region_caption_field},
    {Kind::Field, &morvane_region_container_class, "inkEnabled", "Z",
     &morvane_container_region_ink_enabled_field},
    {Kind::Field, &morvane_region_container_class, "inkWidth", "I",
     &morvane_container_region_ink_width_field},
    {Kind::Field, &morvane_region_container_class, "containerReserved1", "I",
     &morvane_container_region_reserved1_field},
    {Kind::Field, &morvane_region_container_class, "containerReserved2", "I",
     &morvane_container_region_reserved2_field},
    {Kind::Field, &morvane_region_line_class, "lineParent", "I", &morvane_line_region_parent_field},
    {Kind::Field, &morvane_region_line_class, "width", "I", &morvane_line_region_width_field},
    {Kind::Field, &morvane_region_line_class, "lineReserved", "I",
     &morvane_line_region_reserved_field},
    {Kind::Field, &morvane_region_graphic_class, "resourceNumber", "I",
     &morvane_graphic_region_resource_number_field},
    {Kind::Field, &morvane_region_graphic_class, "horizontalJustification", "I",
     &morvane_graphic_region_horizontal_justification_field},
    {Kind::Field, &morvane_region_graphic_class, "verticalJustification", "I",
     &morvane_graphic_region_vertical_justification_field},
    {Kind::Field, &morvane_region_graphic_class, "graphicReserved", "I",
     &morvane_graphic_region_graphic_reserved_field},
    {Kind::Field, &morvane_region_text_class, "resourceNumber", "I",
     &morvane_text_region_resource_number_field},
    {Kind::Field, &morvane_region_text_class, "fontNumber", "I",
     &morvane_text_region_font_number_field},
    {Kind::Field, &morvane_region_text_class, "horizontalJustification", "I",
     &morvane_text_region_horizontal_justification_field},
    {Kind::Field, &morvane_region_text_class, "verticalJustification", "I",
     &morvane_text_region_vertical_justification_field},
    {Kind::Field, &morvane_region_text_class, "textReserved", "I",
     &morvane_text_region_text_reserved_field},
    {Kind::Field, &morvane_screen_class, "number", "I", &morvane_screen_screen_number_field},
    {Kind::Field, &morvane_screen_class, "resetTimeoutOnActivity", "Z",
     &morvane_screen_reset_timeout_on_activity_field},
    {Kind::Field, &morvane_screen_class, "reserved", "[I", &morvane_screen_reserved_field},
    {Kind::Field, &morvane_screen_class, "timeout", "I", &morvane_screen_timeout_field},
    {Kind::Field, &morvane_screen_class, "timeoutNextScreen", "I",
     &morvane_screen_timeout_next_screen_field},
    {Kind::Field, &morvane_screen_class, "regionIndexes", "[I",
     &morvane_screen_region_indexes_field},
    {Kind::Field, &morvane_screen_class, "screenNextList", "[I",
     &morvane_screen_screen_next_list_field},
    {Kind::Field, &morvane_screen_modify_class, "reserved", "[I",
     &morvane_screen_modify_reserved_field},
    {Kind::Field, &morvane_screen_modify_class, "addRegion", "Z",
     &morvane_screen_modify_add_region_field},
    {Kind::Field, &morvane_screen_modify_class, "removeRegion", "Z",
     &morvane_screen_modify_remove_region_field},
    {Kind::Field, &morvane_screen_modify_class, "setTimeout", "Z",
     &morvane_screen_modify_set_timeout_field},
    {Kind::Field, &morvane_screen_modify_class, "screenIndex", "I",
     &morvane_screen_modify_screen_index_field},
    {Kind::Field, &morvane_screen_modify_class, "regionIndex", "I",
     &morvane_screen_modify_region_index_field},
    {Kind::Field, &morvane_screen_modify_class, "regionScreenNext", "I",
     &morvane_screen_modify_region_screen_next_field},
    {Kind::Field, &morvane_screen_modify_class, "timeoutValue", "I",
     &morvane_screen_modify_timeout_value_field},
    {Kind::Field, &morvane_screen_modify_class, "timeoutScreenNext", "I",
     &morvane_screen_modify_timeout_screen_next_field},
};

const Lookup kMethods[] = {
    {Kind::Method, &morvane_display_class, "<init>", "(IIIIIII)V", &morvane_display_init},
    {Kind::Method, &morvane_version_class, "<init>", "(IIIIIII)V", &morvane_version_init},
    {Kind::Method, &morvane_resource_graphic_class, "<init>", "(I[B)V",
     &morvane_resource_graphic_init},
    {Kind::Method, &morvane_resource_text_class, "<init>", "(ILjava/lang/String;)V",
     &morvane_resource_text_init},
    {Kind::Method, &morvane_resource_invalid_class, "<init>", "(I)V",
     &morvane_resource_invalid_init},
    {Kind::Method, &morvane_resource_info_class, "<init>", "(III)V", &morvane_resource_info_init},
    {Kind::Method, &morvane_resource_availability_class, "<init>", "(II[I)V",
     &morvane_resource_availability_init},
    {Kind::Method, &morvane_region_button_class, "<init>",
     "(IZZZZZZZIIIIIBBBBBBBBIZZZZZILjava/lang/String;II)V", &morvane_region_button_init},
    {Kind::Method, &morvane_region_container_class, "<init>", "(IZZZZZZZIIIIIBBBBBBBBZIII)V",
     &morvane_region_container_init},
    {Kind::Method, &morvane_region_line_class, "<init>", "(IZZZZZZZIIIIIBBBBBBBBIII)V",
     &morvane_region_line_init},
    {Kind::Method, &morvane_region_graphic_class, "<init>", "(IZZZZZZZIIIIIBBBBBBBBIIII)V",
     &morvane_region_graphic_init},
    {Kind::Method, &morvane_region_text_class, "<init>", "(IZZZZZZZIIIIIBBBBBBBBIIIII)V",
     &morvane_region_text_init},
    {Kind::Method, &morvane_region_null_class, "<init>", "(IZZZZZZZIIIIIBBBBBBBB)V",
     &morvane_region_null_init},
    {Kind::Method, &morvane_screen_class, "<init>", "(IZ[III[I[I)V", &morvane_screen_init},
    {Kind::Method, &morvane_screen_modify_class, "<init>", "([IZZZIIIII)V",
     &morvane_screen_modify_init},
    {Kind::Method, &morvane_screen_region_info_class, "<init>", "(IIIIIIII[I)V",
     &morvane_screen_region_info_init},
    {Kind::Method, &morvane_display_settings_class, "<init>", "(IIIIII)V",
     &morvane_display_settings_init},
    {Kind::Method, &morvane_coordinate_range_class, "<init>", "(IIII)V",
     &morvane_coordinate_range_init},
    {Kind::Method, &morvane_operating_modes_class, "<init>", "(IIIII)V",
     &morvane_operating_modes_init},
    {Kind::Method, &morvane_general_parameters_class, "<init>", "(ZZZZIIIIIIII)V",
     &morvane_general_parameters_init},
    {Kind::Method, &morvane_frequency_amplitude_class, "<init>", "(III)V",
     &morvane_frequency_amplitude_init},
    {Kind::Method, &morvane_tuning_status_class, "<init>", "(ZZII)V", &morvane_tuning_status_init},
    {Kind::Method, &morvane_pen_parameters_class, "<init>", "(IIIIIIIIIIZIZIZII)V",
     &morvane_pen_parameters_init},
    {Kind::Method, &morvane_output_configuration_class, "<init>", "(JIIIZZ)V",
     &morvane_output_configuration_init},
    {Kind::Method, &morvane_peripheral_configuration_class, "<init>", "(IZZ)V",
     &morvane_peripheral_configuration_init},
    {Kind::Method, &morvane_calibration_data_class, "<init>", "(SZIIIIIIIIIIIIIII)V",
     &morvane_calibration_data_init},
    {Kind::Method, &morvane_device_status_class, "<init>", "(ZZZZZZZZZZIIILjava/lang/String;)V",
     &morvane_device_status_init},
    {Kind::Method, &morvane_touch_parameters_class, "<init>", "(IISSIIIIZIISIS)V",
     &morvane_touch_parameters_init},
    {Kind::Method, &morvane_calibration_state_class, "<init>", "(ZI)V",
     &morvane_calibration_state_init},
    {Kind::Method, &morvane_device_class, "<init>",
     "(Ljava/lang/String;IILjava/lang/String;Ljava/lang/String;)V", &morvane_device_init},
    {Kind::Method, &morvane_configuration_class, "<init>", "(II)V", &morvane_configuration_init},
    {Kind::Method, &morvane_coordinate_class, "<init>", "(ZZII)V", &morvane_coordinate_init},
    {Kind::Method, &morvane_extended_coordinate_class, "<init>", "(ZZIII)V",
     &morvane_extended_coordinate_init},
    {Kind::Method, &morvane_mag_swipe_class, "<init>",
     "(IIIILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", &morvane_mag_swipe_init},
    {Kind::Method, &morvane_button_down_class, "<init>", "(III)V", &morvane_button_down_init},
    {Kind::Method, &morvane_button_move_class, "<init>", "(III)V", &morvane_button_move_init},
    {Kind::Method, &morvane_button_up_class, "<init>", "(III)V", &morvane_button_up_init},
    {Kind::Method, &morvane_button_press_class, "<init>", "(III)V", &morvane_button_press_init},
    {Kind::Method, &morvane_adc_scan_values_class, "<init>", "(ZZIIII)V",
     &morvane_adc_scan_values_init},
    {Kind::Method, &morvane_adc_channel_values_class, "<init>", "(IIIII)V",
     &morvane_adc_channel_values_init},
    {Kind::Method, &morvane_debug_coordinate_class, "<init>", "(ZZIIIIIIIIII)V",
     &morvane_debug_coordinate_init},
    {Kind::Method, &morvane_capabilities_class, "<init>", "(IIIIIIIIIIIIIIIIIIIIIIIZIIIIII)V",
     &morvane_capabilities_init},
    {Kind::Method, &morvane_device_class, "setPtr", "(J)V", &morvane_device_set_ptr},
    {Kind::Method, &morvane_device_class, "setDriverPtr", "(J)V", &morvane_device_set_driver_ptr},
    {Kind::Method, &morvane_device_class, "setDriverDefinedPtr", "(J)V",
     &morvane_device_set_driver_defined_ptr},
    {Kind::StaticMethod, &morvane_device_manager_class, "pushDeviceNotification",
     "(ILjava/lang/String;)V", &morvane_device_manager_push_event},
    {Kind::Method, &morvane_device_class, "pushCoordinateEvent",
     "(Lcom/morvane/ordavis/input/Coordinate;)V", &morvane_push_coordinate_event},
    {Kind::Method, &morvane_device_class, "pushMagneticCardSwipeEvent",
     "(Lcom/morvane/ordavis/input/MagneticCardSwipe;)V", &morvane_push_magnetic_card_event},
    {Kind::Method, &morvane_device_class, "pushButtonEvent",
     "(Lcom/morvane/ordavis/input/ButtonEvent;)V", &morvane_push_button_event},
    {Kind::Method, &morvane_device_class, "pushADCScanValuesEvent",
     "(Lcom/morvane/ordavis/input/ADCScanValues;)V", &morvane_push_adc_scan_event},
    {Kind::Method, &morvane_device_class, "pushADCChannelValuesEvent",
     "(Lcom/morvane/ordavis/input/ADCChannelValues;)V", &morvane_push_adc_channel_event},
    {Kind::Method, &morvane_device_class, "pushDebugCoordinateEvent",
     "(Lcom/morvane/ordavis/input/DebugCoordinate;)V", &morvane_push_debug_coordinate_event},
    {Kind::Method, &morvane_device_class, "pushRawInputReport", "([B)V",
     &morvane_push_raw_input_report},
    {Kind::Method, &morvane_color_class, "getAlpha", "()I", &morvane_color_get_alpha},
    {Kind::Method, &morvane_color_class, "getRed", "()I", &morvane_color_get_red},
    {Kind::Method, &morvane_color_class, "getGreen", "()I", &morvane_color_get_green},
    {Kind::Method, &morvane_color_class, "getBlue", "()I", &morvane_color_get_blue},
};

namespace {

void drop_classes(JNIEnv *env) {
    for (const Lookup &entry : kClasses) {
        auto *slot = static_cast<jclass *>(entry.target);
        if (*slot != nullptr)
            env->DeleteGlobalRef(*slot);
        *slot = nullptr;
    }
}

bool look_up(JNIEnv *env, const Lookup &entry) {
    switch (entry.kind) {
        case Kind::Class: {
            jclass local = env->FindClass(entry.name);
            if (local == nullptr)
                return false;
            auto *slot = static_cast<jclass *>(entry.target);
            *slot = static_cast<jclass>(env->NewGlobalRef(local));
            env->DeleteLocalRef(local);
            return *slot != nullptr;
        }
        case Kind::Field: {
            jfieldID id = env->GetFieldID(*entry.owner, entry.name, entry.signature);
            *static_cast<jfieldID *>(entry.target) = id;
            return id != nullptr;
        }
        case Kind::Method:
        case Kind::StaticMethod: {
            jmethodID id = entry.kind == Kind::Method
                               ? env->GetMethodID(*entry.owner, entry.name, entry.signature)
                               : env->GetStaticMethodID(*entry.owner, entry.name, entry.signature);
            *static_cast<jmethodID *>(entry.target) = id;
            return id != nullptr;
        }
    }
    return false;
}

}  // namespace

bool morvane_global_init_is_done() {
    return morvane_global_init_done.load(std::memory_order_acquire) != 0;
}

bool morvane_global_init(JNIEnv *env) {
    if (morvane_global_init_is_done())
        return true;
    std::lock_guard guard(fill_lock());
    if (morvane_global_init_done.load(std::memory_order_relaxed) != 0)
        return true;
    if (env->GetJavaVM(&morvane_vm) != JNI_OK)
        return false;
    const std::span<const Lookup> tables[] = {kClasses, kFields, kMethods};
    for (std::span<const Lookup> table : tables) {
        for (const Lookup &entry : table) {
            if (!look_up(env, entry)) {
                drop_classes(env);
                return false;
            }
        }
    }
    morvane_global_init_done.store(1, std::memory_order_release);
    return true;
}

jint morvane_throw_exception(JNIEnv *env) {
    return morvane_throw_exception_str(env, morvane_get_last_error());
}

jint morvane_throw_exception_str(JNIEnv *env, const char *str) {
    jclass exception = env->FindClass("com/morvane/ordavis/MorvaneException");
    if (exception == nullptr)
        return 0;
    if (morvane::jni::is_ascii(str)) {
        env->ThrowNew(exception, str);
    } else {
        // ThrowNew wants modified UTF-8; other text goes through a string of
        // our own conversion and the class's (String) constructor.
        jmethodID init = env->GetMethodID(exception, "<init>", "(Ljava/lang/String;)V");
        jstring message = init != nullptr ? morvane::jni::new_string(env, str, 1024) : nullptr;
        if (message != nullptr) {
            auto thrown = static_cast<jthrowable>(env->NewObject(exception, init, message));
            if (thrown != nullptr)
                env->Throw(thrown);
            env->DeleteLocalRef(thrown);
            env->DeleteLocalRef(message);
        }
    }
    env->DeleteLocalRef(exception);
    return 0;
}
