// The cache is the table of jni_cache_table.def (classes, then fields,
// then methods) walked in order by one loop. The first failed lookup
// stops the fill with its Java error pending, releases what was stored
// and leaves the cache empty.
#include "jni/jni_cache.h"

#include <atomic>
#include <mutex>

#include "jni/jni_text.h"

// Set from the caller's JNIEnv by morvane_global_init before any lookup, so it stays set even when
// a later lookup fails and the fill is retried.
JavaVM *morvane_vm = nullptr;

namespace {

// Chooses which JNI lookup look_up makes and whether target points to a jclass, a jfieldID or a
// jmethodID.
enum class Kind { Class, Field, Method, StaticMethod };

// One line of the table: target is the address of the cache variable to fill; owner is null for a
// class and otherwise points at a class variable filled by an earlier entry.
struct Lookup {
    Kind kind;
    jclass *owner;  // the class variable a member is looked up on
    const char *name;
    const char *signature;
    void *target;
};

// Written with release only after every lookup stored its value, and read with acquire on the fast
// path, so a thread that sees 1 also sees every cache variable filled.
std::atomic<char> morvane_global_init_done{0};

std::mutex &fill_lock() {
    // Allocated once and not deleted, so the lock stays usable while static objects are destroyed
    // at exit.
    static auto *mutex = new std::mutex;
    return *mutex;
}

}  // namespace

// This first expansion of the table defines each cache variable as null; a static method's
// identifier is a jmethodID like any other, hence the alias.
#define MORVANE_JNI_CLASS(variable, name) jclass variable = nullptr;
#define MORVANE_JNI_FIELD(owner, name, signature, variable) jfieldID variable = nullptr;
#define MORVANE_JNI_METHOD(owner, name, signature, variable) jmethodID variable = nullptr;
#define MORVANE_JNI_STATIC_METHOD MORVANE_JNI_METHOD
#include "jni/jni_cache_table.def"
#undef MORVANE_JNI_CLASS
#undef MORVANE_JNI_FIELD
#undef MORVANE_JNI_METHOD
#undef MORVANE_JNI_STATIC_METHOD

namespace {

// Every lookup in the table's order.
const Lookup kLookups[] = {
#define MORVANE_JNI_CLASS(variable, name) {Kind::Class, nullptr, name, nullptr, &variable},
#define MORVANE_JNI_FIELD(owner, name, signature, variable) \
    {Kind::Field, &owner, name, signature, &variable},
#define MORVANE_JNI_METHOD(owner, name, signature, variable) \
    {Kind::Method, &owner, name, signature, &variable},
#define MORVANE_JNI_STATIC_METHOD(owner, name, signature, variable) \
    {Kind::StaticMethod, &owner, name, signature, &variable},
#include "jni/jni_cache_table.def"
#undef MORVANE_JNI_CLASS
#undef MORVANE_JNI_FIELD
#undef MORVANE_JNI_METHOD
#undef MORVANE_JNI_STATIC_METHOD
};

// Releases the class entries' global references and nulls their slots; field and method
// identifiers hold no reference and are left as they are.
void drop_classes(JNIEnv *env) {
    for (const Lookup &entry : kLookups) {
        if (entry.kind != Kind::Class)
            continue;
        auto *slot = static_cast<jclass *>(entry.target);
        // Slots after the failed entry were never filled and are still null.
        if (*slot != nullptr)
            env->DeleteGlobalRef(*slot);
        *slot = nullptr;
    }
}

bool look_up(JNIEnv *env, const Lookup &entry) {
    switch (entry.kind) {
        case Kind::Class: {
            // FindClass gives a local reference, or null with its Java error pending, which stays
            // pending for the caller.
            jclass local = env->FindClass(entry.name);
            if (local == nullptr)
                return false;
            auto *slot = static_cast<jclass *>(entry.target);
            *slot = static_cast<jclass>(env->NewGlobalRef(local));
            // The global reference keeps the class past this native call; the local one is no
            // longer needed.
            env->DeleteLocalRef(local);
            return *slot != nullptr;
        }
        case Kind::Field: {
            // Reads the owner's class now, which is why each class entry must come before the
            // members looked up on it.
            jfieldID id = env->GetFieldID(*entry.owner, entry.name, entry.signature);
            *static_cast<jfieldID *>(entry.target) = id;
            return id != nullptr;
        }
        case Kind::Method:
        case Kind::StaticMethod: {
            jmethodID id = entry.kind == Kind::Method
                               ? env->GetMethodID(*entry.owner, entry.name, entry.signature)
                               : env->GetStaticMethodID(*entry.owner, entry.name, entry.signature);
            *static_cast<jmethodID *>(entry.target) = id;
            return id != nullptr;
        }
    }
    // Reached only for a value outside the enumeration.
    return false;
}

}  // namespace

bool morvane_global_init_is_done() {
    return morvane_global_init_done.load(std::memory_order_acquire) != 0;
}

bool morvane_global_init(JNIEnv *env) {
    // Fast path without the lock once a fill has succeeded.
    if (morvane_global_init_is_done())
        return true;
    std::lock_guard guard(fill_lock());
    // Relaxed is enough here: a fill that set the flag did so under this same mutex, which orders
    // it before this load.
    if (morvane_global_init_done.load(std::memory_order_relaxed) != 0)
        return true;
    if (env->GetJavaVM(&morvane_vm) != JNI_OK)
        return false;
    for (const Lookup &entry : kLookups) {
        if (!look_up(env, entry)) {
            // The flag stays 0, so the next call starts the whole table again.
            drop_classes(env);
            return false;
        }
    }
    morvane_global_init_done.store(1, std::memory_order_release);
    return true;
}

jint morvane_throw_exception(JNIEnv *env) {
    return morvane_throw_exception_str(env, morvane_get_last_error());
}

jint morvane_throw_exception_str(JNIEnv *env, const char *str) {
    // Looked up on each throw rather than taken from the cache, so it works even when the fill
    // itself failed.
    jclass exception = env->FindClass("com/morvane/ordavis/MorvaneException");
    // With the class missing, FindClass's own error is the one left pending.
    if (exception == nullptr)
        return 0;
    // ASCII reads the same in modified and standard UTF-8, so ThrowNew can take it directly.
    if (morvane::jni::is_ascii(str)) {
        env->ThrowNew(exception, str);
    } else {
        // ThrowNew wants modified UTF-8; other text goes through a string of
        // our own conversion and the class's (String) constructor.
        jmethodID init = env->GetMethodID(exception, "<init>", "(Ljava/lang/String;)V");
        // At most 1024 bytes of the message reach Java.
        jstring message = init != nullptr ? morvane::jni::new_string(env, str, 1024) : nullptr;
        if (message != nullptr) {
            auto thrown = static_cast<jthrowable>(env->NewObject(exception, init, message));
            if (thrown != nullptr)
                env->Throw(thrown);
            env->DeleteLocalRef(thrown);
            env->DeleteLocalRef(message);
        }
    }
    env->DeleteLocalRef(exception);
    return 0;
}
