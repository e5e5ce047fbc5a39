// The shapes the record natives share: a Java object built from a cached
// constructor with an argument list, field readers, enum members written
// from Java ints, arrays to and from Java, and the getter, command and
// setter shapes of the device natives.
#pragma once

#include <jni.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "jni/jni_cache.h"
#include "jni/jni_device.h"

namespace morvane::jni {

// Constructor arguments in order; build() makes the object.
class Args {
  public:
    Args &i(jint value) {
        jvalue v;
        v.i = value;
        values_.push_back(v);
        return *this;
    }
    Args &z(unsigned value) {  // a record flag: true when not 0
        jvalue v;
        v.z = value != 0 ? JNI_TRUE : JNI_FALSE;
        values_.push_back(v);
        return *this;
    }
    Args &s(jshort value) {
        jvalue v;
        v.s = value;
        values_.push_back(v);
        return *this;
    }
    Args &b(uint8_t value) {
        jvalue v;
        v.b = static_cast<jbyte>(value);
        values_.push_back(v);
        return *this;
    }
    Args &j(jlong value) {
        jvalue v;
        v.j = value;
        values_.push_back(v);
        return *this;
    }
    Args &l(jobject value) {
        jvalue v;
        v.l = value;
        values_.push_back(v);
        return *this;
    }
    // Null with an error pending when the JVM refuses (or an argument was
    // null because making it failed).
    jobject build(JNIEnv *env, jclass type, jmethodID init) const {
        if (env->ExceptionCheck())
            return nullptr;
        return env->NewObjectA(type, init, values_.data());
    }

  private:
    std::vector<jvalue> values_;
};

// Reads the fields of one Java object.
struct Fields {
    JNIEnv *env;
    jobject obj;
    jint i(jfieldID id) const { return env->GetIntField(obj, id); }
    uint8_t u8(jfieldID id) const { return static_cast<uint8_t>(i(id)); }
    uint16_t u16(jfieldID id) const { return static_cast<uint16_t>(i(id)); }
    uint8_t flag(jfieldID id) const { return env->GetBooleanField(obj, id) != JNI_FALSE ? 1 : 0; }
    jshort s(jfieldID id) const { return env->GetShortField(obj, id); }
    jbyte b(jfieldID id) const { return env->GetByteField(obj, id); }
    jlong j(jfieldID id) const { return env->GetLongField(obj, id); }
    jobject l(jfieldID id) const { return env->GetObjectField(obj, id); }
};

// An enumeration member takes the Java int as it is (the library masks
// what the wire cannot hold).
template <class Enum>
void set_enum(Enum &member, jint value) {
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(jint));
    std::memcpy(&member, &value, sizeof value);
}
template <class Enum>
jint enum_value(const Enum &member) {
    jint value = 0;
    std::memcpy(&value, &member, sizeof value);
    return value;
}

jbyteArray new_byte_array(JNIEnv *env, const void *bytes, size_t length);
// An int array of the given values (bytes or 32-bit values).
template <class T>
jintArray new_int_array(JNIEnv *env, const T *values, size_t count) {
    std::vector<jint> ints(values, values + count);
    jintArray array = env->NewIntArray(static_cast<jsize>(count));
    if (array != nullptr)
        env->SetIntArrayRegion(array, 0, static_cast<jsize>(count), ints.data());
    return array;
}
// The elements of a Java int array (empty for null).
std::vector<jint> ints_of(JNIEnv *env, jintArray array);
std::vector<uint8_t> bytes_of(JNIEnv *env, jbyteArray array);

// Common steps 1, the null test of `argument` with `null_text`, then 3.
morvane_device *open_device_with(JNIEnv *env, jobject obj, jobject argument, const char *null_text);

// Raises the last error when `result` is not success; true on success.
inline bool succeeded(JNIEnv *env, morvane_error_code result) {
    if (result == MORVANE_CODE_SUCCESS)
        return true;
    morvane_throw_exception(env);
    return false;
}

// A native that runs one library command on the open device.
template <class Call>
void command(JNIEnv *env, jobject obj, Call call) {
    if (morvane_device *device = open_device_of(env, obj))
        succeeded(env, call(device));
}

// An index setter: the Java int goes out as its low byte.
template <class Set>
void set_index(JNIEnv *env, jobject obj, jint index, Set set) {
    command(env, obj,
            [&](morvane_device *device) { return set(device, static_cast<uint8_t>(index)); });
}

template <class Record>
uint8_t report_id_of(const Record &record) {
    if constexpr (requires { record.common.report_id; })
        return record.common.report_id;
    else
        return record.report_id;
}

// A getter of a record read by value: report id 0 raises the last error.
template <class Read, class Build>
jobject get_record(JNIEnv *env, jobject obj, Read read, Build build) {
    morvane_device *device = open_device_of(env, obj);
    if (device == nullptr)
        return nullptr;
    const auto record = read(device);
    if (report_id_of(record) == 0) {
        morvane_throw_exception(env);
        return nullptr;
    }
    return build(record);
}

// An index getter: a negative result raises the last error.
template <class Read>
jint get_index(JNIEnv *env, jobject obj, Read read) {
    morvane_device *device = open_device_of(env, obj);
    if (device == nullptr)
        return 0;
    const int result = read(device);
    if (result < 0) {
        morvane_throw_exception(env);
        return 0;
    }
    return result;
}

}  // namespace morvane::jni
