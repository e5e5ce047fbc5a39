// Prints the natives' cache table (src/jni/jni_cache_table.def) one row a
// line, as CacheTablesTest reads it: "C class", "F class field signature",
// "M class method signature" for constructors and instance methods and
// "S class method signature" for static methods.
#include <cstdio>

namespace {

// Each class variable stands for its class name here.
#define MORVANE_JNI_CLASS(variable, name) const char *const variable = name;
#define MORVANE_JNI_FIELD(owner, name, signature, variable)
#define MORVANE_JNI_METHOD(owner, name, signature, variable)
#define MORVANE_JNI_STATIC_METHOD(owner, name, signature, variable)
#include "jni/jni_cache_table.def"
#undef MORVANE_JNI_CLASS
#undef MORVANE_JNI_FIELD
#undef MORVANE_JNI_METHOD
#undef MORVANE_JNI_STATIC_METHOD

struct Row {
    char kind;
    const char *owner;
    const char *name;
    const char *signature;
};

const Row kRows[] = {
#define MORVANE_JNI_CLASS(variable, name) {'C', nullptr, name, nullptr},
#define MORVANE_JNI_FIELD(owner, name, signature, variable) {'F', owner, name, signature},
#define MORVANE_JNI_METHOD(owner, name, signature, variable) {'M', owner, name, signature},
#define MORVANE_JNI_STATIC_METHOD(owner, name, signature, variable) {'S', owner, name, signature},
#include "jni/jni_cache_table.def"
#undef MORVANE_JNI_CLASS
#undef MORVANE_JNI_FIELD
#undef MORVANE_JNI_METHOD
#undef MORVANE_JNI_STATIC_METHOD
};

}  // namespace

int main() {
    for (const Row &row : kRows) {
        if (row.owner == nullptr)
            std::printf("%c %s\n", row.kind, row.name);
        else
            std::printf("%c %s %s %s\n", row.kind, row.owner, row.name, row.signature);
    }
    return 0;
}
