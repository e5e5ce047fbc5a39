// The channel and session-notification functions the "MSRDP" driver calls,
// taken from the desktop bridge module or from the system's remote-session
// module.
#pragma once

#include <cstdint>

#include "drivers/session/citrix_api.h"  // MORVANE_WINAPI

namespace morvane::windows::rdp {

using Bool = int;
using Handle = void *;

using ChannelOpenFunc = Handle(MORVANE_WINAPI *)(uint32_t session, char *name, uint32_t flags);
using ChannelCloseFunc = Bool(MORVANE_WINAPI *)(Handle channel);
using ChannelWriteFunc = Bool(MORVANE_WINAPI *)(Handle channel, char *buffer, uint32_t length,
                                                uint32_t *written);
using ChannelQueryFunc = Bool(MORVANE_WINAPI *)(Handle channel, int info_class, void **buffer,
                                                uint32_t *bytes);
using FreeMemoryFunc = void(MORVANE_WINAPI *)(void *memory);
using RegisterNotificationFunc = Bool(MORVANE_WINAPI *)(Handle window, uint32_t flags);
using UnregisterNotificationFunc = Bool(MORVANE_WINAPI *)(Handle window);

// Session argument of the channel open: driver_init passes it so the channel of the session this
// process runs in is opened.
inline constexpr uint32_t kCurrentSession = 0xffffffffu;
// Flags of the open: driver_init passes this value to open the channel as a static channel.
inline constexpr uint32_t kStaticChannel = 0;
// Query class driver_init asks for. The answer comes back in a buffer allocated by the channel
// module, which must be exactly one handle in size and is freed with that module's free function.
inline constexpr int kFileHandleClass = 1;
inline constexpr uint32_t kThisSessionOnly = 0;
// The window callback compares the session-change message's wparam with these two values: one runs
// the connect handling, the other the disconnect handling, and any other value is left unhandled.
inline constexpr uintptr_t kRemoteConnect = 3;
inline constexpr uintptr_t kRemoteDisconnect = 4;

// choose_functions loads this module first; the system module is loaded only when this one lacks
// some function.
inline constexpr const char *kBridgeModule = "vdp_rdpvcbridge.dll";
inline constexpr const char *kSystemModule = "wtsapi32.dll";

}  // namespace morvane::windows::rdp
