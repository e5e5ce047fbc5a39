// System numbers the Windows drivers compare against.
#pragma once

#include <cstdint>

namespace morvane::windows {

// Plain unsigned constants the drivers compare system results against: error codes, registry value
// types, device-change events and window messages. win32_port leaves kErrorTimeout as the last
// error of a timed-out output write.
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorOperationAborted = 995;
inline constexpr uint32_t kErrorTimeout = 1460;

inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegMultiSz = 7;

inline constexpr uint32_t kDeviceArrival = 0x8000;
inline constexpr uint32_t kDeviceRemoveComplete = 0x8004;

inline constexpr uint32_t kWindowDestroy = 0x0002;
inline constexpr uint32_t kSessionChange = 0x02b1;

}  // namespace morvane::windows
