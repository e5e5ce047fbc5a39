/*
 * Copies Java int and byte arrays into native vectors and native bytes into new Java byte arrays,
 * and tests a native's object argument for null before the usual open-device test.
 */
#include "jni/jni_objects.h"

namespace morvane::jni {

jbyteArray new_byte_array(JNIEnv *env, const void *bytes, size_t length) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    // An empty array skips the copy, so bytes may be null when length is 0.
    if (array != nullptr && length > 0)
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(length),
                                static_cast<const jbyte *>(bytes));
    return array;
}

std::vector<jint> ints_of(JNIEnv *env, jintArray array) {
    // A null array gives an empty vector without raising anything.
    if (array == nullptr)
        return {};
    std::vector<jint> values(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
    return values;
}

std::vector<uint8_t> bytes_of(JNIEnv *env, jbyteArray array) {
    if (array == nullptr)
        return {};
    std::vector<uint8_t> values(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(values.size()),
                            reinterpret_cast<jbyte *>(values.data()));
    return values;
}

morvane_device *open_device_with(JNIEnv *env, jobject obj, jobject argument,
                                 const char *null_text) {
    if (!morvane_global_init(env))
        return nullptr;
    // A null argument is reported with the caller's own text, before the device test.
    if (argument == nullptr) {
        morvane_throw_exception_str(env, null_text);
        return nullptr;
    }
    return open_device_of(env, obj);
}

}  // namespace morvane::jni
