// Re-execution of a program under the umockdev preload.
#include "hidraw/rig/preload.h"

#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace morvane::hidraw {

namespace {

constexpr const char *kPreload = "libumockdev-preload.so.0";
// Our own additions to it, ahead of it: fstat() and read() of a simulated
// node (node_stat_shim.cpp, node_read_shim.cpp).
constexpr const char *kNodeShim = MORVANE_NODE_SHIM;

bool in_preload(const char *library) {
    const char *current = std::getenv("LD_PRELOAD");
    return current != nullptr && std::strstr(current, library) != nullptr;
}

// The sanitizer runtime this program was linked with, if any: its path must
// be the first entry of LD_PRELOAD.
std::string sanitizer_runtime() {
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *name = info->dlpi_name;
            if (name == nullptr)
                return 0;
            for (const char *runtime : {"/libasan.so", "/libtsan.so", "/libubsan.so"}) {
                if (std::strstr(name, runtime) != nullptr) {
                    *static_cast<std::string *>(data) = name;
                    return 1;
                }
            }
            return 0;
        },
        &found);
    return found;
}

}  // namespace

bool preloaded() {
    return in_preload("libumockdev-preload.so");
}

namespace {

// `preload` with the node shim put just before umockdev's library.
std::string with_node_shim(const std::string &preload) {
    const size_t library = preload.find("libumockdev-preload.so");
    const size_t entry = preload.find_last_of(": ", library);
    const size_t start = entry == std::string::npos ? 0 : entry + 1;
    return preload.substr(0, start) + kNodeShim + ":" + preload.substr(start);
}

}  // namespace

void ensure_preloaded(char **argv) {
    if (preloaded() && in_preload(kNodeShim))
        return;
    const char *current = std::getenv("LD_PRELOAD");
    const std::string others = current != nullptr ? current : "";
    std::string value;
    if (preloaded()) {
        value = with_node_shim(others);
    } else {
        if (std::string runtime = sanitizer_runtime(); !runtime.empty())
            value = runtime + ":";
        value += std::string(kNodeShim) + ":" + kPreload;
        if (!others.empty())
            value += ":" + others;
    }
    setenv("LD_PRELOAD", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("re-executing under the umockdev preload");
    std::exit(127);
}

}  // namespace morvane::hidraw

// ThreadSanitizer defaults of the programs that run under the preload (this
// file is linked into each of them through ensure_preloaded): libudev and the
// umockdev testbed are not instrumented, and their internal one-time set-up
// (hash seeds, GLib type registration) looks like a race to the sanitizer.
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((visibility("default"))) const char *__tsan_default_suppressions() {
    return "race:libudev.so.1\n"
           "race:libumockdev.so.0\n"
           "race:libumockdev-preload.so.0\n"
           "race:libglib-2.0.so.0\n"
           "race:libgobject-2.0.so.0\n";
}
#endif
