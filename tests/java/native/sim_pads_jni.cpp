// Test-only natives of com.morvane.ordavis.testing.SimPads: simulated pads
// under the running libmorvane-ordavis. The library that the JVM loaded is
// reached through dlopen, so the "SIM" table goes into its registry (this
// library's own copy of the library code serves only the simulated pad).
#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "morvane/morvane-driver.h"
#include "morvane/morvane-input.h"
#include "sim/sim_driver.h"
#include "sim/sim_pad.h"
#include "support/slowdown.h"

namespace {

using morvane::sim::SimPad;

// Shared by waiting reads, awaitReader and every call that changes what a waiting read checks
// (pushed input, unplug, close). Each notifier locks and releases wake_mutex before notify_all, so
// a reader that has just tested its predicate but not yet slept cannot miss the wake-up.
std::mutex wake_mutex;
std::condition_variable wake;
// Poll time of a waiting read in milliseconds. It is atomic because setReadWait runs on a Java
// thread while reads run on the library's reading threads.
std::atomic<int> read_wait_ms{1000};
// Number of reads currently inside waiting_read's wait; awaitReader waits for it to rise above
// zero.
int waiting_readers = 0;  // under wake_mutex
// The SIM table's own read and close entries, saved by install before it swaps in the wrappers
// below. A null sim_read means install has not run yet.
morvane_read_device_func sim_read = nullptr;
morvane_close_device_func sim_close = nullptr;

// Path to simulated pad. The map is built on first use, and its entry holds one share of each pad,
// which recordCount subtracts.
std::map<std::string, std::shared_ptr<SimPad>> &pads() {
    static std::map<std::string, std::shared_ptr<SimPad>> all;
    return all;
}

// Reads the device's open byte through atomic_ref because a close on another thread may write it
// while a read waits. The const_cast only lets atomic_ref bind; the byte is only loaded here.
bool open_flag(const morvane_device *device) {
    auto &flag = const_cast<uint8_t &>(device->open);
    return std::atomic_ref<uint8_t>(flag).load() != 0;
}

// Like a pad's node: a read waits until input is queued, the device is
// closed or unplugged, or the poll time has passed.
morvane_error_code waiting_read(morvane_device *device) {
    // Only devices that pad_of maps to a simulated pad wait; other devices go straight to
    // sim_read. The count is raised and announced before the wait so awaitReader sees this reader.
    // Whether the wait ends early or after read_wait_ms, the original read still runs.
    if (SimPad *pad = morvane::sim::pad_of(device); pad != nullptr) {
        std::unique_lock lock(wake_mutex);
        ++waiting_readers;
        wake.notify_all();
        wake.wait_for(lock, std::chrono::milliseconds(read_wait_ms.load()), [&] {
            return pad->pending_input() > 0 || !open_flag(device) || pad->unplugged();
        });
        --waiting_readers;
    }
    return sim_read(device);
}

morvane_error_code waking_close(morvane_device *device) {
    // Closes first and then wakes all readers, so a read waiting on this device rechecks
    // open_flag, finds it cleared and returns.
    const morvane_error_code result = sim_close(device);
    { std::lock_guard lock(wake_mutex); }
    wake.notify_all();
    return result;
}

// The exception is only left pending in the JVM, so every caller returns right after. If FindClass
// fails, its own pending exception is what Java sees.
void throw_runtime(JNIEnv *env, const std::string &text) {
    jclass type = env->FindClass("java/lang/IllegalStateException");
    if (type != nullptr)
        env->ThrowNew(type, text.c_str());
}

// Copies the modified UTF-8 bytes and releases them at once; a null from GetStringUTFChars gives
// an empty string.
std::string text_of(JNIEnv *env, jstring string) {
    const char *chars = env->GetStringUTFChars(string, nullptr);
    std::string text = chars != nullptr ? chars : "";
    if (chars != nullptr)
        env->ReleaseStringUTFChars(string, chars);
    return text;
}

// On a miss this throws and returns null, so each caller checks before use. The returned pointer
// is a copy and holds a share of the pad while the caller keeps it.
std::shared_ptr<SimPad> pad_named(JNIEnv *env, jstring path) {
    auto found = pads().find(text_of(env, path));
    if (found == pads().end()) {
        throw_runtime(env, "no simulated pad with that path");
        return nullptr;
    }
    return found->second;
}

// Sized from the Java array's length and filled in one region copy; an empty array gives an empty
// vector.
std::vector<uint8_t> bytes_of(JNIEnv *env, jbyteArray array) {
    std::vector<uint8_t> bytes(static_cast<size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<jbyte *>(bytes.data()));
    return bytes;
}

// Returns null if NewByteArray fails, with that failure's exception pending; otherwise returns a
// filled copy of the bytes.
jbyteArray array_of(JNIEnv *env, const std::vector<uint8_t> &bytes) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    if (array != nullptr)
        env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte *>(bytes.data()));
    return array;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_install(JNIEnv *env, jclass) {
    // RTLD_NOLOAD only finds a library the process has already loaded and never loads a second
    // copy. The handle is closed right after dlsym, which drops only the reference this dlopen
    // added.
    void *library = dlopen(MORVANE_LIBRARY_SONAME, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        throw_runtime(env, std::string("the library is not loaded: ") + dlerror());
        return;
    }
    auto add = reinterpret_cast<void (*)(morvane_device_driver *)>(
        dlsym(library, "morvane_add_device_driver"));
    dlclose(library);
    if (add == nullptr) {
        throw_runtime(env, "morvane_add_device_driver not found");
        return;
    }
    morvane_device_driver *table = morvane::sim::driver();
    // Wraps the entries once. A second install finds sim_read set and registers the same table
    // again, without saving the wrappers as the originals.
    if (sim_read == nullptr) {
        sim_read = table->device_read;
        sim_close = table->close_device;
        table->device_read = waiting_read;
        table->close_device = waking_close;
    }
    add(table);
    // Any nonzero result of driver_init is stored as 1.
    table->initialized = table->driver_init() != 0 ? 1 : 0;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_attach(JNIEnv *env, jclass,
                                                                       jstring path) {
    // Assigning into pads() replaces any earlier pad registered under the same path and drops the
    // table's share of that pad.
    morvane::sim::Profile profile = morvane::sim::Profile::default_pad();
    profile.path = text_of(env, path);
    pads()[profile.path] = morvane::sim::attach(profile);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_attachProfile(JNIEnv *env, jclass,
                                                                              jstring path,
                                                                              jint caption_length,
                                                                              jint region_count) {
    // As attach, but both numbers are narrowed to uint8_t, so 256 becomes 0 and 300 becomes 44.
    morvane::sim::Profile profile = morvane::sim::Profile::default_pad();
    profile.path = text_of(env, path);
    profile.max_caption_length = static_cast<uint8_t>(caption_length);
    profile.region_count = static_cast<uint8_t>(region_count);
    pads()[profile.path] = morvane::sim::attach(profile);
}

// From now on, gets of `id` answer the given reports in turn, the last one
// again and again.
JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_serve(JNIEnv *env, jclass,
                                                                      jstring path, jint id,
                                                                      jobjectArray reports) {
    // The answers and the cursor live in shared_ptrs so that every copy of the handler steps
    // through the same list. Each local reference is deleted inside the loop, so long arrays do
    // not fill the JNI local-reference table.
    auto pad = pad_named(env, path);
    if (pad == nullptr)
        return;
    auto answers = std::make_shared<std::vector<std::vector<uint8_t>>>();
    for (jsize i = 0; i < env->GetArrayLength(reports); ++i) {
        auto report = static_cast<jbyteArray>(env->GetObjectArrayElement(reports, i));
        answers->push_back(bytes_of(env, report));
        env->DeleteLocalRef(report);
    }
    auto next = std::make_shared<size_t>(0);
    morvane::sim::ReportHandler handler;
    // The index is capped at the last answer: with two answers, gets return answer 0, then answer
    // 1, then answer 1 again. The buffer is zeroed first, so a 3-byte answer in an 8-byte buffer
    // leaves bytes 3 to 7 at 0, and a longer answer is cut to the buffer.
    handler.get = [answers, next](SimPad &, std::span<uint8_t> bytes) {
        const std::vector<uint8_t> &answer = (*answers)[std::min(*next, answers->size() - 1)];
        ++*next;
        std::fill(bytes.begin(), bytes.end(), 0);
        std::copy_n(answer.begin(), std::min(answer.size(), bytes.size()), bytes.begin());
        return true;
    };
    pad->install(static_cast<uint8_t>(id), std::move(handler));
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_detachAll(JNIEnv *, jclass) {
    // Detaches every pad in the simulator, then drops this table's shares.
    morvane::sim::detach_all();
    pads().clear();
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_unplug(JNIEnv *env, jclass,
                                                                       jstring path) {
    if (auto pad = pad_named(env, path)) {
        // Wakes waiting reads so they see unplugged() and return at once instead of waiting out
        // the poll time.
        pad->unplug();
        { std::lock_guard lock(wake_mutex); }
        wake.notify_all();
    }
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_testing_SimPads_recordCount(JNIEnv *env, jclass,
                                                                            jstring path) {
    // Each listed record holds one share of its pad; the driver list and
    // this table hold one each.
    auto pad = pad_named(env, path);
    // Worked example: two listed records give use_count 5 (two records, the driver list, the table
    // and the local copy `pad`), so the result is 2. An unknown path gives -1, with an exception
    // pending.
    return pad != nullptr ? static_cast<jint>(pad.use_count() - 3) : -1;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_pushInput(JNIEnv *env, jclass,
                                                                          jstring path,
                                                                          jbyteArray report) {
    if (auto pad = pad_named(env, path)) {
        // The wake lets a read waiting on this pad see pending_input() above zero.
        pad->push_input(bytes_of(env, report));
        { std::lock_guard lock(wake_mutex); }
        wake.notify_all();
    }
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_setReadWait(JNIEnv *, jclass,
                                                                            jint millis) {
    // Affects only waits that start later; a wait already under way keeps the time it read when it
    // began.
    read_wait_ms = millis;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_storeReport(JNIEnv *env, jclass,
                                                                            jstring path,
                                                                            jbyteArray bytes) {
    // The first byte is taken as the report id; an empty array stores nothing.
    if (auto pad = pad_named(env, path)) {
        std::vector<uint8_t> report = bytes_of(env, bytes);
        if (!report.empty())
            pad->store(report[0], report);
    }
}

JNIEXPORT jbyteArray JNICALL Java_com_morvane_ordavis_testing_SimPads_lastSet(JNIEnv *env, jclass,
                                                                              jstring path,
                                                                              jint id) {
    auto pad = pad_named(env, path);
    if (pad == nullptr)
        return nullptr;
    // Null when no set of that id is logged, or when the Java array cannot be made.
    auto entry = pad->last(morvane::sim::Direction::Set, static_cast<uint8_t>(id));
    return entry ? array_of(env, entry->bytes) : nullptr;
}

JNIEXPORT jint JNICALL Java_com_morvane_ordavis_testing_SimPads_setCount(JNIEnv *env, jclass,
                                                                         jstring path, jint id) {
    auto pad = pad_named(env, path);
    // -1 means no pad has that path.
    return pad != nullptr ? static_cast<jint>(
                                pad->count(morvane::sim::Direction::Set, static_cast<uint8_t>(id)))
                          : -1;
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_failNextGet(JNIEnv *env, jclass,
                                                                            jstring path, jint id) {
    // A count of 1 makes the next get of this id fail.
    if (auto pad = pad_named(env, path))
        pad->fail_nth_get(static_cast<uint8_t>(id), 1);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_failNextSet(JNIEnv *env, jclass,
                                                                            jstring path, jint id) {
    if (auto pad = pad_named(env, path))
        pad->fail_nth_set(static_cast<uint8_t>(id), 1);
}

JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_clearLog(JNIEnv *env, jclass,
                                                                         jstring path) {
    // Empties the pad's report log, which resets what lastSet and setCount see.
    if (auto pad = pad_named(env, path))
        pad->clear_log();
}

// Waits until a read is waiting for input (false after the time-out, which
// the runner's slowdown factor stretches).
JNIEXPORT jboolean JNICALL Java_com_morvane_ordavis_testing_SimPads_awaitReader(JNIEnv *, jclass,
                                                                                jint millis) {
    // Returns true at once if a read is already waiting, because the predicate is checked before
    // the first sleep.
    std::unique_lock lock(wake_mutex);
    return wake.wait_for(lock, morvane::testing::patience(std::chrono::milliseconds(millis)),
                         [] { return waiting_readers > 0; })
               ? JNI_TRUE
               : JNI_FALSE;
}

// A hot-plug event reported from a thread of its own, as a driver does.
JNIEXPORT void JNICALL Java_com_morvane_ordavis_testing_SimPads_fireHotplug(JNIEnv *env, jclass,
                                                                            jint type,
                                                                            jstring path) {
    // The path is copied into a std::string before the thread starts, so the lambda owns its text.
    // A null get_hotplug_callbacks entry means install has not added the SIM table.
    const std::string text = text_of(env, path);
    morvane_device_driver *table = morvane::sim::driver();
    if (table->get_hotplug_callbacks == nullptr) {
        throw_runtime(env, "the SIM driver is not installed");
        return;
    }
    std::thread reporter([table, type, text] {
        // A snapshot first, as the library does: a callback may stop the
        // library, which frees the list.
        std::vector<morvane_hotplug_callback> snapshot;
        // Each list item's ptr is cast back to the hot-plug callback type it was registered as.
        if (morvane_list *callbacks = table->get_hotplug_callbacks(); callbacks != nullptr)
            for (morvane_list_item *item = callbacks->first; item != nullptr; item = item->next)
                snapshot.push_back(reinterpret_cast<morvane_hotplug_callback>(item->ptr));
        for (morvane_hotplug_callback callback : snapshot)
            callback(static_cast<morvane_hotplug_type>(type), text.c_str());
    });
    // Joining makes the Java call return only after every callback has run, although the callbacks
    // ran on another thread.
    reporter.join();
}

}  // extern "C"
