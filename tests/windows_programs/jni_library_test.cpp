// libmorvane-ordavis-jnibindings-windows.dll under wine: it loads beside
// the library's DLL, and every native javac declares is found by its plain
// name.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "program_paths.h"

namespace {

using morvane::windows_programs::testing::beside_test_program;

std::vector<std::string> native_names() {
    std::ifstream list(beside_test_program(MORVANE_JNI_NATIVES_LIST));
    std::vector<std::string> names;
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

TEST(WineJniLibrary, LoadsAndResolvesEveryNativeByName) {
    const std::vector<std::string> names = native_names();
    size_t device = 0, manager = 0;
    for (const std::string &name : names) {
        device += name.rfind("Java_com_morvane_ordavis_Device_", 0) == 0;
        manager += name.rfind("Java_com_morvane_ordavis_DeviceManager_", 0) == 0;
    }
    EXPECT_EQ(device, 99u);
    EXPECT_EQ(manager, 8u);
    ASSERT_EQ(names.size(), 107u);

    // The library's DLL is found in the folder of the bindings' DLL.
    const std::string path = beside_test_program(MORVANE_JNI_LIBRARY);
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(library, nullptr) << path << ": error " << GetLastError();
    for (const std::string &name : names)
        EXPECT_NE(GetProcAddress(library, name.c_str()), nullptr) << name;
    EXPECT_EQ(GetProcAddress(library, "morvane_init"), nullptr)
        << "the bindings re-export the library";
    FreeLibrary(library);
}

}  // namespace
