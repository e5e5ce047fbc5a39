// The test exports of the stand-in channel modules, looked up by name in
// the module the driver loaded (or the test loaded first).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace morvane::wine {

class StandinSwitches {
  public:
    // Loads the module by name (the driver then finds the same one).
    explicit StandinSwitches(const char *module) : module_(LoadLibraryA(module)) {}
    ~StandinSwitches() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    StandinSwitches(const StandinSwitches &) = delete;
    StandinSwitches &operator=(const StandinSwitches &) = delete;

    bool loaded() const { return module_ != nullptr; }

    // What the pad servers sent on every channel so far.
    std::vector<uint8_t> received() const {
        std::vector<uint8_t> bytes(
            call<DWORD>("standin_received_bytes", (char *)nullptr, DWORD{0}));
        call<DWORD>("standin_received_bytes", reinterpret_cast<char *>(bytes.data()),
                    static_cast<DWORD>(bytes.size()));
        return bytes;
    }

    // Calls the export `name` with `args`; R{} when it is missing.
    template <typename R, typename... Args>
    R call(const char *name, Args... args) const {
        using Func = R (*)(Args...);
        auto func = reinterpret_cast<Func>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
        if (func == nullptr) {
            ADD_FAILURE() << "the stand-in has no " << name;
            return R{};
        }
        return func(args...);
    }
    template <typename... Args>
    void run(const char *name, Args... args) const {
        using Func = void (*)(Args...);
        auto func = reinterpret_cast<Func>(reinterpret_cast<void *>(GetProcAddress(module_, name)));
        if (func == nullptr)
            ADD_FAILURE() << "the stand-in has no " << name;
        else
            func(args...);
    }

  private:
    HMODULE module_;
};

}  // namespace morvane::wine
