// Device natives of the display's regions: the legacy region table, the
// device regions, the region index, the displayed region, the commit and
// the presets.
#include <algorithm>
#include <string>
#include <utility>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_members.h"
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
using morvane::jni::fixed_flag;
using morvane::jni::fixed_int;
using morvane::jni::flag_field;
using morvane::jni::get_index;
using morvane::jni::int_field;
using morvane::jni::members;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::set_index;
using morvane::jni::succeeded;

namespace {

constexpr size_t kCaptionLimit = 99;  // the record's caption holds 99 bytes and the zero

// Appends the four components as Java bytes in alpha, red, green, blue order and returns args so
// the calls chain.
Args &color(Args &args, const morvane_color &c) {
    return args.b(c.alpha).b(c.red).b(c.green).b(c.blue);
}

// The fields of the two kinds of region record, in the order of the Java
// constructors' arguments. The colours end the common arguments, a
// button's caption comes between its two lists; both are read on their
// own, first, since reading them can fail.
using Legacy = morvane_device_region_common;
// Thirteen arguments. The output-to-host position is filled on put and reads nothing on get, so a
// legacy record never takes that flag from Java.
constexpr auto kLegacyCommon =
    members<Legacy>(int_field(&morvane_region_number_field, &Legacy::region_number),
                    flag_field(&morvane_region_accept_touch_field, &Legacy::accept_touch),
                    flag_field(&morvane_region_decode_field, &Legacy::decode),
                    flag_field(&morvane_region_visible_field, &Legacy::visible),
                    flag_field(&morvane_region_in_use_field, &Legacy::in_use),
                    flag_field(&morvane_region_has_frame_field, &Legacy::has_frame),
                    fixed_flag(true),  // a legacy region has no output-to-host flag
                    flag_field(&morvane_region_reserved1_field, &Legacy::reserved_1),
                    int_field(&morvane_region_reserved2_field, &Legacy::reserved_2),
                    int_field(&morvane_region_x1_field, &Legacy::x1),
                    int_field(&morvane_region_x2_field, &Legacy::x2),
                    int_field(&morvane_region_y1_field, &Legacy::y1),
                    int_field(&morvane_region_y2_field, &Legacy::y2));

// The inverse of the getter: the reserved fields come back in place.
using LegacyContainer = morvane_device_region_container;
// Java's ink width goes into reserved_1 and its two reserved fields into reserved_2 and
// reserved_3, the same pairs on get as on put, so a container read and written back keeps its
// values.
constexpr auto kLegacyContainer = members<LegacyContainer>(
    flag_field(&morvane_container_region_ink_enabled_field, &LegacyContainer::ink_enable),
    int_field(&morvane_container_region_ink_width_field, &LegacyContainer::reserved_1),
    int_field(&morvane_container_region_reserved1_field, &LegacyContainer::reserved_2),
    int_field(&morvane_container_region_reserved2_field, &LegacyContainer::reserved_3));

using LegacyButton = morvane_device_region_button;
// The two fixed false flags fill Java's confirm and resource arguments; on get they read nothing.
constexpr auto kLegacyButton = members<LegacyButton>(
    int_field(&morvane_button_region_parent_field, &LegacyButton::parent),
    flag_field(&morvane_button_region_enable_field, &LegacyButton::enable),
    flag_field(&morvane_button_region_highlight_on_select_field,
               &LegacyButton::highlight_on_select),
    flag_field(&morvane_button_region_clear_on_select_field, &LegacyButton::clear_on_select),
    fixed_flag(false),  // no confirm-on-select
    fixed_flag(false),  // and no resource
    int_field(&morvane_button_region_button_reserved_field, &LegacyButton::reserved));
// Puts two zero resource numbers after the caption and reads nothing back.
constexpr auto kLegacyButtonAfterCaption =
    members<LegacyButton>(fixed_int(0), fixed_int(0));  // no resource numbers

using LegacyLine = morvane_device_region_line;
constexpr auto kLegacyLine =
    members<LegacyLine>(int_field(&morvane_line_region_parent_field, &LegacyLine::parent),
                        int_field(&morvane_line_region_width_field, &LegacyLine::width),
                        int_field(&morvane_line_region_reserved_field, &LegacyLine::reserved));

using Common = morvane_hid_feature_region_common;
// Maps region_index to the Java region number; visible and in-use are put as true and not read
// back, since this record has no such members.
constexpr auto kCommon =
    members<Common>(int_field(&morvane_region_number_field, &Common::region_index),
                    flag_field(&morvane_region_accept_touch_field, &Common::accepts_touch),
                    flag_field(&morvane_region_decode_field, &Common::decode_region),
                    fixed_flag(true),  // a device region has no visible
                    fixed_flag(true),  // and no in-use flag
                    flag_field(&morvane_region_has_frame_field, &Common::has_frame),
                    flag_field(&morvane_region_output_to_host, &Common::output_to_host),
                    flag_field(&morvane_region_reserved1_field, &Common::reserved_1),
                    int_field(&morvane_region_reserved2_field, &Common::reserved_2),
                    int_field(&morvane_region_x1_field, &Common::x1),
                    int_field(&morvane_region_x2_field, &Common::x2),
                    int_field(&morvane_region_y1_field, &Common::y1),
                    int_field(&morvane_region_y2_field, &Common::y2));

using Container = morvane_hid_feature_region_container;
constexpr auto kContainer = members<Container>(
    flag_field(&morvane_container_region_ink_enabled_field, &Container::ink_enabled),
    int_field(&morvane_container_region_ink_width_field, &Container::ink_width),
    int_field(&morvane_container_region_reserved1_field, &Container::reserved_1),
    int_field(&morvane_container_region_reserved2_field, &Container::reserved_2));

using Button = morvane_hid_feature_region_button;
// The -1 parent is only put; on get the Java parent field is ignored.
constexpr auto kButton = members<Button>(
    fixed_int(-1),  // a device button has no parent
    flag_field(&morvane_button_region_enable_field, &Button::enabled),
    flag_field(&morvane_button_region_highlight_on_select_field, &Button::highlight_on_select),
    flag_field(&morvane_button_region_clear_on_select_field, &Button::clear_on_select),
    flag_field(&morvane_button_region_confirm_on_select_field, &Button::confirm_on_select),
    flag_field(&morvane_button_region_use_resource_field, &Button::use_resource),
    int_field(&morvane_button_region_button_reserved_field, &Button::reserved_1));
constexpr auto kButtonAfterCaption = members<Button>(
    int_field(&morvane_button_region_resource_number_normal_field, &Button::resource_number_normal),
    int_field(&morvane_button_region_resource_number_selected_field,
              &Button::resource_number_selected));

using Line = morvane_hid_feature_region_line;
// As with buttons, the -1 parent is put and never read back.
constexpr auto kLine =
    members<Line>(fixed_int(-1),  // a device line has no parent
                  int_field(&morvane_line_region_width_field, &Line::line_width),
                  int_field(&morvane_line_region_reserved_field, &Line::reserved_1));

using Graphic = morvane_hid_feature_region_graphic;
// Java carries one graphic reserved value; fill_device_region copies it into reserved_2 as well.
constexpr auto kGraphic = members<Graphic>(
    int_field(&morvane_graphic_region_resource_number_field, &Graphic::graphic_number),
    int_field(&morvane_graphic_region_horizontal_justification_field,
              &Graphic::horizontal_justification),
    int_field(&morvane_graphic_region_vertical_justification_field,
              &Graphic::vertical_justification),
    int_field(&morvane_graphic_region_graphic_reserved_field, &Graphic::reserved_1));

using Text = morvane_hid_feature_region_text;
constexpr auto kText = members<Text>(
    int_field(&morvane_text_region_resource_number_field, &Text::resource_number),
    int_field(&morvane_text_region_font_number_field, &Text::font_number),
    int_field(&morvane_text_region_horizontal_justification_field, &Text::horizontal_justification),
    int_field(&morvane_text_region_vertical_justification_field, &Text::vertical_justification),
    int_field(&morvane_text_region_text_reserved_field, &Text::reserved_1));

// sizeof caption is 100, so a caption with no zero byte still stops at the array's end.
jstring caption_string(JNIEnv *env, const char (&caption)[100]) {
    return morvane::jni::new_string(env, caption, sizeof caption);
}

// A button's object: the fields before the caption, the caption, the
// fields after it.
template <class Record, class Before, class After>
jobject button_object(JNIEnv *env, Args &args, const Record &button, const Before &before,
                      const After &after) {
    // Made before the arguments are appended: if it fails it goes in as null, and build then sees
    // the pending error and returns null.
    jstring caption = caption_string(env, button.caption);
    before.put(args, button).l(caption);
    // The after list follows the caption, and the whole list builds a Java region button.
    jobject made =
        after.put(args, button).build(env, morvane_region_button_class, morvane_region_button_init);
    env->DeleteLocalRef(caption);
    return made;
}

// Appends the common arguments, then foreground and background, then the tail for the region's
// type, and picks the Java class from that same type.
jobject legacy_region(JNIEnv *env, const morvane_device_region_info &region) {
    const morvane_device_region_common &c = region.common;
    Args args;
    // The inner color call runs first, so the foreground precedes the background.
    color(color(kLegacyCommon.put(args, c), c.color_foreground), c.color_background);
    // This switch has no graphic or text case, so those types in a legacy record come out as null
    // regions.
    switch (enum_value(c.region_type)) {
        case MORVANE_REGION_TYPE_CONTAINER:
            return kLegacyContainer.put(args, region.container)
                .build(env, morvane_region_container_class, morvane_region_container_init);
        case MORVANE_REGION_TYPE_BUTTON:
            return button_object(env, args, region.button, kLegacyButton,
                                 kLegacyButtonAfterCaption);
        case MORVANE_REGION_TYPE_LINE:
            return kLegacyLine.put(args, region.line)
                .build(env, morvane_region_line_class, morvane_region_line_init);
        // The null region takes only the common arguments and the colours.
        default:
            return args.build(env, morvane_region_null_class, morvane_region_null_init);
    }
}

// Same order as legacy_region, with graphic and text regions added.
jobject device_region(JNIEnv *env, const morvane_hid_feature_region &region) {
    const morvane_hid_feature_region_common &c = region.common;
    Args args;
    color(color(kCommon.put(args, c), c.foreground_color), c.background_color);
    switch (enum_value(c.region_type)) {
        case MORVANE_REGION_TYPE_CONTAINER:
            return kContainer.put(args, region.container)
                .build(env, morvane_region_container_class, morvane_region_container_init);
        case MORVANE_REGION_TYPE_BUTTON:
            return button_object(env, args, region.button, kButton, kButtonAfterCaption);
        case MORVANE_REGION_TYPE_LINE:
            return kLine.put(args, region.line)
                .build(env, morvane_region_line_class, morvane_region_line_init);
        case MORVANE_REGION_TYPE_GRAPHIC:
            return kGraphic.put(args, region.graphic)
                .build(env, morvane_region_graphic_class, morvane_region_graphic_init);
        case MORVANE_REGION_TYPE_TEXT:
            return kText.put(args, region.text)
                .build(env, morvane_region_text_class, morvane_region_text_init);
        default:
            return args.build(env, morvane_region_null_class, morvane_region_null_init);
    }
}

// A Java array of `count` regions built by `make(i)`; local references
// end per element.
template <class Make>
jobjectArray region_array(JNIEnv *env, size_t count, Make make) {
    // Elements start null; a failed allocation leaves array null, the loop does not run, and null
    // returns with the error pending.
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(count), morvane_region_class, nullptr);
    for (size_t i = 0; array != nullptr && i < count; ++i) {
        jobject element = make(i);
        // One failed element drops the partly filled array and leaves that element's error
        // pending.
        if (element == nullptr) {
            env->DeleteLocalRef(array);
            return nullptr;
        }
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
    }
    return array;
}

// read is morvane_get_regions or morvane_get_default_regions; either table is freed with
// morvane_free_regions.
jobjectArray legacy_regions(JNIEnv *env, jobject obj,
                            morvane_device_region_info *(*read)(morvane_device *)) {
    morvane_device *device = morvane::jni::open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    morvane_device_region_info *regions = read(device);
    // A null table from the reader is raised as the last error.
    if (regions == nullptr) {
        morvane_throw_exception(env);
        return nullptr;
    }
    // The element count comes from display_info.region_count, not from the read.
    jobjectArray array = region_array(env, device->display_info.region_count,
                                      [&](size_t i) { return legacy_region(env, regions[i]); });
    // Freed whether or not the array was built.
    morvane_free_regions(regions);
    return array;
}

// The colour's four components, each kept to its low byte.
bool read_color(JNIEnv *env, jobject color, morvane_color &out) {
    // Each getter pairs with the byte it fills.
    const std::pair<jmethodID, uint8_t *> components[] = {{morvane_color_get_alpha, &out.alpha},
                                                          {morvane_color_get_red, &out.red},
                                                          {morvane_color_get_green, &out.green},
                                                          {morvane_color_get_blue, &out.blue}};
    // Each Java int keeps only its low byte, so 300 becomes 44. A getter that throws stops the
    // loop, with the earlier components already written.
    for (const auto &[getter, component] : components) {
        *component = static_cast<uint8_t>(env->CallIntMethod(color, getter));
        if (env->ExceptionCheck())
            return false;
    }
    return true;
}

// A null background pointer reads only the foreground, as updateRegion needs.
bool read_colors(JNIEnv *env, const Fields &f, morvane_color *foreground,
                 morvane_color *background) {
    jobject fg = f.l(morvane_region_foreground_color_field);
    jobject bg = background != nullptr ? f.l(morvane_region_background_color_field) : nullptr;
    // When a background is wanted, both colours must be present.
    bool ok = fg != nullptr && (background == nullptr || bg != nullptr);
    if (!ok)
        morvane_throw_exception_str(env, "Region colors can't be null.");
    // Short-circuits: after a failed null test no getter is called.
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
    // A null caption raises its own message before any conversion.
    auto string = static_cast<jstring>(f.l(morvane_button_region_caption_field));
    if (string == nullptr) {
        morvane_throw_exception_str(env, "Caption can't be null.");
        return false;
    }
    // A failed conversion leaves the JVM's error pending, so nothing more is raised.
    const std::optional<std::string> text = morvane::jni::utf8_of(env, string);
    env->DeleteLocalRef(string);
    if (!text)
        return false;
    // The smaller of the pad's limit and 99 applies: with a pad limit of 40, a 41-byte caption
    // fails. Sizes count UTF-8 bytes, so é counts as 2.
    const size_t limit = std::min<size_t>(device->display_info.max_caption_length, kCaptionLimit);
    if (text->size() > limit) {
        morvane_throw_exception_str(env, "Caption for button exceed maximum length.");
        return false;
    }
    std::copy(text->begin(), text->end(), caption);
    // size is at most 99 here, so the terminator fits in the 100-byte array.
    caption[text->size()] = '\0';
    return true;
}

// IsInstanceOf is true for subclasses too, so the order of the tests below decides which branch a
// subclass takes.
bool is_a(JNIEnv *env, jobject object, jclass type) {
    return env->IsInstanceOf(object, type) != JNI_FALSE;
}

// Colours first, then the common fields, then the Java subclass decides region_type and which
// members are read; an object of none of the three classes becomes a null region.
bool fill_legacy(JNIEnv *env, const Fields &f, const morvane_device *device,
                 morvane_device_region_info &r) {
    morvane_device_region_common &c = r.common;
    // A colour failure returns before any field is read.
    if (!read_colors(env, f, &c.color_foreground, &c.color_background))
        return false;
    // Field reads raise nothing here; any error they leave is caught by the final check.
    kLegacyCommon.get(f, c);
    if (is_a(env, f.obj, morvane_region_button_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_BUTTON);
        // The caption is read before the button's other fields, so its failure returns before they
        // are touched.
        if (!read_caption(env, f, device, r.button.caption))
            return false;
        kLegacyButton.get(f, r.button);
    } else if (is_a(env, f.obj, morvane_region_container_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_CONTAINER);
        kLegacyContainer.get(f, r.container);
    } else if (is_a(env, f.obj, morvane_region_line_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_LINE);
        kLegacyLine.get(f, r.line);
    } else {
        set_enum(c.region_type, MORVANE_REGION_TYPE_NULL);
    }
    // Catches errors left by field reads or IsInstanceOf calls.
    return !env->ExceptionCheck();
}

// As fill_legacy, with graphic and text regions and the button's resource numbers read after its
// caption.
bool fill_device_region(JNIEnv *env, const Fields &f, const morvane_device *device,
                        morvane_hid_feature_region &r) {
    morvane_hid_feature_region_common &c = r.common;
    if (!read_colors(env, f, &c.foreground_color, &c.background_color))
        return false;
    kCommon.get(f, c);
    if (is_a(env, f.obj, morvane_region_button_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_BUTTON);
        if (!read_caption(env, f, device, r.button.caption))
            return false;
        kButton.get(f, r.button);
        // The two lists around the Java caption both land in the same record; on get their order
        // does not matter.
        kButtonAfterCaption.get(f, r.button);
    } else if (is_a(env, f.obj, morvane_region_container_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_CONTAINER);
        kContainer.get(f, r.container);
    } else if (is_a(env, f.obj, morvane_region_line_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_LINE);
        kLine.get(f, r.line);
    } else if (is_a(env, f.obj, morvane_region_graphic_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_GRAPHIC);
        kGraphic.get(f, r.graphic);
        // Both reserved members get the single Java value.
        r.graphic.reserved_2 = r.graphic.reserved_1;
    } else if (is_a(env, f.obj, morvane_region_text_class)) {
        set_enum(c.region_type, MORVANE_REGION_TYPE_TEXT);
        kText.get(f, r.text);
    } else {
        set_enum(c.region_type, MORVANE_REGION_TYPE_NULL);
    }
    return !env->ExceptionCheck();
}

}  // namespace

extern "C" {

// A negative index from the library raises the last error and returns 0.
JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getRegionIndex(JNIEnv *env, jobject obj) {
    return get_index(env, obj, morvane_get_region_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRegionIndex(JNIEnv *env, jobject obj,
                                                                      jint index) {
    // Only the low byte of index goes out: 257 is sent as 1.
    set_index(env, obj, index, morvane_set_region_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteRegion(JNIEnv *env, jobject obj,
                                                                    jint region) {
    // The region number is sent as its low byte, as in setRegionIndex.
    set_index(env, obj, region, morvane_delete_region);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteDeviceRegion(JNIEnv *env, jobject obj,
                                                                          jint region) {
    set_index(env, obj, region, morvane_delete_device_region);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setPrimaryRegion(JNIEnv *env, jobject obj,
                                                                        jint regionId) {
    command(env, obj, [&](morvane_device *device) {
        // Value-initialised, so every member other than the two set below is zero.
        morvane_hid_feature_display_content content{};
        content.report_id = 101;
        // Only the low byte of regionId is sent.
        content.content = static_cast<uint8_t>(regionId);
        return morvane_set_display_content(device, content);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_saveRegions(JNIEnv *env, jobject obj,
                                                                   jboolean commit) {
    command(env, obj, [&](morvane_device *device) {
        // true saves the pending region changes, false discards them.
        return morvane_set_region_commit(device, commit != JNI_FALSE
                                                     ? MORVANE_REGION_SAVE_CHANGES
                                                     : MORVANE_REGION_DISCARD_CHANGES);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setOrdavisMode(JNIEnv *env, jobject obj,
                                                                      jboolean commit_changes) {
    command(env, obj, [&](morvane_device *device) {
        // The jboolean is passed on as 1 or 0.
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
    // The library function itself is the call; its result goes through succeeded.
    command(env, obj, morvane_restore_default_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getRegions(JNIEnv *env,
                                                                          jobject obj) {
    return legacy_regions(env, obj, morvane_get_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getDefaultRegions(JNIEnv *env,
                                                                                 jobject obj) {
    // The current and default tables share one conversion; only the reader differs.
    return legacy_regions(env, obj, morvane_get_default_regions);
}

JNIEXPORT jobjectArray JNICALL Java_com_morvane_ordavis_Device_getDeviceRegions(JNIEnv *env,
                                                                                jobject obj) {
    morvane_device *device = morvane::jni::open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    size_t count = 0;
    // The counted reader gives the number of records, used here instead of
    // display_info.region_count.
    morvane_hid_feature_region *regions = morvane_get_device_regions_counted(device, &count);
    if (regions == nullptr) {
        morvane_throw_exception(env);
        return nullptr;
    }
    jobjectArray array =
        region_array(env, count, [&](size_t i) { return device_region(env, regions[i]); });
    // Freed whether or not the array was built.
    morvane_free_device_regions(regions);
    return array;
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getDeviceRegion(JNIEnv *env,
                                                                          jobject obj) {
    // A record with report id 0 means the read failed and raises the last error.
    return morvane::jni::get_record(
        env, obj, morvane_get_region,
        [&](const morvane_hid_feature_region &region) { return device_region(env, region); });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setRegion(JNIEnv *env, jobject obj,
                                                                 jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    // Zeroed, so members the fill does not write stay 0.
    morvane_device_region_info record{};
    // The library is called only when the fill left no error pending.
    if (fill_legacy(env, Fields{env, region}, device, record))
        succeeded(env, morvane_set_region(device, &record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setDeviceRegion(JNIEnv *env, jobject obj,
                                                                       jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    morvane_hid_feature_region record{};
    // This call takes the record by value, unlike morvane_set_region.
    if (fill_device_region(env, Fields{env, region}, device, record))
        succeeded(env, morvane_set_region_contents(device, record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_updateRegion(JNIEnv *env, jobject obj,
                                                                    jobject region) {
    morvane_device *device = open_device_with(env, obj, region, "Region can't be null.");
    if (device == nullptr)
        return;
    // Only the foreground colour, visibility, region number and function flag are sent; the
    // background is not read.
    const Fields f{env, region};
    morvane_hid_feature_region_update update{};
    if (!read_colors(env, f, &update.color_foreground, nullptr))
        return;
    update.visible = f.flag(morvane_region_visible_field);
    // The region number goes out as its low byte.
    update.region_number = f.u8(morvane_region_number_field);
    // function_enable comes from the container's ink flag, the button's enable flag, or 1 for a
    // line; other kinds leave it 0.
    if (is_a(env, region, morvane_region_container_class))
        update.function_enable = f.flag(morvane_container_region_ink_enabled_field);
    else if (is_a(env, region, morvane_region_line_class))
        update.function_enable = 1;
    else if (is_a(env, region, morvane_region_button_class))
        update.function_enable = f.flag(morvane_button_region_enable_field);
    // Catches errors left by the field reads and class tests before anything is sent.
    if (!env->ExceptionCheck())
        succeeded(env, morvane_update_region(device, &update));
}

}  // extern "C"
