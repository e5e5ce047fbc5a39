// The operating-system text of the Windows fingerprint, from the version
// numbers the system reports.
#pragma once

#include <cstdint>

namespace morvane::debug {

struct WindowsVersion {
    bool available;  // false when the system gave no version at all
    uint32_t major;
    uint32_t minor;
    bool workstation;  // product type: a workstation, not a server
    bool server_r2;    // 5.2 only: the second release of that server
    uint16_t suite_mask;
};

const char *windows_version_name(const WindowsVersion &version);

}  // namespace morvane::debug
