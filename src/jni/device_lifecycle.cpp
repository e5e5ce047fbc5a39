// Device natives that carry a pad through its life: open, read, close, and
// the identity, button and driver queries.
#include <cstring>

#include "com_morvane_ordavis_Device.h"
#include "jni/jni_cache.h"
#include "jni/jni_callbacks.h"
#include "jni/jni_device.h"
#include "jni/jni_text.h"
#include "morvane/morvane-driver.h"
#include "morvane/morvane-identity.h"
#include "morvane/morvane-status.h"

using morvane::jni::is_open;
using morvane::jni::open_device_of;
using morvane::jni::record_of;
using morvane::jni::Records;

namespace {

// Leaves only the record whose path is `path` (the last one when several
// match); every other listed record is freed.
morvane_device *keep_matching(morvane_device *chain, const std::string &path) {
    // Each record is cut from the chain before it is kept or freed, so a free, or the returned
    // record, covers that one record. When a later record matches, the earlier match is freed.
    morvane_device *found = nullptr;
    for (morvane_device *record = chain; record != nullptr;) {
        morvane_device *next = record->next;
        record->next = nullptr;
        if (record->path != nullptr && path == record->path) {
            if (found != nullptr)
                morvane_free_device_list(found);
            found = record;
        } else {
            morvane_free_device_list(record);
        }
        record = next;
    }
    return found;
}

// A record the library closed by itself and no read holds: freed, and the
// object forgets it.
void forget_closed_record(JNIEnv *env, jobject obj, morvane_device *record) {
    // The object's pointer is cleared even when the record is not freed here.
    if (Records::begin_close(record) && Records::finish_close(record))
        morvane_free_device_list(record);
    morvane::jni::set_ptr(env, obj, nullptr);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_open(JNIEnv *env, jobject obj) {
    if (!morvane_global_init(env))
        return;
    // A record still attached but no longer open is released first, so open can start over on the
    // same object.
    if (morvane_device *current = record_of(env, obj); current != nullptr) {
        if (is_open(current)) {
            morvane_throw_exception_str(env, "Device is already open.");
            return;
        }
        forget_closed_record(env, obj, current);
        if (env->ExceptionCheck())
            return;
    }
    auto *path_string = static_cast<jstring>(env->GetObjectField(obj, morvane_device_path_field));
    // An empty result means the path could not be converted. The local reference is deleted before
    // the check so it is released on both paths.
    std::optional<std::string> path = morvane::jni::utf8_of(env, path_string);
    env->DeleteLocalRef(path_string);
    if (env->ExceptionCheck())
        return;

    morvane_device *chain = nullptr;
    // The chain is freed even when listing fails.
    if (morvane_list_devices(&chain) == MORVANE_CODE_ERROR) {
        morvane_free_device_list(chain);
        morvane_throw_exception(env);
        return;
    }
    morvane_device *found = path ? keep_matching(chain, *path) : nullptr;
    // Without a path, no record is kept, the whole chain is freed, and the open fails as not
    // found.
    if (!path)
        morvane_free_device_list(chain);
    if (found == nullptr) {
        morvane_throw_exception_str(env, "Unable to find device.");
        return;
    }
    // A record that fails to open is freed here and never attached to the object.
    if (morvane_open_device(found) != MORVANE_CODE_SUCCESS) {
        morvane_throw_exception(env);
        morvane_free_device_list(found);
        return;
    }
    // The callback is registered, and the record adopted, before the object can reach it through
    // its pointer.
    morvane_register_input_callback(found, morvane_jni_read_callback);
    Records::adopt(found);
    morvane::jni::set_ptr(env, obj, found);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_close(JNIEnv *env, jobject obj) {
    if (!morvane_global_init(env))
        return;
    morvane_device *record = record_of(env, obj);
    // No record, or one whose close was already begun, is reported as not open.
    if (record == nullptr || !Records::begin_close(record)) {
        morvane_throw_exception_str(env, "Device doesn't appear to be open.");
        return;
    }
    const bool was_open = is_open(record);
    // The close wakes a read under way; the record is freed here, or by
    // that read when it is still inside its driver call.
    const bool closed = was_open && morvane_close_device(record) == MORVANE_CODE_SUCCESS;
    if (Records::finish_close(record))
        morvane_free_device_list(record);
    // The object forgets the record whether or not the close succeeded.
    morvane::jni::set_ptr(env, obj, nullptr);
    if (env->ExceptionCheck())
        return;
    // A record that was not open is reported as such in preference to a close error.
    if (!was_open)
        morvane_throw_exception_str(env, "Device doesn't appear to be open.");
    else if (!closed)
        morvane_throw_exception(env);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_read(JNIEnv *env, jobject obj) {
    morvane_device *record = open_device_of(env, obj);
    if (record == nullptr)
        return;
    // The baton lives on this stack frame and carries env and obj to the input callback for the
    // whole read.
    morvane_jni_read_baton baton{env, obj};
    if (!Records::begin_read(record, &baton)) {
        // A read from a listener of a read under way, or a record closing.
        morvane_throw_exception_str(env, is_open(record) ? "Device is already being read."
                                                         : "Device doesn't appear to be open.");
        return;
    }
    // The result is acted on only after end_read, because a close may have ended the record during
    // the read.
    const morvane_error_code result = morvane_device_read(record);
    // Closed during the read (the close clears `ptr`): the read ends quietly.
    switch (Records::end_read(record)) {
        // The close came while this read was inside the driver and left freeing the record to this
        // read.
        case Records::ReadEnd::Free:
            morvane_free_device_list(record);
            return;
        case Records::ReadEnd::Closed:
            return;
        case Records::ReadEnd::Kept:
            break;
    }
    // No error is raised when the callback has already left an exception pending.
    if (result == MORVANE_CODE_ERROR && !env->ExceptionCheck())
        morvane_throw_exception(env);
}

JNIEXPORT jboolean JNICALL Java_com_morvane_ordavis_Device_isOpen(JNIEnv *env, jobject obj) {
    if (!morvane_global_init(env))
        return JNI_FALSE;
    morvane_device *record = record_of(env, obj);
    return record != nullptr && is_open(record) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_com_morvane_ordavis_Device_isButtonDown(JNIEnv *env, jobject obj) {
    if (!morvane_global_init(env))
        return JNI_FALSE;
    morvane_device *record = record_of(env, obj);
    if (record == nullptr) {
        morvane_throw_exception_str(env, "Device doesn't appear to be open.");
        return JNI_FALSE;
    }
    // Only needs an attached record, not an open one, and reads the last stored button state.
    return record->button_down != 0 ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_Device_getUuid(JNIEnv *env, jobject obj) {
    morvane_device *record = open_device_of(env, obj);
    if (record == nullptr)
        return nullptr;
    uint8_t *uuid = morvane_get_device_uuid(record);
    if (uuid == nullptr) {
        morvane_throw_exception_str(env, "Device UUID is null.");
        return nullptr;
    }
    // The UUID is read as 16 bytes and freed whether or not the array was created; a null array is
    // returned as is.
    jbyteArray array = env->NewByteArray(16);
    if (array != nullptr)
        env->SetByteArrayRegion(array, 0, 16, reinterpret_cast<const jbyte *>(uuid));
    morvane_free_device_uuid(uuid);
    return array;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_Device_clearLastError(JNIEnv *env, jobject obj) {
    morvane_device *record = open_device_of(env, obj);
    if (record != nullptr && morvane_clear_last_error(record) == MORVANE_CODE_ERROR)
        morvane_throw_exception(env);
}

JNIEXPORT jstring JNICALL Java_com_morvane_ordavis_Device_getDriverName(JNIEnv *env, jobject obj) {
    if (!morvane_global_init(env))
        return nullptr;
    // The driver comes from its own long field, not from the device record.
    auto *driver = static_cast<morvane_device_driver *>(
        morvane_void_ptr_from_jlong(env->GetLongField(obj, morvane_device_driver_ptr_field)));
    if (driver == nullptr) {
        morvane_throw_exception_str(env, "Driver isn't set.");
        return nullptr;
    }
    // The name is converted with a limit of 1024.
    return morvane::jni::new_string(env, driver->get_name(), 1024);
}

}  // extern "C"
