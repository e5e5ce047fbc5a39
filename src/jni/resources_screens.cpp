// Device natives of the pad's stored resources and screens: indexes,
// commit, resource transfer in blocks of 1024 bytes, screens.
#include <algorithm>
#include <string>
#include <vector>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_members.h"
#include "jni/jni_objects.h"
#include "jni/jni_text.h"
#include "morvane/morvane-content.h"

using morvane::jni::Args;
using morvane::jni::command;
using morvane::jni::enum_value;
using morvane::jni::Fields;
using morvane::jni::flag_field;
using morvane::jni::get_index;
using morvane::jni::get_record;
using morvane::jni::int_field;
using morvane::jni::members;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::set_index;
using morvane::jni::succeeded;

namespace {

// The block size is taken from the record's own data array, so reads and writes always move
// exactly as many bytes as one resource record can carry.
constexpr size_t kBlock = sizeof morvane_hid_feature_resource::resource_data;
// An upper bound of 16 MiB (16 × 1,048,576 = 16,777,216 bytes), checked before the read buffer is
// allocated, so a size field from the device cannot make the vector grow without limit.
constexpr uint32_t kLargestResource = 16u << 20;
// Report 162 carries 30 entries of each screen list.
constexpr size_t kScreenEntries = 30;

// A screen's fields around its arrays: the number and flag before the
// reserved values, the timeouts before the two lists.
using Screen = morvane_hid_feature_screen;
// The order of these members is the order their values are appended to the constructor arguments
// in getScreen, so it must match the Java screen constructor. The same list is read back from the
// Java fields in setScreen.
constexpr auto kScreenHead =
    members<Screen>(int_field(&morvane_screen_screen_number_field, &Screen::screen_number),
                    flag_field(&morvane_screen_reset_timeout_on_activity_field,
                               &Screen::reset_timeout_on_activity));
// Both timeouts are appended after the reserved array and before the region and next-screen lists.
// Moving them would shift every later constructor argument.
constexpr auto kScreenTimeouts = members<Screen>(
    int_field(&morvane_screen_timeout_field, &Screen::timeout),
    int_field(&morvane_screen_timeout_next_screen_field, &Screen::timeout_screen_next));

// A screen modification's fields after its reserved values.
using Edit = morvane_hid_feature_edit_screen;
// These are read from the Java object in this order (three flags, then five integers) after the
// six reserved bytes have been filled in by hand.
constexpr auto kScreenModify = members<Edit>(
    flag_field(&morvane_screen_modify_add_region_field, &Edit::region_add),
    flag_field(&morvane_screen_modify_remove_region_field, &Edit::region_delete),
    flag_field(&morvane_screen_modify_set_timeout_field, &Edit::timeout_set),
    int_field(&morvane_screen_modify_screen_index_field, &Edit::screen_index),
    int_field(&morvane_screen_modify_region_index_field, &Edit::region_index),
    int_field(&morvane_screen_modify_region_screen_next_field, &Edit::region_screen_next),
    int_field(&morvane_screen_modify_timeout_value_field, &Edit::timeout),
    int_field(&morvane_screen_modify_timeout_screen_next_field, &Edit::timeout_screen_next));

// The resource at the current index, block by block; the first block says
// how large it is.
jobject read_resource(JNIEnv *env, morvane_device *device) {
    // The first block is fetched before anything is known about the resource. A zero report id is
    // treated as a failed read in every call of this function.
    morvane_hid_feature_resource block = morvane_get_resource(device);
    if (block.report_id == 0) {
        morvane_throw_exception(env);
        return nullptr;
    }
    // Only the first block's size is used to size the buffer. Sizes carried by later blocks are
    // ignored.
    const uint32_t size = block.resource_size;
    // This cheap bound is checked first, so an absurd size is rejected without another round trip
    // to the device.
    if (size > kLargestResource) {
        morvane_throw_exception_str(env, "Resource size is larger than the pad can hold.");
        return nullptr;
    }
    // An empty resource skips the availability query and the copy loop. It still yields an object
    // built from the first block's number and type, with empty content.
    if (size > 0) {
        const morvane_hid_feature_resource_availability room =
            morvane_get_resource_availability(device);
        if (room.report_id == 0) {
            morvane_throw_exception(env);
            return nullptr;
        }
        // The size must also fit the space the device currently reports. For example, a 5,000-byte
        // resource is refused when space_available is 4,096.
        if (size > room.space_available) {
            morvane_throw_exception_str(env, "Resource size is larger than the pad can hold.");
            return nullptr;
        }
    }
    std::vector<uint8_t> data(size);
    for (size_t offset = 0; offset < size;) {
        // Each copy is limited by the block's valid count, the array size and the bytes still
        // missing. With size 2,500 and full blocks the counts are 1,024, 1,024 and then 452, so
        // the copy never reads past resource_data or writes past data.
        const size_t count = std::min<size_t>({block.bytes_valid, kBlock, size - offset});
        // A block claiming no valid bytes would leave offset unchanged and loop forever, so it
        // ends the read with an error instead.
        if (count == 0) {
            morvane_throw_exception_str(env, "Resource block holds no data.");
            return nullptr;
        }
        std::copy_n(block.resource_data, count, data.begin() + static_cast<long>(offset));
        offset += count;
        // The next block is requested only while bytes remain, so no read goes past the last
        // block. `block` is left holding the final block read.
        if (offset < size) {
            morvane_get_resource_ref(device, &block);
            if (block.report_id == 0) {
                morvane_throw_exception(env);
                return nullptr;
            }
        }
    }
    // The number and type therefore come from the last block fetched, or from the first when the
    // resource fits in one block.
    const jint number = block.resource_number;
    switch (enum_value(block.resource_type)) {
        case MORVANE_RESOURCE_TYPE_TEXT: {
            // The string is built from the exact byte count rather than by scanning for a
            // terminator.
            jstring text = morvane::jni::new_string(
                env, reinterpret_cast<const char *>(data.data()), data.size());
            // The local reference to the string is released once the constructor has used it, so
            // repeated reads do not pile up local references.
            jobject made = Args().i(number).l(text).build(env, morvane_resource_text_class,
                                                          morvane_resource_text_init);
            env->DeleteLocalRef(text);
            return made;
        }
        case MORVANE_RESOURCE_TYPE_GRAPHIC: {
            jbyteArray bytes = morvane::jni::new_byte_array(env, data.data(), data.size());
            jobject made = Args().i(number).l(bytes).build(env, morvane_resource_graphic_class,
                                                           morvane_resource_graphic_init);
            env->DeleteLocalRef(bytes);
            return made;
        }
        // Any other type yields an invalid-resource object carrying only the number. The bytes
        // just read are dropped.
        default:
            return Args().i(number).build(env, morvane_resource_invalid_class,
                                          morvane_resource_invalid_init);
    }
}

// The payload of a resource object and its type; false with an error
// pending when its content is missing.
bool payload_of(JNIEnv *env, jobject resource, morvane_hid_feature_resource &record,
                std::vector<uint8_t> &payload) {
    const Fields f{env, resource};
    // Text is tested before graphic. An object of neither class is sent as an invalid type with an
    // empty payload, so its resource_size is zero.
    if (env->IsInstanceOf(resource, morvane_resource_text_class)) {
        auto text = static_cast<jstring>(f.l(morvane_resource_text_text_field));
        // No value means the string was null or could not be converted. An exception already
        // raised by the conversion is kept rather than replaced by the null message.
        const std::optional<std::string> utf8 = morvane::jni::utf8_of(env, text);
        env->DeleteLocalRef(text);
        if (!utf8) {
            if (!env->ExceptionCheck())
                morvane_throw_exception_str(env, "Text field is null, text field cannot be null.");
            return false;
        }
        payload.assign(utf8->begin(), utf8->end());
        // A terminating zero is appended and counted in the size, so "abc" is sent as 4 bytes.
        payload.push_back(0);
        set_enum(record.resource_type, MORVANE_RESOURCE_TYPE_TEXT);
    } else if (env->IsInstanceOf(resource, morvane_resource_graphic_class)) {
        auto data = static_cast<jbyteArray>(f.l(morvane_resource_graphic_data_field));
        if (data == nullptr) {
            morvane_throw_exception_str(env,
                                        "Graphic field is null, graphic field cannot be null.");
            return false;
        }
        payload = morvane::jni::bytes_of(env, data);
        env->DeleteLocalRef(data);
        set_enum(record.resource_type, MORVANE_RESOURCE_TYPE_GRAPHIC);
    } else {
        set_enum(record.resource_type, MORVANE_RESOURCE_TYPE_INVALID);
    }
    // Every block sent later repeats this total size, not the size of its own part.
    record.resource_size = static_cast<uint32_t>(payload.size());
    // Returns false if copying the array or reading a field left an exception pending, even when a
    // payload was produced.
    return !env->ExceptionCheck();
}

// An int array field of a screen object; null raises `null_text`.
bool int_array_field(JNIEnv *env, const Fields &f, jfieldID id, const char *null_text,
                     std::vector<jint> &out) {
    // A null array raises the caller's message and leaves `out` untouched.
    auto array = static_cast<jintArray>(f.l(id));
    if (array == nullptr) {
        morvane_throw_exception_str(env, null_text);
        return false;
    }
    out = morvane::jni::ints_of(env, array);
    env->DeleteLocalRef(array);
    // The result reflects any exception raised while copying the array elements.
    return !env->ExceptionCheck();
}

// Copies at most `count` entries (fewer when the array is shorter), each
// kept to its low byte.
void copy_bytes(const std::vector<jint> &from, uint8_t *to, size_t count) {
    // Only the low byte of each value is kept: 300 becomes 44 and -1 becomes 255. Entries past the
    // end of `from` are left as they were in `to`.
    for (size_t i = 0; i < std::min(count, from.size()); ++i) to[i] = static_cast<uint8_t>(from[i]);
}

}  // namespace

extern "C" {

// These index natives pass the matching library call to the shared getter or setter helpers.
// deleteResource and deleteScreen send their index the same way a setter does.
JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getResourceIndex(JNIEnv *env, jobject obj) {
    return get_index(env, obj, morvane_get_resource_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setResourceIndex(JNIEnv *env, jobject obj,
                                                                        jint index) {
    set_index(env, obj, index, morvane_set_resource_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteResource(JNIEnv *env, jobject obj,
                                                                      jint index) {
    set_index(env, obj, index, morvane_delete_resource);
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getScreenIndex(JNIEnv *env, jobject obj) {
    return get_index(env, obj, morvane_get_screen_idx);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setScreenIndex(JNIEnv *env, jobject obj,
                                                                      jint index) {
    set_index(env, obj, index, morvane_set_screen_idx);
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getActiveScreen(JNIEnv *env, jobject obj) {
    return get_index(env, obj, morvane_get_active_screen);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setActiveScreen(JNIEnv *env, jobject obj,
                                                                       jint index) {
    set_index(env, obj, index, morvane_set_active_screen);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_deleteScreen(JNIEnv *env, jobject obj,
                                                                    jint index) {
    set_index(env, obj, index, morvane_delete_screen);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_saveScreensRegions(JNIEnv *env, jobject obj,
                                                                          jint commit) {
    // The Java commit value is stored unchanged into the commit enum before it is sent.
    command(env, obj, [&](morvane_device *device) {
        morvane_screen_region_save_changes value{};
        set_enum(value, commit);
        return morvane_set_screen_region_commit(device, value);
    });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getResourceInfo(JNIEnv *env,
                                                                          jobject obj) {
    // The record's fields become constructor arguments in this order: number, type, size.
    return get_record(env, obj, morvane_get_resource_info,
                      [&](const morvane_hid_feature_resource_info &r) {
                          return Args()
                              .i(r.resource_number)
                              .i(enum_value(r.resource_type))
                              .i(static_cast<jint>(r.resource_size))
                              .build(env, morvane_resource_info_class, morvane_resource_info_init);
                      });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getResourceAvailability(JNIEnv *env,
                                                                                  jobject obj) {
    return get_record(
        env, obj, morvane_get_resource_availability,
        [&](const morvane_hid_feature_resource_availability &r) -> jobject {
            // Twelve reserved values are widened into one array, which is passed after the count
            // and the space.
            const uint32_t reserved[] = {r.reserved_1, r.reserved_2,  r.reserved_3,  r.reserved_4,
                                         r.reserved_5, r.reserved_6,  r.reserved_7,  r.reserved_8,
                                         r.reserved_9, r.reserved_10, r.reserved_11, r.reserved_12};
            jintArray values = morvane::jni::new_int_array(env, reserved, std::size(reserved));
            jobject made = Args()
                               .i(r.number_available)
                               .i(static_cast<jint>(r.space_available))
                               .l(values)
                               .build(env, morvane_resource_availability_class,
                                      morvane_resource_availability_init);
            env->DeleteLocalRef(values);
            return made;
        });
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getResource(JNIEnv *env, jobject obj) {
    // When no device could be opened, no read is attempted and null is returned.
    morvane_device *device = morvane::jni::open_device_of(env, obj);
    return device != nullptr ? read_resource(env, device) : nullptr;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setResourceImpl(JNIEnv *env, jobject obj,
                                                                       jobject resource) {
    // A null resource is refused here, before any device traffic.
    morvane_device *device = open_device_with(env, obj, resource, "Resource can't be null.");
    if (device == nullptr)
        return;
    morvane_hid_feature_resource record{};
    // Report id 142 is stamped once. The same record is then reused for every block.
    record.report_id = 142;
    // The resource number is read as a single byte.
    record.resource_number = Fields{env, resource}.u8(morvane_resource_resource_number_field);
    std::vector<uint8_t> payload;
    // On failure the exception is already pending and nothing has been sent yet.
    if (!payload_of(env, resource, record, payload))
        return;
    // A payload of 2,049 bytes goes out as blocks of 1,024, 1,024 and 1. An empty payload sends no
    // block at all.
    for (size_t offset = 0; offset < payload.size(); offset += kBlock) {
        const size_t count = std::min(kBlock, payload.size() - offset);
        // The data array is cleared for each block so a short last block carries no bytes left
        // over from the block before it.
        std::fill(std::begin(record.resource_data), std::end(record.resource_data), 0);
        std::copy_n(payload.begin() + static_cast<long>(offset), count, record.resource_data);
        record.bytes_valid = static_cast<uint16_t>(count);
        // Sending stops at the first failed block. Blocks already sent are not taken back.
        if (!succeeded(env, morvane_set_resource(device, record)))
            return;
    }
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getScreen(JNIEnv *env, jobject obj) {
    return get_record(
        env, obj, morvane_get_screen, [&](const morvane_hid_feature_screen &s) -> jobject {
            const uint8_t reserved[] = {s.reserved_1,  s.reserved_2,  s.reserved_3,  s.reserved_4,
                                        s.reserved_5,  s.reserved_6,  s.reserved_7,  s.reserved_8,
                                        s.reserved_9,  s.reserved_10, s.reserved_11, s.reserved_12,
                                        s.reserved_13, s.reserved_14};
            // The region count is clamped to the 30 slots in each list. A count of 40 still builds
            // arrays of 30, and a count of 5 builds arrays of 5.
            const size_t count = std::min<size_t>(s.region_count, kScreenEntries);
            jintArray reserved_values =
                morvane::jni::new_int_array(env, reserved, std::size(reserved));
            jintArray regions = morvane::jni::new_int_array(env, s.region_list, count);
            jintArray next = morvane::jni::new_int_array(env, s.screen_next_list, count);
            Args args;
            // Arguments are appended as head fields, reserved array, timeouts, region list, next
            // list. This is the order the screen constructor takes.
            kScreenHead.put(args, s).l(reserved_values);
            jobject made = kScreenTimeouts.put(args, s).l(regions).l(next).build(
                env, morvane_screen_class, morvane_screen_init);
            env->DeleteLocalRef(reserved_values);
            env->DeleteLocalRef(regions);
            env->DeleteLocalRef(next);
            return made;
        });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setScreen(JNIEnv *env, jobject obj,
                                                                 jobject screen) {
    morvane_device *device = open_device_with(env, obj, screen, "Screen can't be null.");
    if (device == nullptr)
        return;
    const Fields f{env, screen};
    std::vector<jint> reserved;
    std::vector<jint> regions;
    std::vector<jint> next;
    // The short-circuit stops at the first null array, so only that array's message is raised.
    if (!int_array_field(env, f, morvane_screen_reserved_field,
                         "Screen reserved values can't be null.", reserved) ||
        !int_array_field(env, f, morvane_screen_region_indexes_field,
                         "Screen region indexes can't be null.", regions) ||
        !int_array_field(env, f, morvane_screen_screen_next_list_field,
                         "Screen next list can't be null.", next))
        return;
    // Both lists are limited to the 30 slots of the record. A longer next list is refused even
    // when the region list is short.
    if (regions.size() > kScreenEntries || next.size() > kScreenEntries) {
        morvane_throw_exception_str(env, "Region index data is too long");
        return;
    }
    morvane_hid_feature_screen record{};
    record.report_id = 162;
    // Field reads may raise an exception. That is checked once, just before sending.
    kScreenHead.get(f, record);
    // Extra reserved values are ignored, and missing ones stay zero. Two values give twelve
    // trailing zero bytes.
    uint8_t reserved_bytes[14] = {};
    copy_bytes(reserved, reserved_bytes, std::size(reserved_bytes));
    uint8_t *const reserved_members[] = {
        &record.reserved_1,  &record.reserved_2,  &record.reserved_3,  &record.reserved_4,
        &record.reserved_5,  &record.reserved_6,  &record.reserved_7,  &record.reserved_8,
        &record.reserved_9,  &record.reserved_10, &record.reserved_11, &record.reserved_12,
        &record.reserved_13, &record.reserved_14};
    for (size_t i = 0; i < std::size(reserved_members); ++i)
        *reserved_members[i] = reserved_bytes[i];
    kScreenTimeouts.get(f, record);
    // The region count is taken from the region list alone.
    record.region_count = static_cast<uint8_t>(regions.size());
    copy_bytes(regions, record.region_list, regions.size());
    // The next list is copied only up to the region count, so its extra entries are dropped.
    // Missing entries stay zero from the record's zero initialisation.
    copy_bytes(next, record.screen_next_list, regions.size());
    // The record is sent only if no field read or array copy raised an exception.
    if (!env->ExceptionCheck())
        succeeded(env, morvane_set_screen(device, record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_modifyScreen(JNIEnv *env, jobject obj,
                                                                    jobject screenModify) {
    morvane_device *device =
        open_device_with(env, obj, screenModify, "Screen modification can't be null.");
    if (device == nullptr)
        return;
    const Fields f{env, screenModify};
    std::vector<jint> reserved;
    if (!int_array_field(env, f, morvane_screen_modify_reserved_field,
                         "Screen modification reserved values can't be null.", reserved))
        return;
    // The record starts zeroed, so every field not set below is sent as zero.
    morvane_hid_feature_edit_screen edit{};
    // As in setScreen, the reserved values are padded with zeros or cut to six bytes, each kept to
    // its low byte.
    uint8_t reserved_bytes[6] = {};
    copy_bytes(reserved, reserved_bytes, std::size(reserved_bytes));
    edit.reserved_1 = reserved_bytes[0];
    edit.reserved_2 = reserved_bytes[1];
    edit.reserved_3 = reserved_bytes[2];
    edit.reserved_4 = reserved_bytes[3];
    edit.reserved_5 = reserved_bytes[4];
    edit.reserved_6 = reserved_bytes[5];
    // Field read errors stay pending and are checked once before sending.
    kScreenModify.get(f, edit);
    if (!env->ExceptionCheck())
        succeeded(env, morvane_set_edit_screen(device, edit));
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getScreenRegionInfo(JNIEnv *env,
                                                                              jobject obj) {
    return get_record(
        env, obj, morvane_get_screen_region_info,
        [&](const morvane_hid_feature_screen_region_info &s) -> jobject {
            // Sixteen reserved bytes are widened into one int array, passed as the last
            // constructor argument.
            const uint8_t reserved[] = {s.reserved_1,  s.reserved_2,  s.reserved_3,  s.reserved_4,
                                        s.reserved_5,  s.reserved_6,  s.reserved_7,  s.reserved_8,
                                        s.reserved_9,  s.reserved_10, s.reserved_11, s.reserved_12,
                                        s.reserved_13, s.reserved_14, s.reserved_15, s.reserved_16};
            jintArray values = morvane::jni::new_int_array(env, reserved, std::size(reserved));
            // The eight counts and sizes are passed first in this fixed order, followed by the
            // reserved array, matching the info constructor.
            jobject made =
                Args()
                    .i(s.screen_count)
                    .i(s.region_count)
                    .i(s.regions_per_screen)
                    .i(s.resource_count)
                    .i(s.caption_length)
                    .i(s.text_region_length)
                    .i(s.text_height)
                    .i(s.text_width)
                    .l(values)
                    .build(env, morvane_screen_region_info_class, morvane_screen_region_info_init);
            // The array's local reference is released whether or not building the object
            // succeeded.
            env->DeleteLocalRef(values);
            return made;
        });
}

}  // extern "C"
