// What every instance native of Device shares: the device test, and the
// records that Device objects own (opened through the bindings, freed by
// close or by the read they were closed under).
#pragma once

#include <jni.h>

#include <vector>

#include "morvane/morvane-device.h"

// The pair the read native puts into a record's user_defined for the
// duration of its read; the input callback reaches Java only through it.
struct morvane_jni_read_baton {
    JNIEnv *env;
    jobject obj;
};

namespace morvane::jni {

// The record behind `ptr` (null when 0), without a test.
morvane_device *record_of(JNIEnv *env, jobject device);
bool is_open(const morvane_device *record);

// Common steps 1 and 3: the cache, then the record, which must be open.
// Null with an exception pending otherwise.
morvane_device *open_device_of(JNIEnv *env, jobject device);

void set_ptr(JNIEnv *env, jobject device, morvane_device *record);

// Records owned by Device objects, under one lock. A close during a read
// leaves the record to that read, which frees it when its driver call
// returns; a close from another thread frees it itself once the read ended.
class Records {
  public:
    static void adopt(morvane_device *record);
    // Starts closing an owned record (false when it is not owned). A read
    // that ends meanwhile neither frees it nor reports a failure.
    static bool begin_close(morvane_device *record);
    // True when the caller frees the record now; false when a read still
    // runs and will free it.
    static bool finish_close(morvane_device *record);
    // Starts a read with the baton in user_defined: false when the record
    // is not owned, closing or already read.
    static bool begin_read(morvane_device *record, morvane_jni_read_baton *baton);
    enum class ReadEnd { Kept, Free, Closed };
    static ReadEnd end_read(morvane_device *record);
    // Open records still owned, for the library's shut-down.
    static std::vector<morvane_device *> open_records();
};

}  // namespace morvane::jni
