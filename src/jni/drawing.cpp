// Device natives that draw on the pad's display, read pixels back, measure
// text, pass raw reports to the driver, simulate pen input and run the
// second-generation maintenance commands.
#include <algorithm>
#include <string>
#include <vector>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_members.h"
#include "jni/jni_objects.h"
#include "jni/jni_text.h"
#include "morvane/morvane-display.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-maintenance.h"

using morvane::jni::Args;
using morvane::jni::byte_field;
using morvane::jni::command;
using morvane::jni::Fields;
using morvane::jni::int_field;
using morvane::jni::members;
using morvane::jni::open_device_of;
using morvane::jni::open_device_with;
using morvane::jni::set_enum;
using morvane::jni::succeeded;

namespace {

// Thrown by device_and_buffer when the array argument is null.
constexpr char kBufferNull[] = "Buffer can't be null.";

// The display chunk's fields before its raster.
using Chunk = morvane_hid_feature_display_chunk;
// get() fills the record's header members from a Fields reader over the Java chunk. The raster
// array is not among these members, so writeDisplayChunk copies it into graphic itself.
constexpr auto kChunk =
    members<Chunk>(int_field(&morvane_display_chunk_x_field, &Chunk::x),
                   int_field(&morvane_display_chunk_y_field, &Chunk::y),
                   int_field(&morvane_display_chunk_width_field, &Chunk::width),
                   int_field(&morvane_display_chunk_height_field, &Chunk::height),
                   byte_field(&morvane_display_chunk_bits_per_pixel_field, &Chunk::bits_per_pixel));
// Thrown by device_and_buffer when the array holds fewer than two bytes.
constexpr char kBufferShort[] = "Buffer must have length greater than 1";

// The text natives: null test, device, then the text as standard UTF-8.
template <class Use>
auto with_text(JNIEnv *env, jobject obj, jstring text, Use use) -> decltype(use(nullptr, "")) {
    // open_device_with makes the null test on text and finds the device. Every early exit returns
    // a value-initialised result of the lambda's type, so the two text measures give 0 on failure.
    morvane_device *device = open_device_with(env, obj, text, "Text can't be null.");
    if (device == nullptr)
        return {};
    // An empty optional means the text could not be converted; the device is not called in that
    // case.
    const std::optional<std::string> utf8 = morvane::jni::utf8_of(env, text);
    if (!utf8)
        return {};
    return use(device, utf8->c_str());
}

// The raw report and GUID natives: device, null test, at least 2 bytes.
morvane_device *device_and_buffer(JNIEnv *env, jobject obj, jbyteArray buffer) {
    // The checks run in a fixed order and stop at the first failure: global init, the device
    // lookup, then the null test and the two-byte minimum, both of which throw here. Callers
    // return as soon as this gives null.
    if (!morvane_global_init(env))
        return nullptr;
    morvane_device *device = open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    if (buffer == nullptr) {
        morvane_throw_exception_str(env, kBufferNull);
        return nullptr;
    }
    if (env->GetArrayLength(buffer) < 2) {
        morvane_throw_exception_str(env, kBufferShort);
        return nullptr;
    }
    return device;
}

using DriverSlot = morvane_error_code (*)(morvane_device *, uint8_t *, size_t);

// One raw report through the device's driver table, with no other step
// between; `read_back` copies the driver's bytes into the array on success.
void raw_report(JNIEnv *env, jobject obj, jbyteArray buffer,
                DriverSlot morvane_device_driver::*slot, bool read_back) {
    // The member pointer picks one entry of the device's driver table, so this one body serves the
    // set-feature, get-feature and set-output natives. The driver works on a copy of the array's
    // bytes, not on the array itself.
    morvane_device *device = device_and_buffer(env, obj, buffer);
    if (device == nullptr)
        return;
    std::vector<uint8_t> bytes = morvane::jni::bytes_of(env, buffer);
    DriverSlot call = device->driver->*slot;
    // Any code other than success throws the library's error and leaves the Java array as it was,
    // even for a get.
    if (call(device, bytes.data(), bytes.size()) != MORVANE_CODE_SUCCESS) {
        morvane_throw_exception(env);
        return;
    }
    // Only a get writes back, and it overwrites the whole array. A 3-byte array, for example, is
    // passed with size 3 and all 3 of its bytes are replaced.
    if (read_back)
        env->SetByteArrayRegion(buffer, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte *>(bytes.data()));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_writeDisplayChunk(JNIEnv *env, jobject obj,
                                                                         jobject chunk) {
    // The chunk is null-tested and the device is found before any field is read.
    morvane_device *device = open_device_with(env, obj, chunk, "Display chunk can't be null.");
    if (device == nullptr)
        return;
    const Fields f{env, chunk};
    // Zero-initialised, so graphic bytes past the raster's length stay 0.
    morvane_hid_feature_display_chunk record{};
    kChunk.get(f, record);
    // A null raster gets the same message as a null chunk.
    auto raster = static_cast<jbyteArray>(f.l(morvane_display_chunk_raster_field));
    if (raster == nullptr) {
        morvane_throw_exception_str(env, "Display chunk can't be null.");
        return;
    }
    const std::vector<uint8_t> bytes = morvane::jni::bytes_of(env, raster);
    env->DeleteLocalRef(raster);
    // A raster longer than graphic is refused before anything is sent; a shorter one fills the
    // start of graphic.
    if (bytes.size() > sizeof record.graphic) {
        morvane_throw_exception_str(env, "Graphic is too big.");
        return;
    }
    std::copy(bytes.begin(), bytes.end(), record.graphic);
    succeeded(env, morvane_set_display_chunk(device, record));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_drawText(JNIEnv *env, jobject obj,
                                                                jstring text, jint x, jint y,
                                                                jint align, jboolean invert) {
    // The alignment enum is set from align through set_enum, and any non-false invert is sent as
    // 1. x and y are cast to unsigned, so -1 reaches the library as the largest unsigned value.
    with_text(env, obj, text, [&](morvane_device *device, const char *utf8) {
        morvane_font_alignment alignment{};
        set_enum(alignment, align);
        return succeeded(env, morvane_device_draw_text(device, utf8, static_cast<unsigned>(x),
                                                       static_cast<unsigned>(y), alignment,
                                                       invert != JNI_FALSE ? 1 : 0));
    });
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getTextWidth(JNIEnv *env, jobject obj,
                                                                    jstring text) {
    // The width comes from the library's measure of this text on this device. 0 is returned when
    // the device or text step fails.
    return with_text(env, obj, text, [](morvane_device *device, const char *utf8) {
        return static_cast<jint>(morvane_measure_text_width(device, utf8));
    });
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getTextHeight(JNIEnv *env, jobject obj,
                                                                     jstring text) {
    // Same path as getTextWidth, using the height measure.
    return with_text(env, obj, text, [](morvane_device *device, const char *utf8) {
        return static_cast<jint>(morvane_measure_text_height(device, utf8));
    });
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getDisplayBuffer(JNIEnv *env,
                                                                              jobject obj, jint x,
                                                                              jint y, jint pixels) {
    if (!morvane_global_init(env))
        return nullptr;
    // The count is checked before the device lookup, so an out-of-range count throws for any
    // device. Counts from 1 through 256 are accepted.
    if (pixels < 1 || pixels > 256) {
        morvane_throw_exception_str(env,
                                    "Pixel count must be greater than zero and less than 256.");
        return nullptr;
    }
    morvane_device *device = open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    morvane_hid_feature_pixel_values values{};
    // Coordinates are truncated to 16 bits, so an x of 70000 becomes 4464.
    values.start_x = static_cast<uint16_t>(x);
    values.start_y = static_cast<uint16_t>(y);
    values.number_of_pixels = static_cast<uint16_t>(pixels);
    if (!succeeded(env, morvane_get_pixels(device, &values)))
        return nullptr;
    std::vector<uint8_t> bytes;
    // Each pixel becomes four bytes in a, r, g, b order, so 3 pixels give a 12-byte array.
    bytes.reserve(static_cast<size_t>(pixels) * 4);
    for (jint i = 0; i < pixels; ++i) {
        const argb &pixel = values.color_data.color[i];
        bytes.insert(bytes.end(), {pixel.a, pixel.r, pixel.g, pixel.b});
    }
    return morvane::jni::new_byte_array(env, bytes.data(), bytes.size());
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setFeatureReport(JNIEnv *env, jobject obj,
                                                                        jbyteArray buffer) {
    // The bytes go only to the driver; the Java array is not changed.
    raw_report(env, obj, buffer, &morvane_device_driver::set_feature_report, false);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_getFeatureReport(JNIEnv *env, jobject obj,
                                                                        jbyteArray buffer) {
    // The driver fills the copy, which replaces the array's contents on success.
    raw_report(env, obj, buffer, &morvane_device_driver::get_feature_report, true);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setOutputReport(JNIEnv *env, jobject obj,
                                                                       jbyteArray buffer) {
    // Like setFeatureReport, but through the driver's output-report entry.
    raw_report(env, obj, buffer, &morvane_device_driver::set_output_report, false);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_simulatePenInput(JNIEnv *env, jobject obj,
                                                                        jint type, jint x, jint y,
                                                                        jboolean penDown) {
    // type is narrowed to 8 bits and the coordinates to 16 bits; any non-false penDown is sent as
    // 1.
    command(env, obj, [&](morvane_device *device) {
        morvane_pen_coordinate coordinate{};
        coordinate.coordinate_type = static_cast<uint8_t>(type);
        coordinate.x = static_cast<uint16_t>(x);
        coordinate.y = static_cast<uint16_t>(y);
        coordinate.pen_down = penDown != JNI_FALSE ? 1 : 0;
        return morvane_simulate_pen_input(device, &coordinate);
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_GENIITune(JNIEnv *env, jobject obj) {
    // The library function is passed to command as it is, with no argument beyond the device.
    command(env, obj, morvane_genII_tune);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_GENIIAbortTune(JNIEnv *env, jobject obj) {
    command(env, obj, morvane_genII_abort_tune);
}

JNIEXPORT jobject JNICALL Java_com_morvane_ordavis_Device_getGENIITuningStatus(JNIEnv *env,
                                                                               jobject obj) {
    // The tuning status becomes a Java object whose constructor arguments come in this order: the
    // two booleans, then the state as its enum value, then the gain.
    return morvane::jni::get_record(
        env, obj, morvane_genII_get_tuning_status, [&](const morvane_hid_feature_tuning_status &t) {
            return Args()
                .z(t.tuning_mode)
                .z(t.tuning_aborted)
                .i(morvane::jni::enum_value(t.tuning_state))
                .i(t.gain_setting)
                .build(env, morvane_tuning_status_class, morvane_tuning_status_init);
        });
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_Device_getGENIIConfiguration(JNIEnv *env,
                                                                             jobject obj) {
    // get_index receives the library's hardware-configuration query as it is.
    return morvane::jni::get_index(env, obj, morvane_genII_query_hardware_configuration);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setGENIIPID(JNIEnv *env, jobject obj,
                                                                   jint pid) {
    command(env, obj, [&](morvane_device *device) {
        // pid is truncated to 16 bits, so 0x12345 becomes 0x2345.
        return morvane_genII_set_device_pid(device, static_cast<uint16_t>(pid));
    });
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_setGENIIGuid(JNIEnv *env, jobject obj,
                                                                    jbyteArray guid) {
    // The two-byte minimum is checked before the exact size, so a 1-byte array gets the "length
    // greater than 1" message rather than the GUID one.
    morvane_device *device = device_and_buffer(env, obj, guid);
    if (device == nullptr)
        return;
    morvane_hid_feature_guid record{};
    if (env->GetArrayLength(guid) != static_cast<jsize>(sizeof record.guid)) {
        morvane_throw_exception_str(env, "GUID must be 16 bytes.");
        return;
    }
    // The exact-size check above lets the whole array be copied into the zeroed record.
    env->GetByteArrayRegion(guid, 0, sizeof record.guid, reinterpret_cast<jbyte *>(record.guid));
    succeeded(env, morvane_genII_set_hardware_GUID(device, record));
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getGENIIGuid(JNIEnv *env,
                                                                          jobject obj) {
    return static_cast<jbyteArray>(morvane::jni::get_record(
        env, obj, morvane_genII_get_hardware_GUID,
        [&](const morvane_hid_feature_guid &g) -> jobject {
            // The guid field becomes a new byte array of its full size. The cast outside is needed
            // because get_record hands back a plain jobject.
            return morvane::jni::new_byte_array(env, g.guid, sizeof g.guid);
        }));
}

}  // extern "C"
