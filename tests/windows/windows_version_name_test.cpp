/*
 * Checks that windows_version_name turns each WindowsVersion in a table into the expected display
 * name, covering client and server variants of the same version numbers, an error case and an
 * unrecognised version.
 */
#include "debug/windows_version_name.h"

#include <gtest/gtest.h>

#include <string>

namespace morvane::debug {
namespace {

// Rows differ in one field at a time where it matters: the first two 10.0 rows differ only in the
// fourth field, which alone separates "Windows 10" from "Windows Server 2016".
TEST(WindowsVersionName, VersionsAndProductTypes) {
    const struct {
        WindowsVersion version;
        const char *name;
    } cases[] = {
        {{false, 0, 0, true, false, 0}, "Windows (Unknown, Error)"},
        {{true, 10, 0, true, false, 0}, "Windows 10"},
        {{true, 10, 0, false, false, 0}, "Windows Server 2016"},
        {{true, 6, 3, false, false, 0}, "Windows Server 2012 R2"},
        {{true, 6, 2, true, false, 0}, "Windows 8"},
        {{true, 6, 1, false, false, 0}, "Windows Server 2008 R2"},
        {{true, 5, 2, true, true, 0}, "Windows Server 2003 R2"},
        {{true, 5, 2, true, false, 0x8000}, "Windows Home Server"},
        {{true, 5, 2, false, false, 0}, "Windows Server 2003"},
        {{true, 5, 1, false, false, 0}, "Windows XP"},
        {{true, 11, 0, true, false, 0}, "Windows (Unknown)"},
    };
    // Wrapping the result in std::string compares the text, not the pointers; printing major.minor
    // identifies the failing row.
    for (const auto &c : cases)
        EXPECT_EQ(std::string(windows_version_name(c.version)), c.name)
            << c.version.major << "." << c.version.minor;
}

}  // namespace
}  // namespace morvane::debug
