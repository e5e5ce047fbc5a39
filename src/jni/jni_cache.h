// The process-wide cache of the Java classes, field and method identifiers
// that the natives use, the two throw helpers and the conversions between
// native pointers and the Java long fields that hold them.
#pragma once

#include <jni.h>

#include <cstdint>

#include "morvane/morvane-device.h"

extern JavaVM *morvane_vm;

// Fills the cache once per process. Returns false, with the Java error of
// the failed lookup pending, when a class or member is missing; the next
// call tries again.
bool morvane_global_init(JNIEnv *env);
// True once the cache is filled (the hot-plug thread's test).
bool morvane_global_init_is_done();

// Raise MorvaneException with the last-error text or with `str`; both
// return 0 so that a native can `return morvane_throw_exception(env);`.
jint morvane_throw_exception(JNIEnv *env);
jint morvane_throw_exception_str(JNIEnv *env, const char *str);

inline jlong morvane_void_ptr_to_jlong(void *ptr) {
    return static_cast<jlong>(reinterpret_cast<uintptr_t>(ptr));
}
inline void *morvane_void_ptr_from_jlong(jlong ptrLong) {
    return reinterpret_cast<void *>(static_cast<uintptr_t>(ptrLong));
}
inline morvane_device *morvane_device_ptr_from_jlong(jlong ptrLong) {
    return static_cast<morvane_device *>(morvane_void_ptr_from_jlong(ptrLong));
}

// The cached classes (global references), field identifiers and method
// identifiers, one variable per line of jni_cache_table.def.
#define MORVANE_JNI_CLASS(variable, name) extern jclass variable;
#define MORVANE_JNI_FIELD(owner, name, signature, variable) extern jfieldID variable;
#define MORVANE_JNI_METHOD(owner, name, signature, variable) extern jmethodID variable;
#define MORVANE_JNI_STATIC_METHOD MORVANE_JNI_METHOD
#include "jni/jni_cache_table.def"
#undef MORVANE_JNI_CLASS
#undef MORVANE_JNI_FIELD
#undef MORVANE_JNI_METHOD
#undef MORVANE_JNI_STATIC_METHOD
