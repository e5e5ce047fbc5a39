// DeviceManager natives: start and stop the library, list the pads as
// Device objects, the library's version; and the hot-plug callback.
#include <mutex>

#include "com_morvane_ordavis_DeviceManager.h"
#include "jni/jni_cache.h"
#include "jni/jni_callbacks.h"
#include "jni/jni_device.h"
#include "jni/jni_text.h"

namespace {

// The mutex sits behind a function-local static pointer, so it is created on first use and is
// never destroyed at exit. Both init and destroy take it before they read or write started.
std::mutex &start_lock() {
    static auto *mutex = new std::mutex;
    return *mutex;
}
// True from a completed init until the next destroy, and touched only under start_lock(). A second
// init, or a destroy with no init before it, therefore returns at once.
bool started = false;

// One Device object for a listed record; null with an error pending.
jobject new_device(JNIEnv *env, const morvane_device &record) {
    // Each string is made only when the one before it was made, so the first failure skips the
    // rest and the NewObject call. The local string references are released before the result is
    // checked, because the built object no longer needs them.
    jstring path = morvane::jni::new_string(env, record.path, 4096);
    jstring model = path != nullptr ? morvane::jni::new_string(env, record.model, 4096) : nullptr;
    jstring maker =
        model != nullptr ? morvane::jni::new_string(env, record.manufacturer, 4096) : nullptr;
    jobject device = nullptr;
    if (maker != nullptr)
        device = env->NewObject(morvane_device_class, morvane_device_init, path,
                                static_cast<jint>(record.product_id),
                                static_cast<jint>(record.vendor_id), model, maker);
    env->DeleteLocalRef(path);
    env->DeleteLocalRef(model);
    env->DeleteLocalRef(maker);
    if (device == nullptr)
        return nullptr;
    // The driver pointers are handed to the Java object as longs after construction. The second
    // setter runs only when the first raised nothing, and a pending exception from either one
    // drops the object, so the caller sees null.
    env->CallVoidMethod(device, morvane_device_set_driver_ptr,
                        morvane_void_ptr_to_jlong(record.driver));
    if (!env->ExceptionCheck())
        env->CallVoidMethod(device, morvane_device_set_driver_defined_ptr,
                            morvane_void_ptr_to_jlong(record.driver_defined));
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(device);
        return nullptr;
    }
    return device;
}

}  // namespace

extern "C" {

// The library calls this with an event type and a device path. It returns silently before global
// init or when no VM is cached, so events that come before init are dropped.
void morvane_jni_device_callback(morvane_hotplug_type type, const char *path) {
    if (!morvane_global_init_is_done() || morvane_vm == nullptr)
        return;
    JNIEnv *env = nullptr;
    bool attached_here = false;
    // GetEnv tells whether this thread is already attached. Only a detached thread is attached
    // here; any other failure, such as an unsupported JNI version, drops the event.
    const jint state = morvane_vm->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_1_8);
    if (state == JNI_EDETACHED) {
        // As a daemon, and detached again below, so that the JVM can exit.
        if (morvane_vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void **>(&env), nullptr) !=
            JNI_OK)
            return;
        attached_here = true;
    } else if (state != JNI_OK) {
        return;
    }
    // The Java handler is called only when the path string was made. An exception from either step
    // has no Java caller to receive it, so it is printed and cleared before the thread may detach.
    jstring path_string = morvane::jni::new_string(env, path, 4096);
    if (path_string != nullptr)
        env->CallStaticVoidMethod(morvane_device_manager_class, morvane_device_manager_push_event,
                                  static_cast<jint>(type), path_string);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    env->DeleteLocalRef(path_string);
    // Only a thread that this call attached is detached, so a thread the JVM already knew stays
    // attached.
    if (attached_here)
        morvane_vm->DetachCurrentThread();
}

// Counts the chain to size the array, then fills the array in chain order. The chain is freed on
// every path once it has been listed, including a listing error, where the library's error becomes
// a Java exception.
JNIEXPORT jobjectArray JNICALL
Java_com_morvane_ordavis_DeviceManager_getAttachedDevices(JNIEnv *env, jclass) {
    morvane_device *chain = nullptr;
    if (!morvane_global_init(env))
        return nullptr;
    if (morvane_list_devices(&chain) == MORVANE_CODE_ERROR) {
        morvane_free_device_list(chain);
        morvane_throw_exception(env);
        return nullptr;
    }
    jsize count = 0;
    for (morvane_device *record = chain; record != nullptr; record = record->next) ++count;
    jobjectArray devices = env->NewObjectArray(count, morvane_device_class, nullptr);
    jsize index = 0;
    // Stops at the first Device that can't be built or stored. With an exception pending, the
    // partly filled array is released below and null is returned, so one bad record out of three
    // gives no array at all. A null array from NewObjectArray skips the loop and takes the same
    // path.
    for (morvane_device *record = chain; devices != nullptr && record != nullptr;
         record = record->next, ++index) {
        jobject device = new_device(env, *record);
        if (device == nullptr)
            break;
        env->SetObjectArrayElement(devices, index, device);
        env->DeleteLocalRef(device);
        if (env->ExceptionCheck())
            break;
    }
    morvane_free_device_list(chain);
    if (env->ExceptionCheck()) {
        env->DeleteLocalRef(devices);
        return nullptr;
    }
    return devices;
}

// Global JNI init runs before the lock is taken. The library start and the hot-plug registration
// then happen once per init/destroy cycle, and a repeated init returns without effect.
JNIEXPORT void JNICALL Java_com_morvane_ordavis_DeviceManager_init(JNIEnv *env, jclass) {
    if (!morvane_global_init(env))
        return;
    std::lock_guard guard(start_lock());
    if (started)
        return;
    morvane_init();
    morvane_register_hotplug_callback(morvane_jni_device_callback);
    started = true;
}

// Order: open devices are closed first, then the callback is unregistered, then the library is
// torn down. started is cleared last, so a later init starts everything again.
JNIEXPORT void JNICALL Java_com_morvane_ordavis_DeviceManager_destroy(JNIEnv *, jclass) {
    std::lock_guard guard(start_lock());
    if (!started)
        return;
    // Devices opened through Device objects are closed; their records stay
    // with the objects until their close frees them.
    for (morvane_device *record : morvane::jni::Records::open_records())
        morvane_close_device(record);
    morvane_unregister_hotplug_callback(morvane_jni_device_callback);
    morvane_destroy();
    started = false;
}

// The version text comes straight from the library, and NewStringUTF builds the Java string from
// it.
JNIEXPORT jstring JNICALL Java_com_morvane_ordavis_DeviceManager_getLibraryVersion(JNIEnv *env,
                                                                                   jclass) {
    return env->NewStringUTF(morvane_get_ordavis_version());
}

// The numeric version parts are cast to jint unchanged.
JNIEXPORT jint JNICALL Java_com_morvane_ordavis_DeviceManager_getLibraryVersionMajor(JNIEnv *,
                                                                                     jclass) {
    return static_cast<jint>(morvane_get_ordavis_version_major());
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_DeviceManager_getLibraryVersionMinor(JNIEnv *,
                                                                                     jclass) {
    return static_cast<jint>(morvane_get_ordavis_version_minor());
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_DeviceManager_getLibraryVersionRelease(JNIEnv *,
                                                                                       jclass) {
    return static_cast<jint>(morvane_get_ordavis_version_release());
}

JNIEXPORT jstring JNICALL
Java_com_morvane_ordavis_DeviceManager_getLibraryBuildDateString(JNIEnv *env, jclass) {
    return env->NewStringUTF(morvane_get_ordavis_build_date());
}

}  // extern "C"
