// Device natives of the display's regions: the legacy region table, the
// device regions, the region index, the displayed region, the commit and
// the presets.
#include <algorithm>
#include <string>
#include <utility>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_objects.h"
#include "jni/jni_text.h"
#include "morvane/morvane-content.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-presets.h"
#include "morvane/morvane-regions.h"

// The library's device-region reader that also says how many records it
// returned.
extern "C" morvane_hid_feature_region *morvane_get_device_regions_counted(morvane_device *device,
                                                                          size_t *count);

using morvane::jni::Args;
using morvane::jni::command;
using morvane::jni::enum_value;
using morvane::jni::Fields;
using morvane::jni::get_index;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::succeeded;

namespace {

constexpr size_t kCaptionLimit = 99;  // the record's caption holds 99 bytes and the zero

Args &color(Args &args, const morvane_color &c) {
    return args.b(c.alpha).b(c.red).b(c.green).b(c.blue);
}

// The rectangle, the same four members in both kinds of record.
template <class Common>
void read_bounds(const Fields &f, Common &c) {
    c.x1 = f.u16(morvane_region_x1_field);
    c.x2 = f.u16(morvane_region_x2_field);
    c.y1 = f.u16(morvane_region_y1_field);
    c.y2 = f.u16(morvane_region_y2_field);
}

// The rectangle and the two colours, the end of the common constructor
// arguments of both kinds of record.
template <class Common>
Args &bounds_and_colors(Args &args, const Common &c, const morvane_color &foreground,
                        const morvane_color &background) {
    args.i(c.x1).i(c.x2).i(c.y1).i(c.y2);
    return color(color(args, foreground), background);
}

jstring caption_string(JNIEnv *env, const char (&caption)[100]) {
    return morvane::jni::new_string(env, caption, sizeof caption);
}

jobject legacy_region(JNIEnv *env, const morvane_device_region_info &region) {
    const morvane_device_region_common &c = region.common;
    Args args;
    args.i(c.region_number)
        .z(c.accept_touch)
        .z(c.decode)
        .z(c.visible)
        .z(c.in_use)
        .z(c.has_frame)
        .z(1)  // a legacy region has no output-to-host flag
        .z(c.reserved_1)
        .i(static_cast<jint>(c.reserved_2));
    bounds_and_colors(args, c, c.color_foreground, c.color_background);
    switch (enum_value(c.region_type)) {
        case MORVANE_REGION_TYPE_CONTAINER: {
            const auto &k = region.container;
            return args.z(k.ink_enable)
                .i(k.reserved_1)
                .i(k.reserved_2)
                .i(k.reserved_3)
                .build(env, morvane_region_container_class, morvane_region_container_init);
        }
        case MORVANE_REGION_TYPE_BUTTON: {
            const auto &k = region.button;
            jstring caption = caption_string(env, k.caption);
            jobject made = args.i(k.parent)
                               .z(k.enable)
                               .z(k.highlight_on_select)
                               .z(k.clear_on_select)
                               .z(0)
                               .z(0)
                               .i(k.reserved)
                               .l(caption)
                               .i(0)
                               .i(0)
                               .build(env, morvane_region_button_class, morvane_region_button_init);
            env->DeleteLocalRef(caption);
            return made;
        }
        case MORVANE_REGION_TYPE_LINE: {
            const auto &k = region.line;
            return args.i(k.parent)
                .i(k.width)
                .i(k.reserved)
                .build(env, morvane_region_line_class, morvane_region_line_init);
        }
        default:
            return args.build(env, morvane_region_null_class, morvane_region_null_init);
    }
}

jobject device_region(JNIEnv *env, const morvane_hid_feature_region &region) {
    const morvane_hid_feature_region_common &c = region.common;
    Args args;
    args.i(c.region_index)
        .z(c.accepts_touch)
        .z(c.decode_region)
        .z(1)  // a device region has no visible
        .z(1)  // and no in-use flag
        .z(c.has_frame)
        .z(c.output_to_host)
        .z(c.reserved_1)
        .i(c.reserved_2);
    bounds_and_colors(args, c, c.foreground_color, c.background_color);
    switch (enum_value(c.region_type)) {
        case MORVANE_REGION_TYPE_CONTAINER: {
            const auto &k = region.container;
            return args.z(k.ink_enabled)
                .i(k.ink_width)
                .i(k.reserved_1)
                .i(k.reserved_2)
                .build(env, morvane_region_container_class, morvane_region_container_init);
        }
        case MORVANE_REGION_TYPE_BUTTON: {
            const auto &k = region.button;
            jstring caption = caption_string(env, k.caption);
            jobject made = args.i(-1)
                               .z(k.enabled)
                               .z(k.highlight_on_select)
                               .z(k.clear_on_select)
                               .z(k.confirm_on_select)
                               .z(k.use_resource)
                               .i(k.reserved_1)
                               .l(caption)
                               .i(k.resource_number_normal)
                               .i(k.resource_number_selected)
                               .build(env, morvane_region_button_class, morvane_region_button_init);
            env->DeleteLocalRef(caption);
            return made;
        }
        case MORVANE_REGION_TYPE_LINE: {
            const auto &k = region.line;
            return args.i(-1)
                .i(k.line_width)
                .i(k.reserved_1)
                .build(env, morvane_region_line_class, morvane_region_line_init);
        }
        case MORVANE_REGION_TYPE_GRAPHIC: {
            const auto &k = region.graphic;
            return args.i(k.graphic_number)
                .i(enum_value(k.horizontal_justification))
                .i(enum_value(k.vertical_justification))
                .i(k.reserved_1)
                .build(env, morvane_region_graphic_class, morvane_region_graphic_init);
        }
        case MORVANE_REGION_TYPE_TEXT: {
            const auto &k = region.text;
            return args.i(k.resource_number)
                .i(k.font_number)
                .i(enum_value(k.horizontal_justification))
                .i(enum_value(k.vertical_justification))
                .i(k.reserved_1)
                .build(env, morvane_region_text_class, morvane_region_text_init);
        }
        default:
            return args.build(env, morvane_region_null_class, morvane_region_null_init);
    }
}

// A Java array of `count` regions built by `make(i)`; local references
// end per element.
template <class Make>
jobjectArray region_array(JNIEnv *env, size_t count, Make make) {
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(count), morvane_region_class, nullptr);
    for (size_t i = 0; array != nullptr && i < count; ++i) {
        jobject element = make(i);
        if (element == nullptr) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return array;
}

jobjectArray legacy_regions(JNIEnv *env, jobject obj,
                            morvane_device_region_info *(*read)(morvane_device *)) {
    morvane_device *device = morvane::jni::open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    morvane_device_region_info *regions = read(device);
    if (regions == nullptr) {
        morvane_throw_exception(env);
        return nullptr;
    }
    jobjectArray array = region_array(env, device->display_info.region_count,
                                      [&](size_t i) { return legacy_region(env, regions[i]); });
    morvane_free_regions(regions);
    return array;
}

// The colour's four components, each kept to its low byte.
bool read_color(JNIEnv *env, jobject color, morvane_color &out) {
    const std::pair<jmethodID, uint8_t *> components[] = {{morvane_color_get_alpha, &out.alpha},
                                                          {morvane_color_get_red, &out.red},
                                                          {morvane_color_get_green, &out.green},
                                                          {morvane_color_get_blue, &out.blue}};
    for (const auto &[getter, component] : components) {
        *component = static_cast<uint8_t>(env->CallIntMethod(color, getter));
        if (env->ExceptionCheck())
            return false;
    }
    return true;
}

bool read_colors(JNIEnv *env, const Fields &f, morvane_color *foreground,
                 morvane_color *background) {
    jobject fg = f.l(morvane_region_foreground_color_field);
    jobject bg = background != nullptr ? f.l(morvane_region_background_color_field) : nullptr;
    bool ok = fg != nullptr && (background == nullptr || bg != nullptr);
    if (!ok)
        morvane_throw_exception_str(env, "Region colors can't be null.");
    ok = ok && read_color(env, fg, *foreground) &&
         (background == nullptr || read_color(env, bg, *background));
    env->DeleteLocalRef(fg);
    env->DeleteLocalRef(bg);
    return ok;
}

// A button's caption, checked against the pad's caption length (and the
// record's 99 bytes) before anything is sent.
bool read_caption(JNIEnv *env, const Fields &f, const morvane_device *device,
                  char (&caption)[100]) {
    auto string = static_cast<jstring>(f.l(morvane_button_region_caption_field));
    if (string == nullptr) {
        morvane_throw_exception_str(env, "Caption can't be null.");
        return false;
    }
    const std::optional<std::string> text = morvane::jni::utf8_of(env, string);
    env->DeleteLocalRef(string);
    if (!text)
        return false;
    const size_t limit = std::min<size_t>(device->display_info.max_caption_length, kCaptionLimit);
    if (text->size() > limit) {
        morvane_throw_exception_str(env, "Caption for button exceed maximum length.");
        return false;
    }
    std::copy(text->begin(), text->end(), caption);
    caption[text->size()] = '\0';
    return true;
}

bool is_a(JNIEnv *env, jobject object, jclass type) {
    return env->IsInstanceOf(object, type) != JNI_FALSE;
}

bool fill_legacy(JNIEnv *env, const Fields &f, const morvane_device *device,
                 morvane_device_region_info &r) {
    morvane_device_region_common &c = r.common;
    if (!read_colors(env, f, &c.color_foreground, &c.color_background))
        return false;
    c.region_number = f.u8(morvane_region_number_field);
    c.accept_touch = f.flag(morvane_region_accept_touch_field);
    c.decode = f.flag(morvane_region_decode_field);
    c.visible = f.flag(morvane_region_visible_field);
    c.in_use = f.flag(morvane_region_in_use_field);
    c.has_frame = f.flag(morvane_region_has_frame_field);
    c.reserved_1 = f.flag(morvane_region_reserved1_field);
    c.reserved_2 = static_cast<uint32_t>(f.i(morvane_region_reserved2_field));
    read_bounds(f, c);
    if (is_a(env, f.obj, morvane_region_button_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_BUTTON);
        auto &k = r.button;
        if (!read_caption(env, f, device, k.caption))
            return false;
        k.parent = f.u8(morvane_button_region_parent_field);
        k.enable = f.flag(morvane_button_region_enable_field);
        k.highlight_on_select = f.flag(morvane_button_region_highlight_on_select_field);
        k.clear_on_select = f.flag(morvane_button_region_clear_on_select_field);
        k.reserved = f.u16(morvane_button_region_button_reserved_field);
    } else if (is_a(env, f.obj, morvane_region_container_class)) {
        // The inverse of the getter: the reserved fields come back in place.
        set_enum(c.region_type, MORVANE_REGION_TYPE_CONTAINER);
        auto &k = r.container;
        k.ink_enable = f.flag(morvane_container_region_ink_enabled_field);
        k.reserved_1 = f.u8(morvane_container_region_ink_width_field);
        k.reserved_2 = f.u8(morvane_container_region_reserved1_field);
        k.reserved_3 = f.u16(morvane_container_region_reserved2_field);
    } else if (is_a(env, f.obj, morvane_region_line_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_LINE);
        auto &k = r.line;
        k.parent = f.u8(morvane_line_region_parent_field);
        k.width = f.u8(morvane_line_region_width_field);
        k.reserved = f.u16(morvane_line_region_reserved_field);
    } else {
        set_enum(c.region_type, MORVANE_REGION_TYPE_NULL);
    }
    return !env->ExceptionCheck();
}

bool fill_device_region(JNIEnv *env, const Fields &f, const morvane_device *device,
                        morvane_hid_feature_region &r) {
    morvane_hid_feature_region_common &c = r.common;
    if (!read_colors(env, f, &c.foreground_color, &c.background_color))
        return false;
    c.region_index = f.u8(morvane_region_number_field);
    c.accepts_touch = f.flag(morvane_region_accept_touch_field);
    c.decode_region = f.flag(morvane_region_decode_field);
    c.has_frame = f.flag(morvane_region_has_frame_field);
    c.output_to_host = f.flag(morvane_region_output_to_host);
    c.reserved_1 = f.flag(morvane_region_reserved1_field);
    c.reserved_2 = f.u8(morvane_region_reserved2_field);
    read_bounds(f, c);
    if (is_a(env, f.obj, morvane_region_button_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_BUTTON);
        auto &k = r.button;
        if (!read_caption(env, f, device, k.caption))
            return false;
        k.enabled = f.flag(morvane_button_region_enable_field);
        k.highlight_on_select = f.flag(morvane_button_region_highlight_on_select_field);
        k.clear_on_select = f.flag(morvane_button_region_clear_on_select_field);
        k.confirm_on_select = f.flag(morvane_button_region_confirm_on_select_field);
        k.use_resource = f.flag(morvane_button_region_use_resource_field);
        k.reserved_1 = f.u8(morvane_button_region_button_reserved_field);
        k.resource_number_normal = f.u8(morvane_button_region_resource_number_normal_field);
        k.resource_number_selected = f.u8(morvane_button_region_resource_number_selected_field);
    } else if (is_a(env, f.obj, morvane_region_container_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_CONTAINER);
        auto &k = r.container;
        k.ink_enabled = f.flag(morvane_container_region_ink_enabled_field);
        k.ink_width = f.u8(morvane_container_region_ink_width_field);
        k.reserved_1 = f.u8(morvane_container_region_reserved1_field);
        k.reserved_2 = f.u8(morvane_container_region_reserved2_field);
    } else if (is_a(env, f.obj, morvane_region_line_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_LINE);
        auto &k = r.line;
        k.line_width = f.u8(morvane_line_region_width_field);
        k.reserved_1 = f.u8(morvane_line_region_reserved_field);
    } else if (is_a(env, f.obj, morvane_region_graphic_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_GRAPHIC);
        auto &k = r.graphic;
        k.graphic_number = f.u8(morvane_graphic_region_resource_number_field);
        set_enum(k.horizontal_justification,
                 f.i(morvane_graphic_region_horizontal_justification_field));
        set_enum(k.vertical_justification,
                 f.i(morvane_graphic_region_vertical_justification_field));
        k.reserved_1 = f.u8(morvane_graphic_region_graphic_reserved_field);
        k.reserved_2 = k.reserved_1;
    } else if (is_a(env, f.obj, morvane_region_text_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_TEXT);
        auto &k = r.text;
        k.resource_number = f.u8(morvane_text_region_resource_number_field);
        k.font_number = f.u8(morvane_text_region_font_number_field);
        set_enum(k.horizontal_justification,
                 f.i(morvane_text_region_horizontal_justification_field));
        set_enum(k.vertical_justification, f.i(morvane_text_region_vertical_justification_field));
        k.reserved_1 = f.u8(morvane_text_region_text_reserved_field);
    } else {
        set_enum(c.region_type, MORVANE_REGION_TYPE_NULL);
    }
    return !env->ExceptionCheck();
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getRegionIndex(JNIEnv *env, jobject obj) {
    return get_index(env, obj, morvane_get_region_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRegionIndex(JNIEnv *env, jobject obj,
                                                                      jint index) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_set_region_idx(device, static_cast<uint8_t>(index));
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteRegion(JNIEnv *env, jobject obj,
                                                                    jint region) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_delete_region(device, static_cast<uint8_t>(region));
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteDeviceRegion(JNIEnv *env, jobject obj,
                                                                          jint region) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_delete_device_region(device, static_cast<uint8_t>(region));
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPrimaryRegion(JNIEnv *env, jobject obj,
                                                                        jint regionId) {
    command(env, obj, [&](morvane_device *device) {
        morvane_hid_feature_display_content content{};
        content.report_id = 101;
        content.content = static_cast<uint8_t>(regionId);
        return morvane_set_display_content(device, content);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_saveRegions(JNIEnv *env, jobject obj,
                                                                   jboolean commit) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_set_region_commit(device, commit != JNI_FALSE
                                                     ? MORVANE_REGION_SAVE_CHANGES
                                                     : MORVANE_REGION_DISCARD_CHANGES);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setOrdavisMode(JNIEnv *env, jobject obj,
                                                                      jboolean commit_changes) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_set_ordavis_mode(device, commit_changes != JNI_FALSE ? 1 : 0);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setBrisquelMode(JNIEnv *env, jobject obj,
                                                                       jboolean commit_changes) {
    command(env, obj, [&](morvane_device *device) {
        return morvane_set_brisquel_mode(device, commit_changes != JNI_FALSE ? 1 : 0);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_restoreDefaultRegions(JNIEnv *env,
                                                                             jobject obj) {
    command(env, obj, morvane_restore_default_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getRegions(JNIEnv *env,
                                                                          jobject obj) {
    return legacy_regions(env, obj, morvane_get_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getDefaultRegions(JNIEnv *env,
                                                                                 jobject obj) {
    return legacy_regions(env, obj, morvane_get_default_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getDeviceRegions(JNIEnv *env,
                                                                                jobject obj) {
    morvane_device *device = morvane::jni::open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    size_t count = 0;
    morvane_hid_feature_region *regions = morvane_get_device_regions_counted(device, &count);
    if (regions == nullptr) {
        morvane_throw_exception(env);
        return nullptr;
    }
    jobjectArray array =
        region_array(env, count, [&](size_t i) { return device_region(env, regions[i]); });
    morvane_free_device_regions(regions);
    return array;
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDeviceRegion(JNIEnv *env,
                                                                          jobject obj) {
    return morvane::jni::get_record(
        env, obj, morvane_get_region,
        [&](const morvane_hid_feature_region &region) { return device_region(env, region); });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRegion(JNIEnv *env, jobject obj,
                                                                 jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    morvane_device_region_info record{};
    if (fill_legacy(env, Fields{env, region}, device, record))
        succeeded(env, morvane_set_region(device, &record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDeviceRegion(JNIEnv *env, jobject obj,
                                                                       jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    morvane_hid_feature_region record{};
    if (fill_device_region(env, Fields{env, region}, device, record))
        succeeded(env, morvane_set_region_contents(device, record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_updateRegion(JNIEnv *env, jobject obj,
                                                                    jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    const Fields f{env, region};
    morvane_hid_feature_region_update update{};
    if (!read_colors(env, f, &update.color_foreground, nullptr))
        return;
    update.visible = f.flag(morvane_region_visible_field);
    update.region_number = f.u8(morvane_region_number_field);
    if (is_a(env, region, morvane_region_container_class))
        update.function_enable = f.flag(morvane_container_region_ink_enabled_field);
    else if (is_a(env, region, morvane_region_line_class))
        update.function_enable = 1;
    else if (is_a(env, region, morvane_region_button_class))
        update.function_enable = f.flag(morvane_button_region_enable_field);
    if (!env->ExceptionCheck())
        succeeded(env, morvane_update_region(device, &update));
}

}  // extern "C"
