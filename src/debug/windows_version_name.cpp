/*
 * Turns the version numbers and product details the system reported into a display name. A version
 * that was not available gets its own text. Version 5.2 is named from the R2 flag and then the
 * suite mask. Other pairs are looked up in the table, which gives a workstation name or a server
 * name.
 */
#include "debug/windows_version_name.h"

namespace morvane::debug {
namespace {

constexpr uint16_t kSuiteHomeServer = 0x8000;

}  // namespace

const char *windows_version_name(const WindowsVersion &v) {
    if (!v.available)
        return "Windows (Unknown, Error)";
    struct Row {
        uint32_t major, minor;
        const char *workstation, *server;
    };
    static constexpr Row kRows[] = {
        {10, 0, "Windows 10", "Windows Server 2016"},
        {6, 3, "Windows 8.1", "Windows Server 2012 R2"},
        {6, 2, "Windows 8", "Windows Server 2012"},
        {6, 1, "Windows 7", "Windows Server 2008 R2"},
        {6, 0, "Windows Vista", "Windows Server 2008"},
        {5, 1, "Windows XP", "Windows XP"},
        {5, 0, "Windows 2000", "Windows 2000"},
    };
    // Version 5.2 comes before the table because its name rests on server_r2 and the suite mask,
    // not the product type: 5.2 with server_r2 false and bit 0x8000 set gives "Windows Home
    // Server".
    if (v.major == 5 && v.minor == 2) {
        if (v.server_r2)
            return "Windows Server 2003 R2";
        if ((v.suite_mask & kSuiteHomeServer) != 0)
            return "Windows Home Server";
        return "Windows Server 2003";
    }
    // A pair absent from the table, such as 6.4, matches no row and falls through to "Windows
    // (Unknown)".
    for (const Row &row : kRows)
        if (row.major == v.major && row.minor == v.minor)
            return v.workstation ? row.workstation : row.server;
    return "Windows (Unknown)";
}

}  // namespace morvane::debug
