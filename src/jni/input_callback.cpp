// The input callback: every report a read delivers reaches the Device
// object as a raw push, then as one typed event. It stops at the first
// Java error, and frees its local references per report because one read
// may deliver many.
#include "jni/jni_cache.h"
#include "jni/jni_callbacks.h"
#include "jni/jni_device.h"
#include "jni/jni_objects.h"
#include "jni/jni_text.h"

namespace {

// Any nonzero byte becomes JNI_TRUE, so a field holding 2 still reads as true on the Java side.
jboolean flag(uint8_t value) {
    return value != 0 ? JNI_TRUE : JNI_FALSE;
}

// Calls `push` with `event` and drops the local reference; false when an
// error is pending (from building the event or from the push).
bool push(JNIEnv *env, jobject device, jmethodID method, jobject event) {
    // A null event means building it failed, either in NewObject or in the track strings, which
    // leaves a Java exception pending, so the push is skipped and false is reported.
    if (event == nullptr)
        return false;
    env->CallVoidMethod(device, method, event);
    // The reference is dropped even when the push threw, so a failed report still releases its
    // event.
    env->DeleteLocalRef(event);
    // The exception is checked only after the call, so an exception thrown by the listener
    // surfaces here as false.
    return !env->ExceptionCheck();
}

jobject button_event(JNIEnv *env, jclass type, jmethodID init,
                     const morvane_hid_input_button &button) {
    // A button with no region record is reported with region 0.
    const jint region = button.region != nullptr ? button.region->common.region_number : 0;
    return env->NewObject(type, init, static_cast<jint>(button.x), static_cast<jint>(button.y),
                          region);
}

jobject card_swipe_event(JNIEnv *env, const morvane_hid_input_card_swipe &swipe) {
    // A full track has no zero byte: its string ends with its array.
    auto track = [&](const uint8_t *bytes, size_t size) {
        return morvane::jni::new_string(env, reinterpret_cast<const char *>(bytes), size);
    };
    jstring track1 = track(swipe.track1, sizeof swipe.track1);
    // Each track is built only if the previous one succeeded: if track2 fails, track3 stays null
    // and no event is built, keeping the pending exception from being followed by further JNI
    // calls.
    jstring track2 = track1 != nullptr ? track(swipe.track2, sizeof swipe.track2) : nullptr;
    jstring track3 = track2 != nullptr ? track(swipe.track3, sizeof swipe.track3) : nullptr;
    jobject event = nullptr;
    // The event is built only when all three strings exist, so a null return from this function
    // always follows a failed allocation.
    if (track3 != nullptr)
        event =
            env->NewObject(morvane_mag_swipe_class, morvane_mag_swipe_init,
                           morvane::jni::enum_value(swipe.card_format),
                           morvane::jni::enum_value(swipe.track1_status),
                           morvane::jni::enum_value(swipe.track2_status),
                           morvane::jni::enum_value(swipe.track3_status), track1, track2, track3);
    // The three strings are released whether or not the event was built, and the event is returned
    // for push to release.
    env->DeleteLocalRef(track1);
    env->DeleteLocalRef(track2);
    env->DeleteLocalRef(track3);
    return event;
}

void push_typed_event(JNIEnv *env, jobject obj, const morvane_input_report &report,
                      uint8_t report_id) {
    // The result of push is ignored here because this is the last step for the report; a pending
    // exception still halts later reports at the callback's own check.
    switch (report_id) {
        case 1: {
            const auto &c = report.coordinate;
            push(env, obj, morvane_push_coordinate_event,
                 env->NewObject(morvane_coordinate_class, morvane_coordinate_init,
                                flag(c.sample_info.common.down),
                                flag(c.sample_info.common.data_source), static_cast<jint>(c.x),
                                static_cast<jint>(c.y)));
            break;
        }
        case 2: {
            const auto &c = report.extended_coordinate;
            push(env, obj, morvane_push_coordinate_event,
                 env->NewObject(morvane_extended_coordinate_class, morvane_extended_coordinate_init,
                                flag(c.sample_info.common.down),
                                flag(c.sample_info.common.data_source), static_cast<jint>(c.x),
                                static_cast<jint>(c.y), static_cast<jint>(c.region)));
            break;
        }
        case 3: {
            const auto &adc = report.adc_values;
            // Only the scan type takes this branch; every other data_type value is read as channel
            // values.
            if (morvane::jni::enum_value(adc.data_type) == MORVANE_ADC_DATA_TYPE_SCAN) {
                const auto &s = adc.adc_data.scan_values;
                push(env, obj, morvane_push_adc_scan_event,
                     env->NewObject(morvane_adc_scan_values_class, morvane_adc_scan_values_init,
                                    flag(s.sample_info.common.down),
                                    flag(s.sample_info.common.data_source),
                                    static_cast<jint>(s.x_min), static_cast<jint>(s.x_max),
                                    static_cast<jint>(s.y_min), static_cast<jint>(s.y_max)));
            } else {
                const auto &v = adc.adc_data.channel_values;
                push(env, obj, morvane_push_adc_channel_event,
                     env->NewObject(morvane_adc_channel_values_class,
                                    morvane_adc_channel_values_init,
                                    static_cast<jint>(v.channel_number),
                                    static_cast<jint>(v.sample1), static_cast<jint>(v.sample2),
                                    static_cast<jint>(v.sample3), static_cast<jint>(v.sample4)));
            }
            break;
        }
        case 12:
            push(env, obj, morvane_push_magnetic_card_event,
                 card_swipe_event(env, report.card_swipe));
            break;
        case 250:
        case 251:
        case 252:
        case 253: {
            // The four button events share their constructor shape; each
            // report member is the same button record.
            const struct {
                jclass type;
                jmethodID init;
            } events[] = {{morvane_button_down_class, morvane_button_down_init},
                          {morvane_button_move_class, morvane_button_move_init},
                          {morvane_button_up_class, morvane_button_up_init},
                          {morvane_button_press_class, morvane_button_press_init}};
            // The report id picks the event class by offset, for example 252 gives index 2, the
            // button-up class, and 253 gives index 3, the press class.
            const auto &event = events[report_id - 250];
            push(env, obj, morvane_push_button_event,
                 button_event(env, event.type, event.init, report.button_down));
            break;
        }
        case 254: {
            const auto &d = report.debug_coordinate;
            push(env, obj, morvane_push_debug_coordinate_event,
                 env->NewObject(morvane_debug_coordinate_class, morvane_debug_coordinate_init,
                                flag(d.sample_info.common.down),
                                flag(d.sample_info.common.data_source), static_cast<jint>(d.offset),
                                static_cast<jint>(d.x_max), static_cast<jint>(d.x_min),
                                static_cast<jint>(d.y_max), static_cast<jint>(d.y_min),
                                static_cast<jint>(d.x_errcor), static_cast<jint>(d.y_errcor),
                                static_cast<jint>(d.x_mapped), static_cast<jint>(d.y_mapped),
                                static_cast<jint>(d.region)));
            break;
        }
        // Ids without a typed event, such as 4 or 255, end after the raw push alone.
        default:
            break;
    }
}

}  // namespace

extern "C" void morvane_jni_read_callback(morvane_device *device, morvane_input_report *report,
                                          uint8_t report_id, uint8_t *report_buffer,
                                          uint32_t report_length) {
    // A closed device or a missing baton ends the report before any JNI call, so reports arriving
    // after close are dropped.
    if (device == nullptr || report == nullptr || !morvane::jni::is_open(device) ||
        device->user_defined == nullptr)
        return;
    const auto *baton = static_cast<const morvane_jni_read_baton *>(device->user_defined);
    JNIEnv *env = baton->env;
    jobject obj = baton->obj;
    // An exception left by an earlier report in the same read makes this and every later report
    // return here, since JNI calls other than exception handling are not allowed while one is
    // pending.
    if (env == nullptr || obj == nullptr || env->ExceptionCheck())
        return;

    // The raw array is sized from report_length and filled from report_buffer, so the buffer must
    // hold at least that many bytes.
    jbyteArray raw = env->NewByteArray(static_cast<jsize>(report_length));
    // A failed allocation leaves an OutOfMemoryError pending, which also stops the remaining
    // reports of the read.
    if (raw == nullptr)
        return;
    env->SetByteArrayRegion(raw, 0, static_cast<jsize>(report_length),
                            reinterpret_cast<const jbyte *>(report_buffer));
    // A listener may have closed the device: then the report ends here.
    if (!push(env, obj, morvane_push_raw_input_report, raw) || !morvane::jni::is_open(device))
        return;
    // The typed event follows the raw push, so a listener always sees the raw bytes of a report
    // before its decoded form.
    push_typed_event(env, obj, *report, report_id);
}
